/*
 * Paints and drives the project file list. The delegate draws each cell from the model's roles:
 * the background, the text in the row's colours, the thumbnail or a request for one, the file's
 * icon and the grid lines. The view sets up the columns, keeps the hand cursor over the mark cell
 * and handles drag and drop. A row drag carries the list's address, the process id and the row
 * identities, and only a drop back onto the same list in the same process moves rows, through the
 * model's MoveIds. Local files from elsewhere are taken as copy or link and passed to
 * OnFilesDropped. judgeDrag keeps m_dropMark and m_dropOnRow current, and paintEvent draws them
 * after the rows.
 */
#include "ui/file_list.h"

#include "core/common.h"
#include "project/project_model.h"
#include "widgets/sys_image_list.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace {
const QColor kGridColour(243, 243, 243);
const QColor kDropMarkColour(192, 192, 192);

// Identifies the list that a drag of rows came from.
quint64 listKey(const TFileListView* view)
{
    // The view's address as a number; together with the process id it ties a row drag to this list
    // object.
    return quint64(reinterpret_cast<quintptr>(view));
}
}  // namespace

// The cell is filled first, then gets a thumbnail or text, then its grid lines; save and restore
// keep the clip and pen from reaching the next cell.
void TFileListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    const int col = index.column();
    const QRect r = opt.rect;

    painter->save();
    if (selected)
        painter->fillRect(r, opt.palette.brush(QPalette::Active, QPalette::Highlight));
    else
        painter->fillRect(r, opt.palette.brush(QPalette::Base));

    if (col == TProjectModel::ColThumbnail) {
        const QImage thumb = index.data(TProjectModel::ThumbnailRole).value<QImage>();
        if (thumb.isNull()) {
            // The cell stays empty and the handler is asked again on every paint until the model
            // has a thumbnail, so it may see the same row more than once.
            if (OnThumbnailNeeded)
                OnThumbnailNeeded(index.row());
        } else {
            painter->setClipRect(r);  // never over the next row
            painter->drawImage(r.topLeft() + QPoint(1, 1), thumb);
        }
    } else {
        QColor pen = selected ? opt.palette.color(QPalette::Active, QPalette::HighlightedText)
                              : opt.palette.color(QPalette::Text);
        // A selected row is written in the highlight's text colour, except the mark cell of
        // an unmarked entry, which stays grey.
        const QVariant fg = index.data(Qt::ForegroundRole);
        // An unselected cell always uses the model's foreground. A selected cell uses it only in
        // the mark column of a row not selected for show; every other selected cell uses the
        // highlighted text colour.
        const bool keepsColour = !selected || (col == TProjectModel::ColSelected &&
                                               !index.data(TProjectModel::SelectedForShowRole).toBool());
        if (fg.isValid() && keepsColour)
            pen = fg.value<QColor>();
        painter->setPen(pen);
        painter->setFont(opt.font);
        const int align = index.data(Qt::TextAlignmentRole).toInt();
        // The text is inset 4 pixels sideways and 2 vertically at 96 pixels per inch.
        const int mx = ScaleByDPI(4, m_dpi);
        const int my = ScaleByDPI(2, m_dpi);
        painter->drawText(r.adjusted(mx, my, -mx, -my), align | Qt::TextWordWrap, opt.text);
        // A 16-pixel icon (at 96 pixels per inch), looked up by the row's file name, sits one
        // pixel inside the bottom-right corner of the number cell, clear of the grid lines.
        if (col == TProjectModel::ColNumber && m_icons) {
            const QString file = index.data(TProjectModel::FileNameRole).toString();
            const QIcon icon = m_icons->Icon(m_icons->FileIndexByName(file));
            const int side = ScaleByDPI(16, m_dpi);
            icon.paint(painter, QRect(r.right() - side - 1, r.bottom() - side - 1, side, side));
        }
    }
    // Grid lines.
    painter->setPen(kGridColour);
    // Each cell draws only its bottom and right edges; the neighbouring cells' edges complete the
    // grid.
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

QSize TFileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The base width is kept, but every row gets the same height, matching setUniformRowHeights in
    // the view.
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(RowHeight());
    return s;
}

// For example, at 96 pixels per inch with a 100-pixel-high thumbnail box this gives max(62, 102) =
// 102.
int TFileListDelegate::RowHeight() const
{
    // Thumbnails grow with the screen's pixels per inch; the row holds them whole.
    return std::max(ScaleByDPI(kRowHeight, m_dpi), m_thumbnailBox.height() + 2);
}

