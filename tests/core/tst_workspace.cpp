/*
 * Tests how the program picks its work-space folder and builds the folders and paths under it.
 * WorkSpaceFor returns the program folder's WorkSpace/ only when a file named portable.txt sits
 * there, and otherwise a path under the documents folder. InitWorkSpace then creates the Settings
 * and Log folders, fills a TWorkSpacePaths with folder and file paths, and adds every folder it
 * could not create to the caller's list. Folder names with Cyrillic letters, spaces and quotes
 * check that paths pass through unchanged.
 */
#include "core/common.h"
#include "core/workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestWorkSpace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portableFileSelectsProgramFolder();
    void portableFolderDoesNotCount();
    void documentsWorkSpace();
    void initMakesFoldersAndPaths();
    void unmakeableFolderIsReported();
};

void TestWorkSpace::portableFileSelectsProgramFolder()
{
    QTemporaryDir dir;
    const QString prog = dir.path() + "/прог рамма \"x\"/";
    QVERIFY(QDir().mkpath(prog));
    QFile f(prog + "portable.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));  // empty file is enough
    f.close();
    QCOMPARE(WorkSpaceFor(prog, "/docs"), prog + "WorkSpace/");
}

void TestWorkSpace::portableFolderDoesNotCount()
{
    QTemporaryDir dir;
    const QString prog = dir.path() + "/";
    // mkpath makes portable.txt a folder, not a file, so the program folder is not chosen and the
    // documents path is used instead.
    QVERIFY(QDir().mkpath(prog + "portable.txt"));
    QCOMPARE(WorkSpaceFor(prog, "/docs"), QStringLiteral("/docs/Vantrelo/WorkSpace/"));
    // A documents path with or without its trailing slash gives the same result, so exactly one
    // delimiter is put between the parts.
    QCOMPARE(WorkSpaceFor(prog, "/docs/"), QStringLiteral("/docs/Vantrelo/WorkSpace/"));
}

void TestWorkSpace::documentsWorkSpace()
{
    // A path that already ends in a slash is left as it is, so the root stays "/" and does not
    // become "//".
    QCOMPARE(WithDelimiter("/"), QStringLiteral("/"));
    QCOMPARE(WithDelimiter("/a"), QStringLiteral("/a/"));
    QVERIFY(!DocumentsFolder().isEmpty());
}

void TestWorkSpace::initMakesFoldersAndPaths()
{
    QTemporaryDir dir;
    const QString prog = dir.path() + "/Папка с пробелом/";
    QVERIFY(QDir().mkpath(prog));
    QFile f(prog + "portable.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QStringList failed;
    const TWorkSpacePaths paths = InitWorkSpace(prog, &failed);
    QVERIFY(failed.isEmpty());
    QCOMPARE(paths.Program_Dir, prog);
    QCOMPARE(paths.Program_WorkSpace, prog + "WorkSpace/");
    QCOMPARE(paths.Program_WorkSpaceSettings, prog + "WorkSpace/Settings/");
    QCOMPARE(paths.Program_WorkSpaceSettingsFN, prog + "WorkSpace/Settings/settings.json");
    QCOMPARE(paths.Program_WorkSpaceLog, prog + "WorkSpace/Log/");
    QCOMPARE(paths.Program_WorkSpaceLogFN, prog + "WorkSpace/Log/Vantrelo.log");
    QVERIFY(QDir(paths.Program_WorkSpaceSettings).exists());
    QVERIFY(QDir(paths.Program_WorkSpaceLog).exists());
    // The Log folder is created empty: initialising builds the log file's path but does not create
    // the file.
    QVERIFY(QDir(paths.Program_WorkSpaceLog).isEmpty());
    QVERIFY(!QFile::exists(paths.Program_WorkSpaceLogFN));
    QCOMPARE(paths.PlayerConfigDir(), prog + "WorkSpace/mpv");
    QVERIFY(TWorkSpacePaths().PlayerConfigDir().isEmpty());  // no work space: the player's own
}

void TestWorkSpace::unmakeableFolderIsReported()
{
    QTemporaryDir dir;
    const QString prog = dir.path() + "/";
    QFile f(prog + "portable.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // Because a plain file already sits at WorkSpace, neither WorkSpace/Settings/ nor
    // WorkSpace/Log/ can be created, so the failure list gets exactly these two entries.
    QFile blocker(prog + "WorkSpace");  // a file where the folder should go
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList failed;
    InitWorkSpace(prog, &failed);
    QCOMPARE(failed.size(), 2);
    QVERIFY(failed.contains(prog + "WorkSpace/Settings/"));
}

QTEST_MAIN(TestWorkSpace)
#include "tst_workspace.moc"
