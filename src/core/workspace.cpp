#include "core/workspace.h"

#include "core/common.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString WithDelimiter(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString DocumentsFolder()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    return docs;
}

QString WorkSpaceFor(const QString& programDir, const QString& documentsDir)
{
    if (QFileInfo(programDir + QStringLiteral("portable.txt")).isFile())
        return WithDelimiter(programDir + QStringLiteral("WorkSpace"));
    return WithDelimiter(WithDelimiter(documentsDir) + QStringLiteral("Vantrelo/WorkSpace"));
}

QStringList InitWorkSpace(const QString& programDir)
{
    Program_Dir = WithDelimiter(programDir);
    Program_WorkSpace = WorkSpaceFor(Program_Dir, DocumentsFolder());
    Program_WorkSpaceSettings = WithDelimiter(Program_WorkSpace + QStringLiteral("Settings"));
    Program_WorkSpaceSettingsFN = Program_WorkSpaceSettings + QStringLiteral("settings.json");
    Program_WorkSpaceLog = WithDelimiter(Program_WorkSpace + QStringLiteral("Log"));
    Program_WorkSpaceLogFN = Program_WorkSpaceLog + QStringLiteral("Vantrelo.log");

    QStringList failed;
    for (const QString& dir : {Program_WorkSpaceSettings, Program_WorkSpaceLog})
        if (!QDir().mkpath(dir))
            failed << dir;
    return failed;
}
