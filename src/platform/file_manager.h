// Opens the desktop's file manager: on a file (shown selected in its folder) or on a folder.
// The file manager is asked over D-Bus (org.freedesktop.FileManager1); when no file manager
// answers there, the folder goes to the desktop's opener (OpenWithDesktop, started_programs.h),
// in the environment the program was started with. Paths travel as file:// URIs, never through
// a shell or a quoted command line.
// The calls return at once and never wait for the file manager.
#pragma once

#include <QString>

#include <functional>

enum class FileManagerRoute {
    FileManager,  // the FileManager1 service took the request
    Fallback,     // the folder went to the desktop's opener
    Nothing,      // no file manager could be started: nothing shows the path
};
// Told, on the main thread, which way a request went. Optional; an empty path is no
// request and is not told. Without a session bus the fallback runs, and `done` is told,
// before the call returns.
using FileManagerDone = std::function<void(FileManagerRoute)>;

// Shows `filePath` selected in its folder; the fallback opens that folder.
void ShowFileInFileManager(const QString& filePath, FileManagerDone done = {});
// Opens `folderPath`.
void ShowFolderInFileManager(const QString& folderPath, FileManagerDone done = {});
// Opens the file manager at the user's home folder.
void OpenFileManager(FileManagerDone done = {});
