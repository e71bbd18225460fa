// The project file list: a flat tree view over the project model with 62-pixel rows. The
// delegate only paints what the model gives (texts, fonts, colours, thumbnail) plus the
// file's icon; the model's display texts are what accessibility clients read.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <vector>

class QMimeData;
class TProjectModel;
class TSysImageList;

class TFileListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 62;  // at 96 pixels per inch
    // Thumbnails are fitted into `thumbnailBox`; the file names get their icons from
    // `icons` (none when null). Sizes given at 96 pixels per inch follow `dpi`.
    TFileListDelegate(QSize thumbnailBox, int dpi, TSysImageList* icons, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), m_thumbnailBox(thumbnailBox), m_dpi(dpi), m_icons(icons)
    {
    }
    int Dpi() const { return m_dpi; }
    // kRowHeight scaled to the pixels per inch, or more where the thumbnails need it.
    int RowHeight() const;
    QSize ThumbnailBox() const { return m_thumbnailBox; }

    // Called when a row's thumbnail cell is painted and the row has none yet.
    std::function<void(int row)> OnThumbnailNeeded;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize m_thumbnailBox;
    int m_dpi;
    TSysImageList* m_icons;
};

class TFileListView : public QTreeView {
    Q_OBJECT
public:
    // The private drag format of rows moved within a list: the list's identity and the
    // identities of the rows, in list order.
    static constexpr const char* kRowsMimeType = "application/x-vantrelo-project-rows";

    // Where a drop lands: before, on or after the row under the pointer, or nowhere (below
    // the last row, or an empty list).
    enum class DropMode { Above, On, Below, Nowhere };
    struct DropPlace {
        DropMode mode = DropMode::Nowhere;
        int row = -1;  // the row under the pointer; -1 for Nowhere
        // The row new or moved rows go before (the row count for the end of the list).
        int InsertRow(int rowCount) const;
    };

    TFileListView(QSize thumbnailBox, int dpi, TSysImageList* icons, QWidget* parent = nullptr);
    void SetProjectModel(TProjectModel* model);
    TFileListDelegate* Delegate() const { return m_delegate; }
    // Selected rows in list order.
    std::vector<int> SelectedRows() const;
    // Clears the selection, selects `row` and, when it is not fully visible, scrolls it into
    // view centred; the current (focused) row does not change.
    void TakeRow(int row);

    // 3 while the pointer was last seen inside the inner part of a row's mark cell (column
    // 3), where it shows the hand; -1 elsewhere; 0 until the pointer has been over the list.
    int Tag() const { return m_tag; }
    // True when viewport point `pos` lies in the inner part of the mark cell of its row:
    // strictly inside the cell's left and right edges, more than 2 pixels below its top and
    // more than 4 above its bottom.
    bool InMarkArea(QPoint pos) const;

    // The drop place for viewport point `pos`: the top fifth-and-a-bit of a row (at most 12
    // pixels) is above it, as much at its bottom below it, the rest on it.
    DropPlace DropPlaceAt(QPoint pos) const;
    // Mime data that carries `rows` as a drag within this list.
    QMimeData* RowsMimeData(const std::vector<int>& rows) const;
    // Moves the rows with these identities, in their list order, to `place` (what a drop of
    // rows dragged within the list does).
    void MoveRows(const std::vector<uint64_t>& ids, const DropPlace& place);

    // Called on every key press before the list handles the key itself.
    std::function<void(QKeyEvent* event)> OnKeyDown;
    // Called when local files are dropped from elsewhere: their names in the source's order
    // and the row they go before (the row count for the end).
    std::function<void(const QStringList& files, int row)> OnFilesDropped;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Row identities of a drag from this very list; empty for anything else.
    std::vector<uint64_t> ownRows(const QDropEvent* event) const;
    static QStringList localFiles(const QMimeData* data);
    // Sets a drop action that leaves the dropped files where they are (copy, else link);
    // false when the source offers neither.
    static bool takeFilesAsReferences(QDropEvent* event);
    // Takes the drag or refuses it, and places the drop mark.
    void judgeDrag(QDropEvent* event);
    void updateTag(QPoint pos);

    TFileListDelegate* m_delegate;
    TProjectModel* m_model = nullptr;
    int m_tag = 0;
    QRect m_dropMark;  // viewport rectangle of the drop mark; empty when none
    bool m_dropOnRow = false;
};
