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
// The program's folders, fixed once at start-up and handed to whoever reads or writes
// there; every folder ends with "/".
struct TWorkSpacePaths {
    QString Program_Dir;
    QString Program_WorkSpace;
    QString Program_WorkSpaceSettings;
    QString Program_WorkSpaceSettingsFN;
    QString Program_WorkSpaceLog;
    QString Program_WorkSpaceLogFN;

    // The players' configuration folder in the work space; empty without a work space.
    QString PlayerConfigDir() const;

    // The paths of the work space `workSpace` of a program in `programDir`.
    static TWorkSpacePaths At(const QString& programDir, const QString& workSpace);
};

// The work-space paths of a program in `programDir` (see WorkSpaceFor); makes the
// Settings and Log folders. The folders that could not be made go to `failed`.
TWorkSpacePaths InitWorkSpace(const QString& programDir, QStringList* failed = nullptr);
