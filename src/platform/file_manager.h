// Opens the desktop's file manager: on a file (shown selected in its folder) or on a folder.
// Paths travel as URIs over D-Bus or as an URL, never through a shell or a quoted command
// line. Returns at once; nothing is reported back.
#pragma once

#include <QString>

// Shows `filePath` selected in its folder.
void ShowFileInFileManager(const QString& filePath);
// Opens `folderPath`.
void ShowFolderInFileManager(const QString& folderPath);
