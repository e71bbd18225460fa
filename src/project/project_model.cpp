/*
 * Holds the list as a vector of rows, each with an identity from a counter that starts at 1 and is
 * never reset, so 0 means no row and a caller can follow a row across inserts, removals and moves.
 * Each change goes through the matching insert, remove, reset or layout signals, and a change to
 * row numbers or marks announces the whole column. Entries read from the settings get their file
 * facts from a worker, merged back by identity. The show choosers test files through a replaceable
 * function or a lazily made TFileProbe, and remember per kind the row last handed out.
 */
#include "project/project_model.h"

#include "core/file_probe.h"
#include "core/file_workers.h"
#include "project/file_entry.h"
#include "project/file_texts.h"

#include <QFont>
#include <QLocale>

#include <algorithm>
#include <unordered_set>

TProjectModel::TProjectModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The headers and the missing-file text start in Russian; setHeaderData and SetMissingFileText
    // replace them.
    m_headers[ColNumber] = QStringLiteral("№");
    m_headers[ColThumbnail] = QStringLiteral("Просмотр");
    m_headers[ColFile] = QStringLiteral("Файл");
    m_headers[ColSelected] = QStringLiteral("Выбранный");
    m_headers[ColDate] = QStringLiteral("Дата");
    m_missingText = QStringLiteral("Файл отсутствует");
}

TProjectModel::~TProjectModel() = default;

int TProjectModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

int TProjectModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TProjectModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const Row& r = m_rows[size_t(index.row())];
    const TFilesData& d = r.data;
    const int col = index.column();
    // The sizes of a file that was missing are unknown: the cell says so instead.
    const auto fileText = [&] {
        if (d.FactsUnread)
            return d.FileName;
        return d.FileMissing ? d.FileName + QLatin1Char('\n') + m_missingText : FileCellText(d, QLocale());
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (col) {
        case ColNumber:
            return QString::number(index.row() + 1);
        case ColFile:
            return fileText();
        case ColSelected:
            return SelectedText(d.FileType);
        case ColDate:
            return DateCellText(d.FileDate, QLocale());
        default:
            // The thumbnail column has no text; its picture comes through ThumbnailRole.
            return QString();
        }
    case Qt::ToolTipRole:
        return col == ColFile ? fileText() : QVariant();
    case Qt::FontRole: {
        QFont f;
        if (col == ColSelected) {
            f.setBold(d.FileSelectedForShow);
            return f;
        }
        if (col == ColThumbnail)
            return {};
        // Any type other than video counts as an image here, so m_shown is indexed by 0 or 1 only;
        // an empty shown name never makes a row bold.
        const int kind = d.FileType == kVideo ? kVideo : kImage;
        if (!m_shown[kind].isEmpty() && d.FileName == m_shown[kind]) {
            f.setBold(true);
            return f;
        }
        return {};
    }
    case Qt::ForegroundRole:
        // Outside the mark column only a missing file's texts are greyed, never the thumbnail
        // column; in the mark column grey means unmarked, blue a marked video and green a marked
        // picture.
        if (col != ColSelected)
            return d.FileMissing && col != ColThumbnail ? QVariant(GreyText()) : QVariant();
        if (!d.FileSelectedForShow)
            return GreyText();
        return d.FileType == kVideo ? QColor(0, 0, 255) : QColor(0, 128, 0);
    case Qt::TextAlignmentRole:
        if (col == ColSelected)
            return int(Qt::AlignCenter);
        if (col == ColDate)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case FileTypeRole:
        return d.FileType;
    case FileNameRole:
        return d.FileName;
    case ThumbnailRole:
        return d.Thumbnail ? *d.Thumbnail : QImage();
    case SelectedForShowRole:
        return d.FileSelectedForShow;
    case RowIdRole:
        return QVariant::fromValue<quint64>(r.id);
    default:
        return {};
    }
}

QVariant TProjectModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_headers[section];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

