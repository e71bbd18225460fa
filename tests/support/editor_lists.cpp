/*
 * Helpers for the project editor's tests: one reads the file list's order, the other feeds the
 * list's viewport a synthetic drag from outside.
 */
#include "support/editor_lists.h"

#include "ui/file_list.h"
#include "ui/monitor_project.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

namespace testsupport {

QString listOrder(const TfMonitorProject& editor)
{
    QStringList names;
    for (int i = 0; i < editor.FileCount(); ++i)
        names << QFileInfo(editor.FileAt(i).FileName).completeBaseName();
    return names.join(QLatin1Char(' '));
}

bool dropUrls(TFileListView* list, const QList<QUrl>& urls, QPoint pos, Qt::DropActions offered,
              Qt::DropAction* action)
{
    QMimeData data;
    data.setUrls(urls);
    QWidget* vp = list->viewport();
    QDragEnterEvent enter(pos, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(pos, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    // The enter event's answer is not checked; when the move is refused, no drop is sent and the
    // result is false.
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(pos), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    if (action)
        *action = drop.dropAction();
    return drop.isAccepted();
}

}  // namespace testsupport
