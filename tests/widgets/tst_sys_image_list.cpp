/*
 * Tests TSysImageList, which turns a path into an index into a table of theme icons and gives back
 * the icon and its theme name for that index. Index 0 is the plain file icon. Folders, special
 * folders and file types get indexes above it. The cases check these points: special folders are
 * matched by exact path; a file's kind and name decide its icon without the file being read;
 * missing files are sorted by their extension; lookups leave no files behind; one index is kept
 * per type; and a list that has seen a path still follows later changes on disk. Cases that need
 * particular theme icons skip themselves when the installed theme lacks them.
 */
#include "widgets/sys_image_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestSysImageList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void emptyPathBuildsNoTable();
    void specialFolders_data();
    void specialFolders();
    void foldersAndFiles();
    void missingFilesByExtension_data();
    void missingFilesByExtension();
    void noTemporaryFiles();
    void cachedByType();
    void iconFollowsTheFile_data();
    void iconFollowsTheFile();

private:
    QTemporaryDir m_dir;
    QByteArray m_savedTmp;
};

void TestSysImageList::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestSysImageList::emptyPathBuildsNoTable()
{
    TSysImageList list;
    // An empty path gives the plain file icon and does not build the special folder table, so that
    // table is made only when needed.
    QCOMPARE(list.ImageIndexOf(QString()), 0);
    QVERIFY(!list.SpecialFoldersBuilt());
    // Valid indexes run from 0 to Count() - 1; any index outside that range gives a null icon.
    QVERIFY(!list.Icon(0).isNull());  // the plain file icon is always there
    QVERIFY(list.Icon(-1).isNull());
    QVERIFY(list.Icon(list.Count()).isNull());
}

void TestSysImageList::specialFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("icon");
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QTest::newRow("desktop") << desktop << "user-desktop";
    // One or two trailing slashes still match the special folder.
    QTest::newRow("desktop/") << desktop + '/' << "user-desktop";
    QTest::newRow("desktop//") << desktop + "//" << "user-desktop";
    QTest::newRow("documents") << docs << "folder-documents";
    QTest::newRow("home") << QDir::homePath() << "user-home";
}

void TestSysImageList::specialFolders()
{
    QFETCH(QString, path);
    QFETCH(QString, icon);
    TSysImageList list;
    // Asking for a special folder's icon name builds the table the first time.
    QCOMPARE(list.SpecialFolderIconName(path), icon);
    QVERIFY(list.SpecialFoldersBuilt());
    const int index = list.ImageIndexOf(path);
    // The skip comes after the name checks, so the path-to-name mapping is tested even when the
    // theme lacks the icon.
    if (!QIcon::hasThemeIcon(icon))
        QSKIP("the icon theme has no such icon");
    QVERIFY(index > 0);
    QCOMPARE(list.IconName(index), icon);
    // Not a special folder: another letter case, a sub folder.
    QCOMPARE(list.SpecialFolderIconName(path.toUpper() + "x"), QString());
    // Only the folder itself matches, not anything inside it.
    QCOMPARE(list.SpecialFolderIconName(path + "/sub"), QString());
}

void TestSysImageList::foldersAndFiles()
{
    if (!QIcon::hasThemeIcon("folder"))
        QSKIP("no icon theme installed");
    TSysImageList list;
    // Cyrillic letters, spaces and quotes in the name must still give the plain "folder" icon.
    const QString folder = m_dir.path() + "/Папка с \"кавычками\"";
    QVERIFY(QDir().mkpath(folder));
    const int folderIndex = list.ImageIndexOf(folder);
    QVERIFY(folderIndex > 0);
    QCOMPARE(list.IconName(folderIndex), QStringLiteral("folder"));
    // The second argument asks for the open folder's icon.
    if (QIcon::hasThemeIcon("folder-open"))
        QCOMPARE(list.IconName(list.ImageIndexOf(folder, true)), QStringLiteral("folder-open"));

    // An existing PNG named .txt: the name decides, the content is never read.
    const QString txt = m_dir.path() + "/picture.txt";
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(txt, "PNG"));
    const int txtIndex = list.ImageIndexOf(txt);
    const int pngIndex = list.ImageIndexOf(m_dir.path() + "/x.png");
    // Different indexes show that the .txt name, not the PNG content, picked the icon.
    QVERIFY(txtIndex != pngIndex);

    // A FIFO is looked at, never opened.
    const QString fifo = m_dir.path() + "/pipe.png";
    // mkfifo returns 0 on success. Opening a FIFO for reading with no writer blocks, so a list
    // that opened the file would hang this test.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The FIFO is named .png yet gets a different index from a .png file, so its kind decides
    // before its extension does.
    QVERIFY(list.ImageIndexOf(fifo) != pngIndex);
}

void TestSysImageList::missingFilesByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasExt");
    QTest::newRow("png") << "нет файла.png" << true;
    QTest::newRow("upper case") << "NO FILE.PNG" << true;
    // A trailing dot counts as having an extension, but the empty extension leads to index 0
    // below.
    QTest::newRow("trailing dot") << "missing." << true;
    QTest::newRow("no extension") << "missing" << false;
    // Only the last path component is searched for a dot.
    QTest::newRow("dot in folder only") << "dir.d/missing" << false;
}