bool TProjectModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_headers[section] = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags TProjectModel::flags(const QModelIndex& index) const
{
    // The invalid index is the root: enabling drops there lets items be dropped between and after
    // rows; the items themselves are dragged but never edited.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

int TProjectModel::RowOfId(uint64_t id) const
{
    // Identities start at 1, so 0 matches no row; the search is linear in the row count.
    if (id == 0)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return int(i);
    return -1;
}

void TProjectModel::Clear()
{
    // An empty list emits no reset. m_nextId is kept, so identities of cleared rows are never
    // given out again.
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int TProjectModel::Append(const TFilesData& data, bool checked)
{
    const int row = Count();
    beginInsertRows({}, row, row);
    m_rows.push_back(Row{m_nextId++, data, checked});
    endInsertRows();
    // Started only once the row is in place; the answer finds the row again by identity, wherever
    // it has moved by then.
    readFactsOf(m_rows.back());
    return row;
}

int TProjectModel::Insert(int row, const std::vector<TFilesData>& entries)
{
    if (row < 0 || row > Count())
        row = Count();
    if (entries.empty())
        return row;
    beginInsertRows({}, row, row + int(entries.size()) - 1);
    std::vector<Row> add;
    add.reserve(entries.size());
    for (const TFilesData& d : entries)
        add.push_back(Row{m_nextId++, d, true});
    m_rows.insert(m_rows.begin() + row, std::make_move_iterator(add.begin()),
                  std::make_move_iterator(add.end()));
    endInsertRows();
    // Row numbers below the new rows changed.
    changedColumn(ColNumber);
    for (size_t i = size_t(row); i < size_t(row) + entries.size(); ++i)
        readFactsOf(m_rows[i]);
    return row;
}

void TProjectModel::RemoveIds(const std::vector<uint64_t>& ids)
{
    const std::unordered_set<uint64_t> gone(ids.begin(), ids.end());
    // From the bottom up, in runs of neighbouring rows.
    int i = Count() - 1;
    bool removed = false;
    while (i >= 0) {
        if (!gone.count(m_rows[size_t(i)].id)) {
            --i;
            continue;
        }
        // Erasing from the bottom keeps the indices of the rows above valid. Example: ids 1 to 5
        // in rows 0 to 4, removing {2, 3, 5} erases row 4 alone, then rows 1 to 2, in two removal
        // signals.
        int first = i;
        while (first > 0 && gone.count(m_rows[size_t(first - 1)].id))
            --first;
        beginRemoveRows({}, first, i);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
        endRemoveRows();
        removed = true;
        i = first - 1;
    }
    if (removed)
        changedColumn(ColNumber);
}

std::vector<int> TProjectModel::MoveIds(const std::vector<uint64_t>& ids, uint64_t beforeId)
{
    const std::unordered_set<uint64_t> moving(ids.begin(), ids.end());
    if (moving.count(beforeId)) {
        // Dropped onto one of the moved rows: they go before the next row that stays.
        const int from = RowOfId(beforeId);
        beforeId = 0;
        for (size_t i = size_t(from) + 1; i < m_rows.size(); ++i)
            if (!moving.count(m_rows[i].id)) {
                beforeId = m_rows[i].id;
                break;
            }
    }
    // Nothing to move, whether the ids are empty or all unknown: no layout signals at all.
    if (std::none_of(m_rows.begin(), m_rows.end(), [&](const Row& r) { return moving.count(r.id) > 0; }))
        return {};
    Q_EMIT layoutAboutToBeChanged();
    // Persistent indices are remembered by row identity and remapped after the reorder, so a
    // view's current and selected items follow their rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<uint64_t> beforeIds;
    for (const QModelIndex& ix : before)
        beforeIds.push_back(m_rows[size_t(ix.row())].id);
    std::vector<Row> taken;
    std::vector<Row> rest;
    // A stable split: moved rows and staying rows each keep their list order.
    for (Row& r : m_rows)
        (moving.count(r.id) ? taken : rest).push_back(std::move(r));
    // The target is looked for among the staying rows only; an unknown or 0 beforeId leaves `at`
    // at the end. Example: ids 1 to 5, moving {2, 4} before 1 gives 2, 4, 1, 3, 5 and returns {0,
    // 1}; dropped onto 4, the target becomes 5, the order 1, 3, 2, 4, 5 and the result {2, 3}.
    size_t at = rest.size();
    for (size_t i = 0; i < rest.size(); ++i)
        if (rest[i].id == beforeId) {
            at = i;
            break;
        }
    std::vector<int> newRows;
    for (size_t i = 0; i < taken.size(); ++i)
        newRows.push_back(int(at + i));
    rest.insert(rest.begin() + long(at), std::make_move_iterator(taken.begin()),
                std::make_move_iterator(taken.end()));
    m_rows = std::move(rest);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.push_back(index(RowOfId(beforeIds[size_t(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
    changedColumn(ColNumber);
    return newRows;
}

void TProjectModel::MarkForShow(int row)
{
    if (row < 0 || row >= Count())
        return;
    const int kind = m_rows[size_t(row)].data.FileType;
    for (Row& r : m_rows)
        if (r.data.FileType == kind)
            r.data.FileSelectedForShow = false;
    m_rows[size_t(row)].data.FileSelectedForShow = true;
    changedColumn(ColSelected);
}

void TProjectModel::MarkSingleFileSelected()
{
    if (Count() != 1)
        return;
    m_rows[0].data.FileSelectedForShow = true;
    changedColumn(ColSelected);
}

bool TProjectModel::SetThumbnail(uint64_t id, const QImage& thumbnail)
{
    const int row = RowOfId(id);
    if (row < 0)
        return false;
    // A new shared copy per call; ThumbnailRequested is left as it is, and only the thumbnail cell
    // is announced.
    m_rows[size_t(row)].data.Thumbnail = std::make_shared<QImage>(thumbnail);
    const QModelIndex ix = index(row, ColThumbnail);
    Q_EMIT dataChanged(ix, ix, {ThumbnailRole});
    return true;
}

bool TProjectModel::TakeThumbnailRequest(int row)
{
    if (row < 0 || row >= Count())
        return false;
    TFilesData& d = m_rows[size_t(row)].data;
    // A row that has a thumbnail or a pending request refuses, so each row is requested at most
    // once; true tells the caller to make it.
    if (d.ThumbnailRequested || d.Thumbnail)
        return false;
    d.ThumbnailRequested = true;
    return true;
}

void TProjectModel::SetShownFiles(const QString& imageFile, const QString& videoFile)
{
    // No change, no signal; otherwise any cell's font may change, so the whole table is announced
    // for FontRole.
    if (m_shown[kImage] == imageFile && m_shown[kVideo] == videoFile)
        return;
    m_shown[kImage] = imageFile;
    m_shown[kVideo] = videoFile;
    if (Count() > 0)
        Q_EMIT dataChanged(index(0, 0), index(Count() - 1, ColumnCount - 1), {Qt::FontRole});
}

void TProjectModel::SetFileExists(std::function<bool(const QString&)> exists)
{
    m_exists = std::move(exists);
}

bool TProjectModel::exists(const QString& fileName) const
{
    if (m_exists)
        return m_exists(fileName);
    // The probe is made at the first question, hence the mutable pointer in a const method. A file
    // with no answer, an empty optional, counts as absent.
    if (!m_probe)
        m_probe = std::make_unique<TFileProbe>();
    return m_probe->IsFile(fileName).value_or(false);
}

int TProjectModel::FirstOfType(int fileType) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].data.FileType == fileType && exists(m_rows[i].data.FileName))
            return int(i);
    return -1;
}

int TProjectModel::NextOfType(int fileType, const QString& shownName) const
{
    const int kind = fileType == kVideo ? kVideo : kImage;
    // Where the search starts: below the row handed out last, while it still holds the name.
    int from = -1;
    // A handed-out identity whose row was removed gives -1 and is ignored.
    const int last = RowOfId(m_handedOut[kind]);
    // Example: existing images a, b, a, c with "a" shown: when row 2 was handed out last the
    // search starts there and yields c (row 3); otherwise it starts at row 0 and yields b (row 1).
    if (last >= 0 && m_rows[size_t(last)].data.FileType == fileType &&
        m_rows[size_t(last)].data.FileName == shownName)
        from = last;
    if (from < 0) {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].data.FileType == fileType && m_rows[i].data.FileName == shownName) {
                from = int(i);
                break;
            }
    }
    if (from < 0)
        return -1;
    for (size_t i = size_t(from) + 1; i < m_rows.size(); ++i)
        if (m_rows[i].data.FileType == fileType && exists(m_rows[i].data.FileName))
            return int(i);
    return -1;
}

int TProjectModel::SelectedOfType(int fileType) const
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const TFilesData& d = m_rows[i].data;
        // Only the first marked row of the type counts: when its file does not exist the answer is
        // -1, whatever later rows hold.
        if (d.FileType == fileType && d.FileSelectedForShow)
            return exists(d.FileName) ? int(i) : -1;
    }
    return -1;
}