// The delegate is parented to the view and lives as long as it does.
TFileListView::TFileListView(QSize thumbnailBox, int dpi, TSysImageList* icons, QWidget* parent)
    : QTreeView(parent), m_delegate(new TFileListDelegate(thumbnailBox, dpi, icons, this))
{
    setObjectName(QStringLiteral("vst_files"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(m_delegate);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAccessibleName(QStringLiteral("vst_files"));
    header()->setMinimumHeight(ScaleByDPI(20, dpi));
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    // Rows are dragged within the list; files come from other programs. The list paints
    // its own drop mark.
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The built-in indicator is off because paintEvent draws the list's own mark.
    setDropIndicatorShown(false);
    // The pointer over the mark column changes the cursor.
    viewport()->setMouseTracking(true);
}

// m_model keeps the typed pointer for IdAt, MoveIds and the model's roles. The widths are set
// after setModel because the header has no sections before that.
void TFileListView::SetProjectModel(TProjectModel* model)
{
    m_model = model;
    setModel(model);
    QHeaderView* h = header();
    // The thumbnail column holds the thumbnails at any pixels per inch, the date column the
    // date also in bold (the row of the file on show).
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const int dpi = m_delegate->Dpi();
    // The date is measured in bold plus 12 pixels of padding, and the date column takes the larger
    // of this and 80 pixels.
    const int dateWidth = boldMetrics.horizontalAdvance(QStringLiteral("00.00.0000")) + ScaleByDPI(12, dpi);
    h->resizeSection(TProjectModel::ColNumber, ScaleByDPI(70, dpi));
    // At least 90 pixels, or the thumbnail box's width plus 10 when that is wider.
    h->resizeSection(TProjectModel::ColThumbnail,
                     std::max(ScaleByDPI(90, dpi), m_delegate->ThumbnailBox().width() + ScaleByDPI(10, dpi)));
    h->resizeSection(TProjectModel::ColSelected, ScaleByDPI(110, dpi));
    h->resizeSection(TProjectModel::ColDate, std::max(ScaleByDPI(80, dpi), dateWidth));
    // The file column takes whatever width is left, since the last section does not stretch.
    h->setSectionResizeMode(TProjectModel::ColFile, QHeaderView::Stretch);
    h->setMinimumSectionSize(ScaleByDPI(50, dpi));
}

std::vector<int> TFileListView::SelectedRows() const
{
    // selectedRows gives column-0 indexes in no set order; the sort gives list order, which
    // RowsMimeData passes on to the moved identities.
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& ix : selectionModel()->selectedRows())
        rows.push_back(ix.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFileListView::TakeRow(int row)
{
    // Without a model, or for a row out of range, nothing changes.
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex ix = model()->index(row, 0);
    selectionModel()->select(ix, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QRect vr = visualRect(ix);
    // The view scrolls only when the row's rectangle is not wholly inside the viewport.
    if (!viewport()->rect().contains(vr.adjusted(0, 0, 0, 0)) || vr.isEmpty())
        scrollTo(ix, QAbstractItemView::PositionAtCenter);
}

void TFileListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // Selected rows keep the highlight colour whether or not the list has the focus.
    QStyleOptionViewItem opt(option);
    // The inactive highlight is made equal to the active one for this row only.
    opt.palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         option.palette.color(QPalette::Active, QPalette::Highlight));
    QTreeView::drawRow(painter, opt, index);
}

void TFileListView::keyPressEvent(QKeyEvent* event)
{
    // The handler runs first but cannot stop the list's own handling, which always follows.
    if (OnKeyDown)
        OnKeyDown(event);
    QTreeView::keyPressEvent(event);
}

bool TFileListView::InMarkArea(QPoint pos) const
{
    if (!m_model)
        return false;
    const QModelIndex ix = indexAt(pos);
    if (!ix.isValid())
        return false;
    // The hovered row's mark cell, clipped to the viewport, so a cell scrolled partly out counts
    // only its visible part.
    const QRect cell = visualRect(m_model->index(ix.row(), TProjectModel::ColSelected)).intersected(viewport()->rect());
    if (cell.isEmpty())
        return false;
    // Exclusive right and bottom edges, as the cell's pixel rows and columns end there.
    const int right = cell.left() + cell.width();
    const int bottom = cell.top() + cell.height();
    const int dpi = m_delegate->Dpi();
    return pos.x() > cell.left() && pos.x() < right && pos.y() > cell.top() + ScaleByDPI(2, dpi) &&
           pos.y() < bottom - ScaleByDPI(4, dpi);
}

void TFileListView::updateTag(QPoint pos)
{
    // Reset on every call, so the tag is 3 only while the last pointer position was in the mark
    // area.
    m_tag = -1;
    if (!indexAt(pos).isValid())
        return;  // no row: the cursor stays as it is
    const bool hand = InMarkArea(pos);
    if (hand)
        m_tag = 3;
    // setCursor is called only when the hand is not already shown, and unsetCursor only when a
    // cursor was set, so plain moves change nothing.
    const bool handShown = viewport()->testAttribute(Qt::WA_SetCursor) &&
                           viewport()->cursor().shape() == Qt::PointingHandCursor;
    if (hand && !handShown)
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (!hand && viewport()->testAttribute(Qt::WA_SetCursor))
        viewport()->unsetCursor();
}

void TFileListView::mouseMoveEvent(QMouseEvent* event)
{
    updateTag(event->position().toPoint());
    QTreeView::mouseMoveEvent(event);
}

void TFileListView::mousePressEvent(QMouseEvent* event)
{
    // A press comes with the pointer where it is, also without a move before it.
    updateTag(event->position().toPoint());
    QTreeView::mousePressEvent(event);
}

// With row 4, Above and On give 4 and Below gives 5; Nowhere in a 10-row list gives 10, which
// appends.
int TFileListView::DropPlace::InsertRow(int rowCount) const
{
    switch (mode) {
    case DropMode::Above:
    case DropMode::On:
        return row;
    case DropMode::Below:
        return row + 1;
    case DropMode::Nowhere:
        break;
    }
    return rowCount;
}

TFileListView::DropPlace TFileListView::DropPlaceAt(QPoint pos) const
{
    const QModelIndex ix = indexAt(pos);
    if (!ix.isValid())
        return {};
    const QRect r = visualRect(ix);
    // A 62-pixel row gives round(11.27) = 11, so its top 11 pixels are Above, its bottom 11 Below
    // and the middle 40 On; rows taller than 66 pixels are held to 12.
    const int margin = std::clamp(qRound(r.height() / 5.5), 2, 12);
    DropPlace place;
    place.row = ix.row();
    if (pos.y() - r.top() < margin)
        place.mode = DropMode::Above;
    else if (r.top() + r.height() - 1 - pos.y() < margin)
        place.mode = DropMode::Below;
    else
        place.mode = DropMode::On;
    return place;
}

QMimeData* TFileListView::RowsMimeData(const std::vector<int>& rows) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Layout: key, process id, count, then one identity per row; ownRows reads the same order
    // back. Without a model each identity is 0.
    out << listKey(this) << qint64(QCoreApplication::applicationPid()) << quint32(rows.size());
    for (int row : rows)
        out << quint64(m_model ? m_model->IdAt(row) : 0);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kRowsMimeType), bytes);
    return data;
}

