#include "widgets/sys_image_list.h"

#include <QDir>
#include <QFile>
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
    void pathLookedAtOnce();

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
    QCOMPARE(list.ImageIndexOf(QString()), 0);
    QVERIFY(!TSysImageList::SpecialFoldersBuilt());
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
    QCOMPARE(TSysImageList::SpecialFolderIconName(path), icon);
    QVERIFY(TSysImageList::SpecialFoldersBuilt());
    const int index = list.ImageIndexOf(path);
    if (!QIcon::hasThemeIcon(icon))
        QSKIP("the icon theme has no such icon");
    QVERIFY(index > 0);
    QCOMPARE(list.IconName(index), icon);
    // Not a special folder: another letter case, a sub folder.
    QCOMPARE(TSysImageList::SpecialFolderIconName(path.toUpper() + "x"), QString());
    QCOMPARE(TSysImageList::SpecialFolderIconName(path + "/sub"), QString());
}

void TestSysImageList::foldersAndFiles()
{
    if (!QIcon::hasThemeIcon("folder"))
        QSKIP("no icon theme installed");
    TSysImageList list;
    const QString folder = m_dir.path() + "/Папка с \"кавычками\"";
    QVERIFY(QDir().mkpath(folder));
    const int folderIndex = list.ImageIndexOf(folder);
    QVERIFY(folderIndex > 0);
    QCOMPARE(list.IconName(folderIndex), QStringLiteral("folder"));
    if (QIcon::hasThemeIcon("folder-open"))
        QCOMPARE(list.IconName(list.ImageIndexOf(folder, true)), QStringLiteral("folder-open"));

    // An existing PNG named .txt: the name decides, the content is never read.
    const QString txt = m_dir.path() + "/picture.txt";
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(txt, "PNG"));
    const int txtIndex = list.ImageIndexOf(txt);
    const int pngIndex = list.ImageIndexOf(m_dir.path() + "/x.png");
    QVERIFY(txtIndex != pngIndex);

    // A FIFO is looked at, never opened.
    const QString fifo = m_dir.path() + "/pipe.png";
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(list.ImageIndexOf(fifo) != pngIndex);
}

void TestSysImageList::missingFilesByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasExt");
    QTest::newRow("png") << "нет файла.png" << true;
    QTest::newRow("upper case") << "NO FILE.PNG" << true;
    QTest::newRow("trailing dot") << "missing." << true;
    QTest::newRow("no extension") << "missing" << false;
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
    QCOMPARE(list.ImageIndexOf(real), index);
}

void TestSysImageList::noTemporaryFiles()
{
    QTemporaryDir tmp;
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    TSysImageList list;
    for (const char* n : {"/nowhere/a.png", "/nowhere/b.zzzunknown", "/nowhere/c.", "/nowhere/d",
                          "/nowhere/e.jpg"})
        list.ImageIndexOf(QString::fromLatin1(n));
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
    QCOMPARE(list.Count(), count);
    // Types that share an icon share the index.
    const int a = list.ImageIndexOf("/nowhere/a.tif");
    const int b = list.ImageIndexOf("/nowhere/b.bmp");
    if (list.IconName(a) == list.IconName(b))
        QCOMPARE(a, b);
}

void TestSysImageList::pathLookedAtOnce()
{
    if (!QIcon::hasThemeIcon("folder"))
        QSKIP("no icon theme installed");
    TSysImageList list;
    const QString path = m_dir.path() + "/was a folder.png";
    QVERIFY(QDir().mkpath(path));
    const int asFolder = list.ImageIndexOf(path);
    QCOMPARE(list.IconName(asFolder), QStringLiteral("folder"));
    // Every repaint of the row asks again and is answered from memory, without the disk:
    // the folder has gone meanwhile, but the answer stays.
    QVERIFY(QDir().rmdir(path));
    QCOMPARE(list.ImageIndexOf(path), asFolder);
    // A list that has not seen the path looks at it: now a missing PNG.
    TSysImageList fresh;
    QVERIFY(fresh.IconName(fresh.ImageIndexOf(path)) != QStringLiteral("folder"));
}

QTEST_MAIN(TestSysImageList)
#include "tst_sys_image_list.moc"
