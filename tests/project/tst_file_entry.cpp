// New list entries from files, and file names against the mask lists.
#include "core/common.h"
#include "project/file_entry.h"
#include "support/image_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestFileEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesAgainstTheImageMasks_data();
    void namesAgainstTheImageMasks();
    void dialogFilterGivesBothCases();
    void entriesOfFiles_data();
    void entriesOfFiles();
};

// A name is taken only when its whole last extension, after the last dot of the file part, equals
// a listed one in any letter case. A leading or longer part of an extension fails, a dot in the
// folder alone does not count, and "/p/.png" is taken because its extension is png. The semicolon
// and star in "a.PNG;*" are plain characters of the name, not a mask.
void TestFileEntry::namesAgainstTheImageMasks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("lower case") << "/p/a.jpg" << true;
    QTest::newRow("upper case") << "/p/A.JPEG" << true;
    QTest::newRow("mixed case") << "/p/a.WebP" << true;
    QTest::newRow("last listed") << "/p/a.j2c" << true;
    QTest::newRow("first listed") << "/p/a.png" << true;
    QTest::newRow("leading part of JP2") << "/p/a.jp" << false;
    QTest::newRow("leading part of WEBP") << "/p/a.web" << false;
    QTest::newRow("longer than JPE") << "/p/a.jpeg2" << false;
    QTest::newRow("video") << "/p/a.mp4" << false;
    QTest::newRow("no extension") << "/p/jpg" << false;
    QTest::newRow("dot in the folder only") << "/p.jpg/file" << false;
    QTest::newRow("trailing dot") << "/p/a.jpg." << false;
    QTest::newRow("double extension") << "/p/a.png.txt" << false;
    QTest::newRow("only an extension") << "/p/.png" << true;
    QTest::newRow("mask text across masks") << "/p/a.PNG;*" << false;
}

void TestFileEntry::namesAgainstTheImageMasks()
{
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QCOMPARE(MatchesFileMasks(name, QString::fromLatin1(kImageFileMasks)), taken);
}

void TestFileEntry::dialogFilterGivesBothCases()
{
    // Only entries of the form "*.ext" with some text after the dot give an extension,
    // upper-cased. From "*.PNG;*.jpg;;x;*.;" the empty entries, "x" and the bare "*." are dropped,
    // leaving PNG and JPG.
    QCOMPARE(MaskExtensions(QStringLiteral("*.PNG;*.jpg;;x;*.;")), (QStringList{"PNG", "JPG"}));
    // Each extension appears twice in the filter, lower case first and then upper case, so a
    // dialog on a case-sensitive file system shows both.
    QCOMPARE(DialogNameFilter(QStringLiteral("Image Files"), QStringLiteral("*.PNG;*.JPG;")),
             QStringLiteral("Image Files (*.png *.PNG *.jpg *.JPG)"));
    const QString video = DialogNameFilter(QStringLiteral("Video Files"), QString::fromLatin1(kVideoFileMasks));
    QVERIFY(video.contains(QLatin1String(" *.m2ts *.M2TS)")));
    // Each video extension gives two "*." patterns, lower and upper case, so the 24 extensions
    // make 48.
    QCOMPARE(video.count(QLatin1String("*.")), 2 * 24);
}

// Type 0 is a picture and 1 a video. A picture's size comes from its header alone, so a header
// saying 60000 x 40000 is enough without pixel data. An EXIF orientation of 6 reports the upright
// size, 33 x 21 becoming 21 x 33. Unreadable data still makes an entry with a 0 x 0 size. Folders
// and missing paths make no entry.
void TestFileEntry::entriesOfFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QSize>("size");
    QTest::newRow("picture") << "png" << 0 << true << QSize(33, 21);
    QTest::newRow("turned JPEG: upright size") << "turned" << 0 << true << QSize(21, 33);
    QTest::newRow("header of a huge picture") << "bomb" << 0 << true << QSize(60000, 40000);
    QTest::newRow("unreadable picture") << "garbage" << 0 << true << QSize(0, 0);
    QTest::newRow("video: no size") << "png" << 1 << true << QSize(0, 0);
    QTest::newRow("folder") << "folder" << 0 << false << QSize();
    QTest::newRow("missing") << "missing" << 0 << false << QSize();
}

void TestFileEntry::entriesOfFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, type);
    QFETCH(bool, made);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Every kind is written under the same name f.png, so only the data and the type column decide
    // the outcome, not the extension.
    const QString path = dir.filePath(QStringLiteral("f.png"));
    const QImage img = testsupport::gradientPicture({33, 21});
    QByteArray bytes;
    if (kind == QLatin1String("png"))
        bytes = testsupport::encode(img, "PNG");
    else if (kind == QLatin1String("turned"))
        bytes = testsupport::jpegWithOrientation(img, 6);
    else if (kind == QLatin1String("bomb"))
        bytes = testsupport::pngHeaderOnly({60000, 40000});
    else if (kind == QLatin1String("garbage"))
        bytes = "garbage";
    if (kind == QLatin1String("folder")) {
        // The folder row makes a directory named f.png, so the path exists but is not a file.
        QVERIFY(QDir().mkpath(path));
    } else if (kind != QLatin1String("missing")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const std::optional<TFilesData> d = MakeFileEntry(path, type);
    QCOMPARE(d.has_value(), made);
    if (!made)
        return;
    QCOMPARE(d->FileName, path);
    // The stored size is the file's byte count as written, so "garbage" gives 7 bytes.
    QCOMPARE(d->FileSize, qint64(bytes.size()));
    QCOMPARE(d->FileDate, QFileInfo(path).lastModified());
    QCOMPARE(d->FileType, type);
    // A new picture gets a 15 s pause and a video gets 0.
    QCOMPARE(d->PauseTime, type == 0 ? 15 : 0);
    QCOMPARE(QSize(d->Width, d->Height), size);
    // A new entry starts with no thumbnail, no thumbnail request and no mark for the show.
    QVERIFY(!d->Thumbnail && !d->ThumbnailRequested && !d->FileSelectedForShow);
}

QTEST_MAIN(TestFileEntry)
#include "tst_file_entry.moc"
