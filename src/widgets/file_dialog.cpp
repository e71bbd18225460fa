#include "widgets/file_dialog.h"

#include "core/screens.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

const char* const kTidyName = "fileDialogTidy";

// Lives as the dialog's child; watches the dialog and its completer's list.
class TFileDialogTidy : public QObject {
public:
    explicit TFileDialogTidy(QFileDialog* dialog) : QObject(dialog), m_dialog(dialog)
    {
        setObjectName(QLatin1String(kTidyName));
        m_fit.setSingleShot(true);
        m_fit.setInterval(0);
        connect(&m_fit, &QTimer::timeout, this, &TFileDialogTidy::fitColumns);
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_dialog) {
            if (e->type() == QEvent::Show) {
                watchParts();
                fitColumns();
            } else if (e->type() == QEvent::Hide) {
                hideCompletions();
            }
        } else if (e->type() == QEvent::Show && !m_dialog->isVisible()) {
            // A folder listing that comes in after the dialog went restarts the completion.
            if (auto* popup = qobject_cast<QWidget*>(watched))
                QMetaObject::invokeMethod(popup, &QWidget::hide, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QLineEdit* nameEdit() const { return m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    QWidget* completionList() const
    {
        const QLineEdit* edit = nameEdit();
        QCompleter* completer = edit ? edit->completer() : nullptr;
        return completer ? completer->popup() : nullptr;
    }

    void hideCompletions()
    {
        if (QWidget* popup = completionList())
            popup->hide();
    }

    // The dialog makes its widgets late and may swap the completer: looked for at each showing.
    void watchParts()
    {
        if (QWidget* popup = completionList(); popup && popup != m_popup) {
            popup->installEventFilter(this);
            m_popup = popup;
        }
        if (auto* view = m_dialog->findChild<QTreeView*>(QStringLiteral("treeView")); view && view != m_view) {
            m_view = view;
            // New rows (a folder's listing coming in) may need wider columns.
            if (QAbstractItemModel* model = view->model()) {
                connect(model, &QAbstractItemModel::rowsInserted, &m_fit, qOverload<>(&QTimer::start));
                connect(model, &QAbstractItemModel::layoutChanged, &m_fit, qOverload<>(&QTimer::start));
                connect(model, &QAbstractItemModel::modelReset, &m_fit, qOverload<>(&QTimer::start));
            }
        }
    }

    // Widens (never narrows) what is narrower than its header or the rows it shows.
    void fitColumns()
    {
        if (m_view && m_dialog->isVisible()) {
            QHeaderView* header = m_view->header();
            const QAbstractItemView* rowsView = m_view;  // QTreeView keeps the row widths protected
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                // The name column is wide by design; only its header must fit.
                const int rows = c == 0 ? 0 : rowsView->sizeHintForColumn(c);
                const int want = std::max(rows, header->sectionSizeHint(c));
                if (header->sectionSize(c) < want)
                    header->resizeSection(c, want);
            }
            fitWidth(header->length() - m_view->viewport()->width());
        }
        auto* sidebar = m_dialog->findChild<QListView*>(QStringLiteral("sidebar"));
        auto* splitter = m_dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
        if (sidebar && splitter && splitter->count() == 2 && splitter->indexOf(sidebar) == 0) {
            const int want = sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() +
                             (sidebar->verticalScrollBar()->isVisible() ? sidebar->verticalScrollBar()->width() : 0);
            QList<int> sizes = splitter->sizes();
            const int total = sizes[0] + sizes[1];
            if (sizes[0] < want && want < total / 2) {
                sizes = {want, total - want};
                splitter->setSizes(sizes);
            }
        }
    }

    // Widens the dialog by `missing` pixels, within the screen, so that every column shows;
    // no longer once the operator has sized it.
    void fitWidth(int missing)
    {
        if (m_widthSet >= 0 && m_dialog->width() != m_widthSet)
            return;  // the operator's width
        if (missing > 0) {
            const auto monitor = ScreenAtPoint(m_dialog->frameGeometry().center());
            const int room = monitor ? WorkAreaOf(*monitor).width() * 9 / 10 : m_dialog->width();
            const int width = std::min(m_dialog->width() + missing, room);
            if (width > m_dialog->width())
                m_dialog->resize(width, m_dialog->height());
        }
        m_widthSet = m_dialog->width();
    }

    QFileDialog* m_dialog;
    int m_widthSet = -1;  // the width the dialog was given here last
    QPointer<QWidget> m_popup;
    QPointer<QTreeView> m_view;
    QTimer m_fit;
};

}  // namespace

void TidyFileDialog(QFileDialog* dialog)
{
    if (!dialog || dialog->findChild<QObject*>(QLatin1String(kTidyName), Qt::FindDirectChildrenOnly))
        return;
    new TFileDialogTidy(dialog);  // the dialog's child
}
