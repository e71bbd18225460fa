// The work-space folders: fixed once at start-up.
#pragma once

#include <QString>
#include <QStringList>

// Work-space folder (with trailing "/") for a program in `programDir` (with trailing "/"):
// programDir + "WorkSpace/" when a file "portable.txt" lies there, else
// <documents>/Vantrelo/WorkSpace/ (documents: the user's documents folder, $HOME without one).
QString WorkSpaceFor(const QString& programDir, const QString& documentsDir);
// The user's documents folder, or $HOME when there is none.
QString DocumentsFolder();
// Appends "/" unless the path already ends in one.
QString WithDelimiter(const QString& path);
// Sets the six Program_* globals and makes the Settings and Log folders.
// Returns the folders that could not be made (empty on success).
QStringList InitWorkSpace(const QString& programDir);