void TestSysImageList::missingFilesByExtension()
{
    QFETCH(QString, name);
    QFETCH(bool, hasExt);
    const QString path = m_dir.path() + '/' + name;
    QCOMPARE(TSysImageList::IsMissingFileWithExt(path), hasExt);
    QVERIFY(!TSysImageList::IsMissingFileWithExt(".png"));  // the first character is no dot
    TSysImageList list;
    const int index = list.ImageIndexOf(path);
    // The list's icon, by the name alone, is the same.
    QCOMPARE(list.FileIndexByName(path), index);
    // With no extension, or an empty one, a missing file gets the plain file icon.
    if (!hasExt || name.endsWith('.')) {
        QCOMPARE(index, 0);
        return;
    }
    if (!QIcon::hasThemeIcon("image-x-generic") && !QIcon::hasThemeIcon("image-png"))
        QSKIP("the icon theme has no image icon");
    QVERIFY(index > 0);
    // The same icon as an existing file of that type.
    const QString real = m_dir.path() + "/real.png";
    QVERIFY(QImage(2, 2, QImage::Format_RGB32).save(real));
    // A real file and a missing file with the same extension share one index, whether it is looked
    // up through ImageIndexOf or through FileIndexByName.
    QCOMPARE(list.ImageIndexOf(real), index);
    QCOMPARE(list.FileIndexByName(real), index);
}

void TestSysImageList::noTemporaryFiles()
{
    QTemporaryDir tmp;
    const QByteArray saved = qgetenv("TMPDIR");
    // Temporary files would land in this empty folder during the lookups below.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    TSysImageList list;
    for (const char* n : {"/nowhere/a.png", "/nowhere/b.zzzunknown", "/nowhere/c.", "/nowhere/d",
                          "/nowhere/e.jpg"})
        list.ImageIndexOf(QString::fromLatin1(n));
    // TMPDIR is put back before the check. The folder must then hold nothing, hidden entries
    // included, after lookups of known, unknown, empty and absent extensions.
    qputenv("TMPDIR", saved);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestSysImageList::cachedByType()
{
    TSysImageList list;
    const int first = list.ImageIndexOf(m_dir.path() + "/0.jpg");
    const int count = list.Count();
    for (int i = 1; i < 200; ++i)
        QCOMPARE(list.ImageIndexOf(m_dir.path() + QStringLiteral("/%1.jpg").arg(i)), first);
    // 200 .jpg names give the same index and add no entries, so icons are kept per type, not per
    // file.
    QCOMPARE(list.Count(), count);
    // Types that share an icon share the index.
    const int a = list.ImageIndexOf("/nowhere/a.tif");
    const int b = list.ImageIndexOf("/nowhere/b.bmp");
    // Only when the theme gives both types the same icon name must they share an index.
    if (list.IconName(a) == list.IconName(b))
        QCOMPARE(a, b);
}

void TestSysImageList::iconFollowsTheFile_data()
{
    QTest::addColumn<QString>("before");  // "folder", "file" or "missing"
    QTest::addColumn<QString>("after");
    QTest::newRow("folder goes away") << "folder" << "missing";
    QTest::newRow("file replaced by a folder") << "file" << "folder";
    QTest::newRow("missing file made as a folder") << "missing" << "folder";
    QTest::newRow("folder replaced by a file") << "folder" << "file";
}

void TestSysImageList::iconFollowsTheFile()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    if (!QIcon::hasThemeIcon("folder"))
        QSKIP("no icon theme installed");
    // The data tag in the path gives each row its own path, since files made by earlier rows stay
    // in m_dir.
    const QString path = m_dir.path() + "/changes " + QTest::currentDataTag() + ".png";
    const auto make = [&](const QString& what) {
        // Removes whatever was there before, a file or an empty folder, so that each state starts
        // from nothing.
        QFile::remove(path);
        QDir().rmdir(path);
        if (what == "folder")
            return QDir().mkpath(path);
        if (what == "file")
            return QImage(2, 2, QImage::Format_RGB32).save(path, "PNG");
        // For "missing", success means that nothing is left at the path.
        return !QFileInfo::exists(path);
    };
    TSysImageList list;
    QVERIFY(make(before));
    const QString first = list.IconName(list.ImageIndexOf(path));
    QCOMPARE(first == QStringLiteral("folder"), before == "folder");
    QCOMPARE(list.IconName(list.ImageIndexOf(path)), first);  // asked again, unchanged
    // The list that has seen the path answers as one that looks at it for the first time.
    QVERIFY(make(after));
    // A list built after the change is the reference: the list that has seen the path must not
    // answer from what it saw before.
    TSysImageList fresh;
    const QString now = list.IconName(list.ImageIndexOf(path));
    QCOMPARE(now, fresh.IconName(fresh.ImageIndexOf(path)));
    QCOMPARE(now == QStringLiteral("folder"), after == "folder");
}

QTEST_MAIN(TestSysImageList)
#include "tst_sys_image_list.moc"
