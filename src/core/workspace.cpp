/*
 * Works out where the program keeps its settings and log files and creates those folders.
 * WorkSpaceFor picks a portable folder next to the program or a folder under the user's documents.
 * TWorkSpacePaths::At builds every path from that folder, and InitWorkSpace joins the two steps
 * and creates the folders.
 */
#include "core/workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString WithDelimiter(const QString& path)
{
    // Adding the "/" only when it is missing means calling this twice gives the same result.
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString DocumentsFolder()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty string when it knows no documents folder.
    if (docs.isEmpty())
        docs = QDir::homePath();
    return docs;
}

QString WorkSpaceFor(const QString& programDir, const QString& documentsDir)
{
    // programDir must already end in "/", or the file name is glued onto the last folder name.
    if (QFileInfo(programDir + QStringLiteral("portable.txt")).isFile())
        return WithDelimiter(programDir + QStringLiteral("WorkSpace"));
    return WithDelimiter(WithDelimiter(documentsDir) + QStringLiteral("Vantrelo/WorkSpace"));
}

QString TWorkSpacePaths::PlayerConfigDir() const
{
    // An empty work space gives an empty result rather than a relative "mpv".
    return Program_WorkSpace.isEmpty() ? QString() : Program_WorkSpace + QStringLiteral("mpv");
}

TWorkSpacePaths TWorkSpacePaths::At(const QString& programDir, const QString& workSpace)
{
    TWorkSpacePaths p;
    p.Program_Dir = WithDelimiter(programDir);
    p.Program_WorkSpace = WithDelimiter(workSpace);
    p.Program_WorkSpaceSettings = WithDelimiter(p.Program_WorkSpace + QStringLiteral("Settings"));
    p.Program_WorkSpaceSettingsFN = p.Program_WorkSpaceSettings + QStringLiteral("settings.json");
    p.Program_WorkSpaceLog = WithDelimiter(p.Program_WorkSpace + QStringLiteral("Log"));
    p.Program_WorkSpaceLogFN = p.Program_WorkSpaceLog + QStringLiteral("Vantrelo.log");
    return p;
}

TWorkSpacePaths InitWorkSpace(const QString& programDir, QStringList* failed)
{
    const QString dir = WithDelimiter(programDir);
    TWorkSpacePaths paths = TWorkSpacePaths::At(dir, WorkSpaceFor(dir, DocumentsFolder()));
    // A folder that cannot be made is reported, not fatal: the paths are returned anyway.
    for (const QString& folder : {paths.Program_WorkSpaceSettings, paths.Program_WorkSpaceLog})
        if (!QDir().mkpath(folder) && failed)
            *failed << folder;
    return paths;
}