void TProjectModel::NoteHandedOut(int fileType, int row)
{
    const int kind = fileType == kVideo ? kVideo : kImage;
    // An out-of-range row stores 0, which RowOfId never finds, so NextOfType falls back to the
    // first row of the name.
    m_handedOut[kind] = (row >= 0 && row < Count()) ? m_rows[size_t(row)].id : 0;
}

void TProjectModel::readFactsOf(const Row& row)
{
    // Rows whose FactsUnread is clear need no worker.
    if (!row.data.FactsUnread)
        return;
    if (!m_factsReader)
        m_factsReader = std::make_unique<TFileWorkers>(this, 1, QStringLiteral("ProjectFacts"));
    TFilesData entry = row.data;
    entry.Thumbnail.reset();  // the worker's copy holds no picture of the list's
    // The task captures the row's identity, not a pointer or an index, and returns a callable that
    // passes its result to takeFacts.
    m_factsReader->Run([this, id = row.id, entry]() -> std::function<void()> {
        std::optional<TFilesData> facts = ReadFileFacts(entry);
        return [this, id, facts] { takeFacts(id, facts); };
    });
}

void TProjectModel::takeFacts(uint64_t id, const std::optional<TFilesData>& facts)
{
    const int row = RowOfId(id);
    // The row was removed while its facts were read: the answer is dropped.
    if (row < 0)
        return;
    if (!facts) {
        // No entry means something other than a regular file stands at the name, so the row leaves
        // the list.
        RemoveIds({id});
        return;
    }
    // Only the facts: marks and thumbnails may have changed meanwhile.
    TFilesData& d = m_rows[size_t(row)].data;
    d.FactsUnread = false;
    d.FileMissing = facts->FileMissing;
    d.FileSize = facts->FileSize;
    d.FileDate = facts->FileDate;
    d.Width = facts->Width;
    d.Height = facts->Height;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1), FactsRoles());
}

void TProjectModel::changedColumn(int column)
{
    if (Count() > 0)
        Q_EMIT dataChanged(index(0, column), index(Count() - 1, column));
}

void TProjectModel::SetMissingFileText(const QString& text)
{
    if (text == m_missingText)
        return;
    m_missingText = text;
    // Only file cells of missing files show the text, so only those are announced.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].data.FileMissing)
            Q_EMIT dataChanged(index(int(i), ColFile), index(int(i), ColFile));
}

QString TProjectModel::SelectedText(int fileType)
{
    return (fileType == kVideo ? QStringLiteral("Видео") : QStringLiteral("Картинка")) +
           QStringLiteral(" для одиночного показа");
}
