// A monitor's project as a model: its files in their order, the mark of the entry chosen
// for the single show of each kind, and the rules that choose the next file of a show.
// The project editor's list shows it; the settings, the shows and the tests use it too.
#pragma once

#include "core/common.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TFileProbe;
class TFileWorkers;

class TProjectModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColNumber, ColThumbnail, ColFile, ColSelected, ColDate, ColumnCount };
    enum Role {
        FileTypeRole = Qt::UserRole + 1,  // int: 0 image, 1 video
        FileNameRole,                     // QString: full path
        ThumbnailRole,                    // QImage: null while there is none
        SelectedForShowRole,              // bool
        RowIdRole,                        // quint64: the row's identity
    };
    static constexpr int kImage = 0;
    static constexpr int kVideo = 1;

    explicit TProjectModel(QObject* parent = nullptr);
    ~TProjectModel() override;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Entries.
    int Count() const { return int(m_rows.size()); }
    const TFilesData& At(int row) const { return m_rows.at(size_t(row)).data; }
    bool CheckedAt(int row) const { return m_rows.at(size_t(row)).checked; }
    // Every row has an identity that never changes and is never reused while the model lives.
    uint64_t IdAt(int row) const { return m_rows.at(size_t(row)).id; }
    // -1 when no row has that identity (any more).
    int RowOfId(uint64_t id) const;

    void Clear();
    // Entries with FactsUnread (read from the settings) get their file's facts from a worker
    // of the model's own (ReadFileFacts); until then the file cell shows the name alone. The
    // row is then changed with the roles FactsRoles(), or removed when a folder or a device
    // stands at the name.
    static QList<int> FactsRoles() { return {Qt::DisplayRole, Qt::ToolTipRole, Qt::ForegroundRole}; }
    // Adds at the end; returns the new row.
    int Append(const TFilesData& data, bool checked = true);
    // Inserts before `row` (at the end when `row` is out of range), keeping their order.
    // Returns the first new row.
    int Insert(int row, const std::vector<TFilesData>& entries);
    // Removes the rows with these identities (unknown ones are ignored).
    void RemoveIds(const std::vector<uint64_t>& ids);
    // Moves the rows with these identities, in their list order, to stand before the row
    // that now has identity `beforeId` (at the end when 0 or unknown). When that row is one
    // of the moved rows, they stand before the first row after it that is not moved (so a
    // block dropped onto itself stays where it is). Returns the new rows.
    std::vector<int> MoveIds(const std::vector<uint64_t>& ids, uint64_t beforeId);

    // The single-show mark: at most one entry of each kind carries it.
    // Marks `row` and clears the mark of every other entry of its kind.
    void MarkForShow(int row);
    // Marks the only entry of a one-entry list; otherwise changes nothing.
    void MarkSingleFileSelected();

    // Stores a finished thumbnail for the row with identity `id`; false when it is gone.
    bool SetThumbnail(uint64_t id, const QImage& thumbnail);
    // Sets the row's ThumbnailRequested flag; false when it was set already.
    bool TakeThumbnailRequest(int row);

    // The files the monitor's image and video shows have on screen now: their rows are bold.
    void SetShownFiles(const QString& imageFile, const QString& videoFile);

    // Choosing the files of a show. Each returns a row, or -1 when no entry qualifies.
    // An entry qualifies only while its file exists. The model never looks at a file on
    // the calling thread: it asks a worker of its own, and while that hangs (a share that
    // stopped answering) it takes what the worker answered last for the file (an entry
    // never answered for does not qualify).
    // First entry of the kind whose file exists.
    int FirstOfType(int fileType) const;
    // The entry after the one now shown, `shownName`: the search starts below the row that
    // was handed out last for the kind while that row still holds this name (so repeated
    // names are stepped through one by one), else below the first entry of that name.
    // -1 at the end of the list (the caller starts again from the first) and when no entry
    // bears the name.
    int NextOfType(int fileType, const QString& shownName) const;
    // The first entry of the kind marked for the single show, when its file exists.
    int SelectedOfType(int fileType) const;
    // Remembers the row handed out to a show of this kind (for NextOfType).
    void NoteHandedOut(int fileType, int row);

    // How the choosers test a file; tests replace it. Default: a regular file (links
    // followed), asked of the model's worker.
    void SetFileExists(std::function<bool(const QString&)> exists);

    // Text of the mark column (the file and date columns: project/file_texts.h).
    static QString SelectedText(int fileType);
    // The mark column's colour for unmarked entries; the texts of an entry whose file was
    // missing when it was read are greyed the same.
    static QColor GreyText() { return QColor(192, 192, 192); }

    // What the file cell says, under the name, of an entry whose file was missing when it
    // was read, in place of its sizes (the interface's language; a Russian text until set).
    void SetMissingFileText(const QString& text);
    const QString& MissingFileText() const { return m_missingText; }

private:
    struct Row {
        uint64_t id = 0;
        TFilesData data;
        bool checked = true;
    };
    bool exists(const QString& fileName) const;
    void changedColumn(int column);
    void readFactsOf(const Row& row);
    void takeFacts(uint64_t id, const std::optional<TFilesData>& facts);

    std::vector<Row> m_rows;
    uint64_t m_nextId = 1;
    uint64_t m_handedOut[2] = {0, 0};  // identity of the last row handed out per kind
    QString m_shown[2];
    QString m_headers[ColumnCount];
    QString m_missingText;
    std::function<bool(const QString&)> m_exists;
    mutable std::unique_ptr<TFileProbe> m_probe;  // made at the first question
    std::unique_ptr<TFileWorkers> m_factsReader;   // made at the first entry to read
};