void TFileListView::MoveRows(const std::vector<uint64_t>& ids, const DropPlace& place)
{
    if (!m_model)
        return;
    // The insert row becomes the identity of the row now at that place, or 0 at the end. With 10
    // rows, Below row 9 gives 10 and so 0.
    const int before = place.InsertRow(m_model->rowCount());
    m_model->MoveIds(ids, before < m_model->rowCount() ? m_model->IdAt(before) : 0);
}

std::vector<uint64_t> TFileListView::ownRows(const QDropEvent* event) const
{
    const QMimeData* data = event->mimeData();
    // Only a drag whose source is this very view and that has the row format is read further.
    if (event->source() != this || !data || !data->hasFormat(QString::fromLatin1(kRowsMimeType)))
        return {};
    QDataStream in(data->data(QString::fromLatin1(kRowsMimeType)));
    quint64 key = 0;
    qint64 pid = 0;
    quint32 count = 0;
    in >> key >> pid >> count;
    // A stream error, or a key or process id that differs, gives an empty list, which callers
    // treat as "not our rows".
    if (in.status() != QDataStream::Ok || key != listKey(this) || pid != QCoreApplication::applicationPid())
        return {};
    std::vector<uint64_t> ids;
    for (quint32 i = 0; i < count; ++i) {
        quint64 id = 0;
        in >> id;
        // Truncated data yields nothing rather than a partial move.
        if (in.status() != QDataStream::Ok)
            return {};
        ids.push_back(id);
    }
    return ids;
}

