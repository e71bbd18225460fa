// Looking at and dropping onto a project editor's file list, for the editor's tests.
#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QUrl>

class TFileListView;
class TfMonitorProject;

namespace testsupport {

// The base names of the list's files in list order, joined by blanks: "A B C".
QString listOrder(const TfMonitorProject& editor);

// Sends the events of a drag from another program (enter, move, drop) carrying `urls` as
// text/uri-list to `pos` of the list's viewport; true when the drop was taken. `action`
// receives the drop action the list chose.
bool dropUrls(TFileListView* list, const QList<QUrl>& urls, QPoint pos,
              Qt::DropActions offered = Qt::CopyAction, Qt::DropAction* action = nullptr);

}  // namespace testsupport
