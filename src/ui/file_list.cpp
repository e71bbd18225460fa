#include "ui/file_list.h"

#include "project/project_model.h"
#include "widgets/data_module.h"

#include <QHeaderView>
#include <QPainter>

namespace {
const QColor kGridColour(243, 243, 243);
}  // namespace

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
            if (OnThumbnailNeeded)
                OnThumbnailNeeded(index.row());
        } else {
            painter->drawImage(r.topLeft() + QPoint(1, 1), thumb);
        }
    } else {
        QColor pen = selected ? opt.palette.color(QPalette::Active, QPalette::HighlightedText)
                              : opt.palette.color(QPalette::Text);
        const QVariant fg = index.data(Qt::ForegroundRole);
        if (fg.isValid() && !(selected && index.data(TProjectModel::SelectedForShowRole).toBool()))
            pen = fg.value<QColor>();
        painter->setPen(pen);
        painter->setFont(opt.font);
        const int align = index.data(Qt::TextAlignmentRole).toInt();
        painter->drawText(r.adjusted(4, 2, -4, -2), align | Qt::TextWordWrap, opt.text);
        if (col == TProjectModel::ColNumber && DM && DM->SysImageListSmall) {
            const QString file = index.data(TProjectModel::FileNameRole).toString();
            const QIcon icon = DM->SysImageListSmall->Icon(DM->SysImageListSmall->ImageIndexOf(file));
            icon.paint(painter, QRect(r.right() - 17, r.bottom() - 17, 16, 16));
        }
    }
    // Grid lines.
    painter->setPen(kGridColour);
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

QSize TFileListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(kRowHeight);
    return s;
}

TFileListView::TFileListView(QWidget* parent) : QTreeView(parent), m_delegate(new TFileListDelegate(this))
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
    header()->setMinimumHeight(20);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
}

void TFileListView::SetProjectModel(TProjectModel* model)
{
    setModel(model);
    QHeaderView* h = header();
    h->resizeSection(TProjectModel::ColNumber, 70);
    h->resizeSection(TProjectModel::ColThumbnail, 90);
    h->resizeSection(TProjectModel::ColSelected, 110);
    h->resizeSection(TProjectModel::ColDate, 80);
    h->setSectionResizeMode(TProjectModel::ColFile, QHeaderView::Stretch);
    h->setMinimumSectionSize(50);
}

std::vector<int> TFileListView::SelectedRows() const
{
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
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex ix = model()->index(row, 0);
    selectionModel()->select(ix, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QRect vr = visualRect(ix);
    if (!viewport()->rect().contains(vr.adjusted(0, 0, 0, 0)) || vr.isEmpty())
        scrollTo(ix, QAbstractItemView::PositionAtCenter);
}

void TFileListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // Selected rows keep the highlight colour whether or not the list has the focus.
    QStyleOptionViewItem opt(option);
    opt.palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         option.palette.color(QPalette::Active, QPalette::Highlight));
    QTreeView::drawRow(painter, opt, index);
}