QStringList TFileListView::localFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    // URLs that are not local files are left out without notice.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

bool TFileListView::takeFilesAsReferences(QDropEvent* event)
{
    // The list only refers to the files. A move would tell the source that the files now
    // live here, and some sources then delete their originals.
    for (Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction})
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            return true;
        }
    return false;
}

void TFileListView::startDrag(Qt::DropActions)
{
    // The offered actions are ignored; rows only ever move.
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || !m_model)
        return;
    // Rows only ever move within the list; the drop does the moving, nothing is removed here.
    auto* drag = new QDrag(this);
    drag->setMimeData(RowsMimeData(rows));
    // exec returns after the drop has finished, and dropEvent has already moved the rows by then.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void TFileListView::judgeDrag(QDropEvent* event)
{
    // When the drag is refused, a mark shown before needs a repaint to vanish; without one no
    // repaint is needed.
    const bool hadMark = !m_dropMark.isNull();
    m_dropMark = QRect();
    if (!ownRows(event).empty()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (!localFiles(event->mimeData()).isEmpty() && takeFilesAsReferences(event)) {
        event->accept();
    } else {
        event->ignore();
        if (hadMark)
            viewport()->update();
        return;
    }
    const DropPlace place = DropPlaceAt(event->position().toPoint());
    const int width = viewport()->width();
    // Below the last row, or over a list without rows, the mark is a one-pixel line under the last
    // row, or at the top of an empty list.
    if (place.mode == DropMode::Nowhere) {
        const int count = m_model ? m_model->rowCount() : 0;
        const QRect last = count > 0 ? visualRect(m_model->index(count - 1, 0)) : QRect();
        m_dropMark = QRect(0, count > 0 ? last.top() + last.height() : 0, width, 1);
    } else {
        // On marks the whole row, and m_dropOnRow makes paintEvent draw a frame there instead of a
        // line.
        const QRect r = visualRect(m_model->index(place.row, 0));
        if (place.mode == DropMode::Above)
            m_dropMark = QRect(0, r.top(), width, 1);
        else if (place.mode == DropMode::Below)
            m_dropMark = QRect(0, r.top() + r.height() - 1, width, 1);
        else
            m_dropMark = QRect(0, r.top(), width, r.height());
    }
    m_dropOnRow = place.mode == DropMode::On;
    viewport()->update();
}

void TFileListView::dragEnterEvent(QDragEnterEvent* event)
{
    // The base class runs first, and judgeDrag's accept or ignore then decides. The dragging state
    // is entered only for an accepted drag.
    QTreeView::dragEnterEvent(event);
    judgeDrag(event);
    if (event->isAccepted())
        setState(DraggingState);
}

void TFileListView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class keeps the pointer for its auto-scroll; the decision is ours.
    QTreeView::dragMoveEvent(event);
    judgeDrag(event);
}

void TFileListView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropMark = QRect();
    QTreeView::dragLeaveEvent(event);
    viewport()->update();
}

void TFileListView::dropEvent(QDropEvent* event)
{
    // The base dropEvent is not called, so auto-scroll and the view's state are reset here before
    // anything is decided.
    stopAutoScroll();
    setState(NoState);
    m_dropMark = QRect();
    viewport()->update();
    if (!m_model) {
        event->ignore();
        return;
    }
    const DropPlace place = DropPlaceAt(event->position().toPoint());
    // For dropped files this is the row passed to OnFilesDropped.
    const int before = place.InsertRow(m_model->rowCount());
    const std::vector<uint64_t> ids = ownRows(event);
    if (!ids.empty()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        MoveRows(ids, place);
        return;
    }
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty() || !takeFilesAsReferences(event)) {
        event->ignore();
        return;
    }
    event->accept();
    if (OnFilesDropped)
        OnFilesDropped(files, before);
}

void TFileListView::paintEvent(QPaintEvent* event)
{
    // The mark is painted after the rows so that it lies over them. The frame is inset a pixel so
    // the 2-pixel pen stays within the row.
    QTreeView::paintEvent(event);
    if (m_dropMark.isNull())
        return;
    QPainter p(viewport());
    p.setPen(QPen(kDropMarkColour, 2));
    if (m_dropOnRow)
        p.drawRect(m_dropMark.adjusted(1, 1, -1, -1));
    else
        p.drawLine(m_dropMark.left(), m_dropMark.top(), m_dropMark.right(), m_dropMark.top());
}
