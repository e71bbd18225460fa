// The project file list: a flat tree view over the project model with 62-pixel rows. The
// delegate only paints what the model gives (texts, fonts, colours, thumbnail) plus the
// file's icon; the model's display texts are what accessibility clients read.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>

class TProjectModel;

class TFileListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 62;
    explicit TFileListDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    // Called when a row's thumbnail cell is painted and the row has none yet.
    std::function<void(int row)> OnThumbnailNeeded;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TFileListView : public QTreeView {
    Q_OBJECT
public:
    explicit TFileListView(QWidget* parent = nullptr);
    void SetProjectModel(TProjectModel* model);
    TFileListDelegate* Delegate() const { return m_delegate; }
    // Selected rows in list order.
    std::vector<int> SelectedRows() const;
    // Clears the selection, selects `row` and, when it is not fully visible, scrolls it into
    // view centred; the current (focused) row does not change.
    void TakeRow(int row);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    TFileListDelegate* m_delegate;
};
