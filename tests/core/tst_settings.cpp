/*
 * Exercises TSettings, the loader and saver of the settings file, together with ReadImageSize,
 * through Qt Test. Each slot builds files in a temporary folder, runs LoadSettings in its two
 * parts (MainWindow first, then Projects) or SaveSettings, and checks three things: what
 * FakeMainWindow and FakeEditor received, what FJSON() holds, and which bytes ended up on disk.
 * init() removes the shared folder's files before every slot and row; slots that need links,
 * folders or mounts use a QTemporaryDir of their own. The expectations fix the saved format and
 * set several rules. Bad, empty, too deep or non-regular files are reported once and copied aside
 * to a .bad file. A failed or refused save keeps both the old file and the held document.
 * Leftovers of interrupted saves are removed on a start's first load.
 */
#include "imaging/image_io.h"
#include "core/settings.h"
#include "core/settings_fakes.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using Json = nlohmann::ordered_json;

// Each private slot is one Qt Test case; a slot with a _data twin runs once per row that the twin
// adds and reads the row's columns with QFETCH. Every slot shares m_dir, which lives as long as
// the test object.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void defaults();
    void missingFileChangesNothing();
    void goldenBytes();
    void roundTripKeepsEverything();
    void imageSizeFromHeaderWithOrientation();
    void emptyFilesLoadAsEmptyDocument_data();
    void emptyFilesLoadAsEmptyDocument();
    void badFileKeepsDocumentAndIsToldOnce_data();
    void badFileKeepsDocumentAndIsToldOnce();
    void documentAsTheLibraryParsesIt_data();
    void documentAsTheLibraryParsesIt();
    void mainWindowValues_data();
    void mainWindowValues();
    void fileEntriesThatCannotBeLoaded();
    void projectsOfAbsentMonitorsAreCarriedOver();
    void failedSaveKeepsOldFile();
    void aSaveWithoutTheLockKeepsTheFile();
    void aSaveReplacesOnlyTheFileItKnows_data();
    void aSaveReplacesOnlyTheFileItKnows();
    void unreadableFileIsTold();
    void partOneUsesTheDocumentOfPartZero_data();
    void partOneUsesTheDocumentOfPartZero();
    void deepNestingSetsAsideOnlyThatProject_data();
    void deepNestingSetsAsideOnlyThatProject();
    void saveLeftoversRemovedAtStart_data();
    void saveLeftoversRemovedAtStart();
    void fullDiskSaveNamesItsReason_data();
    void fullDiskSaveNamesItsReason();
    void nonRegularFileRefusedWithoutBlocking_data();
    void nonRegularFileRefusedWithoutBlocking();

private:
    // Builds a path inside the shared temporary folder; the name may hold a subfolder, as in
    // "folder/settings.json", but nothing here creates that subfolder.
    QString path(const QString& name) const { return m_dir.path() + '/' + name; }
    QString write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    QString makeImage(const QString& name, QSize size) const;
    QTemporaryDir m_dir;
};

// Returns the full path on success, so callers can hand the result straight to LoadSettings, and
// an empty string when the file cannot be opened or not every byte is written. WriteOnly truncates
// an existing file, so a later write under the same name replaces its content.
QString TestSettings::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(path(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return f.fileName();
}

// Gives an empty array both for a missing file and for an empty one, so a test cannot tell these
// apart through this helper alone.
QByteArray TestSettings::read(const QString& name) const
{
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a real PNG of the given size filled with one colour, so image readers can decode it;
// returns its path, or an empty string if saving failed.
QString TestSettings::makeImage(const QString& name, QSize size) const
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img.save(path(name), "PNG") ? path(name) : QString();
}

// Qt Test calls this before each test function and before each data row. It removes files,
// including hidden and system entries such as FIFOs and links, but leaves subfolders in place;
// that is why tests that make folders or links either use their own QTemporaryDir or make folders
// under names no other test writes to.
void TestSettings::init()
{
    for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden))
        QFile::remove(path(f));
}

// Pins what a TSettings holds before any load: not maximized, the monitors viewer shown at place
// 2, and an empty JSON object as document.
void TestSettings::defaults()
{
    TSettings s;
    QVERIFY(!s.FMaximized);
    QVERIFY(s.FShowMonitorsViewer);
    QCOMPARE(s.FShowMonitorsPlace, 2);
    QVERIFY(s.FJSON().is_object() && s.FJSON().empty());
}

// A path that does not exist must be a silent no-op for both parts: no window values applied, no
// editor list cleared, the language kept, nothing reported and no .bad copy made.
void TestSettings::missingFileChangesNothing()
{
    TSettings s;
    FakeMainWindow mw;
    FakeEditor ed("DP-1");
    ed.add("/x.png", 0, true);
    s.FLanguage = QStringLiteral("Русский");
    s.LoadSettings(path("none.json"), TSettingsPart::MainWindow, &mw);
    s.LoadSettings(path("none.json"), TSettingsPart::Projects, &mw, {&ed});
    QCOMPARE(mw.applied, 0);
    QCOMPARE(ed.cleared, 0);
    QCOMPARE(s.FLanguage, QStringLiteral("Русский"));
    QVERIFY(mw.problems.isEmpty());
    QVERIFY(!QFile::exists(path("none.json.bad")));
}

// Fixes the exact bytes of a save. The file has a UTF-8 byte-order mark, CRLF line ends and
// two-space indentation. The opening brace or bracket of an object or array member stands on its
// own line. Members come in a fixed order. Quotes, backslashes and control characters are escaped,
// while Cyrillic and the slash stay as written.
void TestSettings::goldenBytes()
{
    TSettings s;
    FakeMainWindow mw;
    FakeEditor dp("DP-1");
    // Mixes every kind of character the writer must treat: a quote, a backslash, a tab, a control
    // byte and a newline must be escaped, while Cyrillic and a slash pass through.
    dp.options.description = QStringLiteral("Зал \"A\" \\ 1\t/x\x01\n");
    dp.options.audioDevice = QStringLiteral("pulse/alsa_output");
    dp.options.mute = true;
    dp.options.volume = 80;
    dp.options.pauseSec = 15;
    // Each option is saved as a row of booleans, one per choice: a speed of 10 tenths sets
    // VideoSpeed_10 alone and rotation 0 sets Rotate0 alone, as the expected text shows.
    dp.options.speedTenths = 10;
    dp.options.rotation = 0;
    dp.add(QStringLiteral("/pics/Фото 1.jpg"), 0, true, true, 15);
    dp.add(QStringLiteral("/v/a \"b\".mp4"), 1, false, false, 0);
    FakeEditor hdmi("HDMI-1");  // empty list, no audio device, nothing chosen
    hdmi.options.volume = 0;
    hdmi.options.pauseSec = 0;
    // With neither speed nor rotation chosen, every VideoSpeed_ and Rotate flag of HDMI-1 is saved
    // as false. With no audio device the AudioDevicesOut member is left out, and with an empty
    // list Files is left out too.
    hdmi.options.speedTenths.reset();
    hdmi.options.rotation.reset();
    // The result is tested as a bool here; later tests read its outcome, error and holder fields.
    QVERIFY(s.SaveSettings(path("settings.json"), mw, {&dp, &hdmi}));

    // The MainWindow values come from an untouched FakeMainWindow: left 10, top 20, 1219 by 784,
    // with panels 210 and 300; the MainWindow values test treats the same numbers as the window's
    // own.
    const QStringList lines = {
        "{",
        "  \"MainWindow\":",
        "  {",
        "    \"Maximized\": false,",
        "    \"Left\": 10,",
        "    \"Top\": 20,",
        "    \"Height\": 784,",
        "    \"Width\": 1219,",
        "    \"Language\": \"Русский\",",
        "    \"ShowMonitorsViewer\": true,",
        "    \"ShowMonitorsPlace\": 2,",
        "    \"PanelMonitorsLiveViewH\": 210,",
        "    \"PanelMonitorsLiveViewV\": 300",
        "  },",
        "  \"Project_DP-1\":",
        "  {",
        "    \"MonitorDescription\": \"Зал \\\"A\\\" \\\\ 1\\t/x\\u0001\\n\",",
        "    \"AudioDevicesOut\": \"pulse/alsa_output\",",
        "    \"VolumeMute\": true,",
        "    \"VolumeLevel\": 80,",
        "    \"PauseSec\": 15,",
        "    \"VideoSpeed_02\": false,",
        "    \"VideoSpeed_05\": false,",
        "    \"VideoSpeed_10\": true,",
        "    \"VideoSpeed_12\": false,",
        "    \"VideoSpeed_15\": false,",
        "    \"VideoSpeed_17\": false,",
        "    \"VideoSpeed_20\": false,",
        "    \"VideoSpeed_30\": false,",
        "    \"Rotate0\": true,",
        "    \"Rotate90\": false,",
        "    \"Rotate180\": false,",
        "    \"Rotate270\": false,",
        "    \"Files\":",
        "    [",
        "      {",
        "        \"FileType\": 0,",
        "        \"FileSelectedForShow\": true,",
        "        \"FileName\": \"/pics/Фото 1.jpg\",",
        "        \"PauseTime\": 15,",
        "        \"Checked\": true",
        "      },",
        "      {",
        "        \"FileType\": 1,",
        "        \"FileSelectedForShow\": false,",
        "        \"FileName\": \"/v/a \\\"b\\\".mp4\",",
        "        \"PauseTime\": 0,",
        "        \"Checked\": false",
        "      }",
        "    ]",
        "  },",
        "  \"Project_HDMI-1\":",
        "  {",
        "    \"MonitorDescription\": \"\",",
        "    \"VolumeMute\": false,",
        "    \"VolumeLevel\": 0,",
        "    \"PauseSec\": 0,",
        "    \"VideoSpeed_02\": false,",
        "    \"VideoSpeed_05\": false,",
        "    \"VideoSpeed_10\": false,",
        "    \"VideoSpeed_12\": false,",
        "    \"VideoSpeed_15\": false,",
        "    \"VideoSpeed_17\": false,",
        "    \"VideoSpeed_20\": false,",
        "    \"VideoSpeed_30\": false,",
        "    \"Rotate0\": false,",
        "    \"Rotate90\": false,",
        "    \"Rotate180\": false,",
        "    \"Rotate270\": false",
        "  }",
        "}",
    };
    // Every line, the last included, ends in CRLF: joining with "\r\n" covers all but the final
    // line, and the appended "\r\n" ends that one.
    const QByteArray expected = "\xEF\xBB\xBF" + lines.join("\r\n").toUtf8() + "\r\n";
    const QByteArray got = read("settings.json");
    // On a mismatch the line-by-line comparison first makes the failure name the first differing
    // line instead of two whole files. The final QCOMPARE still catches a difference in line
    // count.
    if (got != expected) {
        const QList<QByteArray> g = got.split('\n');
        const QList<QByteArray> e = expected.split('\n');
        for (int i = 0; i < std::min(g.size(), e.size()); ++i)
            QCOMPARE(g[i], e[i]);
    }
    QCOMPARE(got, expected);
    // The saved document is the one the editors read from now.
    QCOMPARE(QString::fromStdString(s.FJSON()["Project_DP-1"]["AudioDevicesOut"].get<std::string>()), QStringLiteral("pulse/alsa_output"));
}

// Saves a window and a project with awkward file names, loads both parts into a new TSettings, and
// checks that every value arrived. It then saves again and expects byte-identical output.
void TestSettings::roundTripKeepsEverything()
{
    // Names with spaces, quotes and Cyrillic test escaping in both directions; the video is plain
    // text under an .mp4 name, since its content is never read.
    const QString img1 = makeImage("Фото с пробелом и \"кавычками\".png", QSize(64, 48));
    const QString img2 = makeImage("второе 'фото'.png", QSize(20, 30));
    const QString video = write("клип.mp4", "not really a video");
    QVERIFY(!img1.isEmpty() && !img2.isEmpty() && !video.isEmpty());

    TSettings saver;
    saver.FShowMonitorsViewer = false;
    saver.FShowMonitorsPlace = 4;
    FakeMainWindow mw;
    // A negative left edge must survive the round trip; the two numbers after the rectangle are
    // the panel sizes checked later as panelLiveViewH and panelLiveViewV.
    mw.state = {QRect(-1900, 5, 800, 600), 250, 180};
    mw.maximized = true;
    FakeEditor ed("DP-2");
    ed.add(img2, 0, false, true, 7);
    ed.add(video, 1, true, true, 0);
    ed.add(img1, 0, true, true, 15);  // two selected images stay as they are
    QVERIFY(saver.SaveSettings(path("settings.json"), mw, {&ed}));

    TSettings s;
    FakeMainWindow mw2;
    // With the language cleared first, the later comparison with mw.language proves that the value
    // came from the file.
    s.FLanguage.clear();
    // Only the MainWindow part is loaded here, so the window gets exactly one apply and no editor
    // is involved yet.
    s.LoadSettings(path("settings.json"), TSettingsPart::MainWindow, &mw2);
    QCOMPARE(mw2.applied, 1);
    QVERIFY(s.FMaximized);
    QVERIFY(!s.FShowMonitorsViewer);
    QCOMPARE(s.FShowMonitorsPlace, 4);
    QCOMPARE(mw2.state.bounds, QRect(-1900, 5, 800, 600));
    QCOMPARE(mw2.state.panelLiveViewH, 250);
    QCOMPARE(mw2.state.panelLiveViewV, 180);
    QCOMPARE(s.FLanguage, mw.language);

    // HDMI-1 has no project in the file, so its stale entry must be cleared and it must not take
    // focus; DP-2 has one and must be the one focused, once.
    FakeEditor other("HDMI-1");
    other.add("/stale.png", 0, true);
    FakeEditor loaded("DP-2");
    s.LoadSettings(path("settings.json"), TSettingsPart::Projects, &mw2, {&other, &loaded});
    QCOMPARE(other.cleared, 1);
    QCOMPARE(other.FileCount(), 0);
    QCOMPARE(other.focused, 0);
    QCOMPARE(loaded.focused, 1);
    QCOMPARE(loaded.FileCount(), 3);
    // Order, pause time and the selection flag come back as saved, the checked state is kept apart
    // from the entry, and loading neither makes nor requests a thumbnail.
    const TFilesData& a = loaded.FileAt(0);
    QCOMPARE(a.FileName, img2);
    QCOMPARE(a.PauseTime, 7);
    QVERIFY(a.FileSelectedForShow);
    QVERIFY(!loaded.FileChecked(0));
    QVERIFY(!a.Thumbnail && !a.ThumbnailRequested);
    const TFilesData& v = loaded.FileAt(1);
    QCOMPARE(v.FileType, 1);
    QVERIFY(loaded.FileChecked(1));
    QCOMPARE(loaded.FileAt(2).FileName, img1);
    // The files themselves are not looked at: the editor's model reads their facts.
    for (int i = 0; i < 3; ++i)
        QVERIFY(loaded.FileAt(i).FactsUnread && !loaded.FileAt(i).FileMissing);

    // Saving what was loaded gives the same bytes.
    mw2.maximized = true;
    // mw2's maximized flag is set by hand to match what saver's window reported. Everything else
    // in mw2 and in the project came from the load, so the second file must equal the first byte
    // for byte.
    QVERIFY(s.SaveSettings(path("again.json"), mw2, {&loaded}));
    QCOMPARE(read("again.json"), read("settings.json"));
}

// A JPEG whose Exif block says "rotate 90 degrees clockwise" (orientation 6).
static QByteArray jpegWithOrientation6(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::red);
    // Encodes a plain JPEG into memory first; an Exif segment is then spliced in by hand.
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG");
    const QByteArray tiff = QByteArray("MM\0\x2A\0\0\0\x08", 8) + QByteArray("\0\x01", 2) +
                            QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) +
                            QByteArray("\0\0\0\0", 4);
    // An Exif APP1 payload starts with the Exif identifier and two zero bytes, followed by the
    // TIFF block.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two length bytes but not the marker, hence the + 2. It
    // is written high byte first.
    const int len = int(payload.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char(len >> 8)).append(char(len & 0xFF)).append(payload);
    // The segment goes right after the first two bytes, the start-of-image marker, so it comes
    // before everything the encoder wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// The CRC-32 that PNG chunks carry, computed bit by bit with the reflected polynomial 0xEDB88320.
// It starts from all ones and is inverted at the end, so the chunks built below carry a valid
// checksum.
static quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data) {
        // quint8 keeps a byte above 0x7F from sign-extending into the upper bits of c where char
        // is signed.
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// A PNG whose header claims a picture far too big to decode, with almost no pixel data.
static QByteArray hugePngHeaderOnly(quint32 w, quint32 h)
{
    // PNG stores integers big-endian; each char conversion keeps only the low byte of its shift.
    auto be32 = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    // A PNG chunk is its data length, the four-letter type, the data, and a CRC over type plus
    // data; the length is not covered by the CRC.
    auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
    };
    // IHDR holds width and height first, then five one-byte fields written literally.
    const QByteArray ihdr = be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // A signature, the header, an IDAT of just two data bytes and the closing IEND make up the
    // file. A reader that looks only at the header gets the size, while decoding the pixels cannot
    // succeed.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", QByteArray("\x78\x9c", 2)) + chunk("IEND", {});
}

// ReadImageSize must answer from the file header. The huge PNG cannot be decoded, the JPEG's
// orientation swaps width and height, and files that are not pictures or do not exist give an
// invalid QSize.
void TestSettings::imageSizeFromHeaderWithOrientation()
{
    // 30000 x 20000 pixels would need 2.4 GB: only a header read can answer.
    const QString huge = write("huge.png", hugePngHeaderOnly(30000, 20000));
    QCOMPARE(ReadImageSize(huge), QSize(30000, 20000));

    const QString rotated = write("rotated.jpg", jpegWithOrientation6(QSize(64, 48)));
    // The pixels are 64 by 48, but the orientation turns them upright as 48 by 64, so the reported
    // size follows the picture as shown.
    QCOMPARE(ReadImageSize(rotated), QSize(48, 64));
    QCOMPARE(ReadImageSize(makeImage("plain.png", QSize(64, 48))), QSize(64, 48));
    QVERIFY(!ReadImageSize(write("junk.png", "no picture")).isValid());
    QVERIFY(!ReadImageSize(path("missing.png")).isValid());
}

// Rows of files that hold no settings at all. These are nothing, only the byte-order mark, the
// mark followed by whitespace, and an empty object. All must load as an empty document without a
// complaint.
void TestSettings::emptyFilesLoadAsEmptyDocument_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("zero bytes") << QByteArray();
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("blank lines") << QByteArray("\xEF\xBB\xBF \r\n\r\n");
    QTest::newRow("empty object") << QByteArray("{}");
}

void TestSettings::emptyFilesLoadAsEmptyDocument()
{
    QFETCH(QByteArray, bytes);
    // An older .bad copy is planted to prove that an empty file is not treated as damaged: the
    // copy must stay unchanged.
    write("settings.json.bad", "an earlier copy");
    TSettings s;
    // The held document and the language start from other values, to show that an empty file
    // resets the document to empty and the language to English.
    s.FJSON()["Project_X"] = Json::object();
    s.FLanguage = QStringLiteral("Русский");
    FakeMainWindow mw;
    s.LoadSettings(write("settings.json", bytes), TSettingsPart::MainWindow, &mw);
    QVERIFY(s.FJSON().is_object() && s.FJSON().empty());
    QCOMPARE(s.FLanguage, QStringLiteral("English"));
    QCOMPARE(mw.applied, 0);  // no "MainWindow": the window keeps its values
    QVERIFY(mw.problems.isEmpty());
    QCOMPARE(read("settings.json.bad"), QByteArray("an earlier copy"));
}

// Each row is a file the loader must reject. The second column is text the report must contain:
// the parser's position for syntax errors, the reason for an overflow, or nothing where the row
// does not require any.
void TestSettings::badFileKeepsDocumentAndIsToldOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("where");  // expected position text, empty when none
    QTest::newRow("truncated") << QByteArray("\xEF\xBB\xBF{\r\n  \"MainWindow\":\r\n  {\r\n    \"Left\": 1")
                               << "line 4, column 14";
    // Columns count characters, not bytes. Two spaces and the quoted nine-letter key take 13
    // columns, then colon and space. That puts "tru" at columns 16 to 18 and the comma where the
    // literal breaks at 19; counted in UTF-8 bytes it would be 28.
    QTest::newRow("garbage on line 2") << QByteArray("{\n  \"Маленький\": tru,\n}") << "line 2, column 19";
    QTest::newRow("not an object") << QByteArray("[1, 2, 3]") << "";
    QTest::newRow("number") << QByteArray("42") << "";
    // The two bytes inside the string are not valid UTF-8, so the report must name a position;
    // only the line is pinned, not the column.
    QTest::newRow("invalid utf-8") << QByteArray("{\"MainWindow\": {\"Language\": \"\xC0\xAF\"}}")
                                   << "line 1, column ";
    // 1e999 is valid JSON syntax but too large for a double, so the report names the overflow
    // instead of a position.
    QTest::newRow("number too large") << QByteArray("{\"MainWindow\": {\"Left\": 1e999}}") << "number overflow";
}

void TestSettings::badFileKeepsDocumentAndIsToldOnce()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, where);
    // A good file first: its projects must survive the bad one.
    TSettings s;
    FakeMainWindow mw;
    FakeEditor ed("DP-1");
    ed.options.description = "keep me";
    QVERIFY(s.SaveSettings(path("good.json"), mw, {&ed}));
    // Loading the good file makes its document the one held, so `before` is what every later
    // failed load must leave in place.
    s.LoadSettings(path("good.json"), TSettingsPart::MainWindow, &mw);
    const Json before = s.FJSON();

    const QString fn = write("settings.json", bytes);
    // applied is reset so that the checks below count only what the bad load did.
    mw.applied = 0;
    s.LoadSettings(fn, TSettingsPart::MainWindow, &mw);
    QVERIFY(s.FJSON() == before);
    QCOMPARE(mw.applied, 0);
    // Exactly one report must name both the file and its .bad copy, and the copy must hold the
    // file's bytes unchanged.
    QCOMPARE(mw.problems.size(), 1);
    const QString text = mw.problems.first();
    QVERIFY2(text.contains(fn), qPrintable(text));
    QVERIFY2(text.contains(fn + ".bad"), qPrintable(text));
    if (!where.isEmpty())
        QVERIFY2(text.contains(where), qPrintable(text));
    QCOMPARE(read("settings.json.bad"), bytes);

    // The projects' load reads the same file again: nothing new is told, the lists come from the old document.
    FakeEditor loaded("DP-1");
    s.LoadSettings(fn, TSettingsPart::Projects, &mw, {&loaded});
    QCOMPARE(mw.problems.size(), 1);
    QVERIFY(s.FJSON() == before);

    // The next save writes a whole file again, the copy stays.
    QVERIFY(s.SaveSettings(fn, mw, {}));
    QCOMPARE(read("settings.json.bad"), bytes);
    // Reloading the file just written brings no new report, and shows the good file's project was
    // carried into the new save.
    s.LoadSettings(fn, TSettingsPart::MainWindow, &mw);
    QCOMPARE(mw.problems.size(), 1);
    QCOMPARE(QString::fromStdString(s.FJSON()["Project_DP-1"]["MonitorDescription"].get<std::string>()), QStringLiteral("keep me"));
}

// Every document loads as the JSON library's own parser reads it: members in their order, a
// key given twice in its first place with its last value, every value type and nesting.
void TestSettings::documentAsTheLibraryParsesIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Keys k0 to k28 come from (i * 17) % 29. Since 17 and 29 share no factor, i from 0 to 28
    // gives each key once in scrambled order, and i from 29 to 39 repeats 11 of them. For example,
    // i = 29 gives 0, so "k0" comes again with value 29.
    QByteArray wide = "{";
    for (int i = 0; i < 40; ++i)
        wide += QByteArray("\"k") + QByteArray::number((i * 17) % 29) + "\": " + QByteArray::number(i) + ", ";
    wide += "\"last\": [] }";
    // Three hundred file entries in Project_A come before PauseSec, another project and
    // MainWindow, so member order after a long list is tested.
    QByteArray files = "{\"Project_A\": {\"Files\": [";
    for (int i = 0; i < 300; ++i)
        files += QByteArray(i ? "," : "") + "{\"FileType\": " + QByteArray::number(i % 2)
                 + ", \"FileName\": \"/p/Фото " + QByteArray::number(i) + ".jpg\", \"Checked\": true}";
    files += "], \"PauseSec\": 5}, \"Project_B\": {}, \"MainWindow\": {\"Left\": 3}}";
    QTest::newRow("project lists before other members") << files;
    // Under the rule above, this loads as {"b": 2, "a": {"y": 2}}: the second "a" replaces the
    // first object whole, without merging x into it.
    QTest::newRow("key twice") << QByteArray("{\"b\": 1, \"a\": {\"x\": [1]}, \"b\": 2, \"a\": {\"y\": 2}}");
    QTest::newRow("40 keys, some twice") << wide;
    // Covers every JSON type, the limits of signed and unsigned 64-bit integers, escapes in a
    // string, and empty and mixed nesting, behind a byte-order mark.
    QTest::newRow("every value type")
        << QByteArray("\xEF\xBB\xBF{\"n\": null, \"t\": true, \"f\": false, \"i\": -9223372036854775808, "
                      "\"u\": 18446744073709551615, \"d\": -1.5e-7, \"s\": \"a\\\"b\\u00e4\\n\", "
                      "\"e\": {}, \"a\": [], \"m\": [1, \"x\", [[], {}], {\"k\": [null]}]}");
    QTest::newRow("arrays in arrays") << QByteArray("{\"x\": [[1, 2], [3, [4, [5, {\"z\": [6]}]]], []]}");
}

// The reference parse gets the text without the byte-order mark; comparing the dumped text checks
// values, types and member order together.
void TestSettings::documentAsTheLibraryParsesIt()
{
    QFETCH(QByteArray, bytes);
    TSettings s;
    FakeMainWindow mw;
    s.LoadSettings(write("settings.json", bytes), TSettingsPart::MainWindow, &mw);
    QVERIFY2(mw.problems.isEmpty(), qPrintable(mw.problems.join('\n')));
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    const Json expected = Json::parse(text.toStdString());
    QCOMPARE(QByteArray::fromStdString(s.FJSON().dump()), QByteArray::fromStdString(expected.dump()));
}

// Each row is the MainWindow object of a file, with the values the window and TSettings must end
// up with. `designed` is the window's own rectangle, which is kept for every value that is
// missing, of the wrong type or out of range.
void TestSettings::mainWindowValues_data()
{
    QTest::addColumn<QByteArray>("mainWindow");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<int>("panelH");
    QTest::addColumn<int>("panelV");
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<QString>("language");
    const QRect designed(10, 20, 1219, 784);
    QTest::newRow("all missing") << QByteArray("{}") << designed << 210 << 300 << 2 << false << "English";
    // Panel sizes below 100 are raised to 100, both 40 and -5.
    QTest::newRow("panels raised to 100") << QByteArray(R"({"PanelMonitorsLiveViewH":40,"PanelMonitorsLiveViewV":-5})")
                                          << designed << 100 << 100 << 2 << false << "English";
    QTest::newRow("panel 250") << QByteArray(R"({"PanelMonitorsLiveViewH":250})") << designed << 250 << 300 << 2
                               << false << "English";
    // ShowMonitorsPlace keeps 3 and 1 but turns 7 and 0 into the default 2; these rows do not pin
    // the other values.
    QTest::newRow("place 7") << QByteArray(R"({"ShowMonitorsPlace":7})") << designed << 210 << 300 << 2 << false
                             << "English";
    QTest::newRow("place 0") << QByteArray(R"({"ShowMonitorsPlace":0})") << designed << 210 << 300 << 2 << false
                             << "English";
    QTest::newRow("place 3") << QByteArray(R"({"ShowMonitorsPlace":3})") << designed << 210 << 300 << 3 << false
                             << "English";
    // A value of the wrong JSON type counts as missing. That includes text that reads as a number,
    // such as "800" or "3", and a boolean written as "yes".
    QTest::newRow("wrong types") << QByteArray(R"({"Left":"abc","Top":true,"Width":"800","Height":null,
                                      "Maximized":"yes","ShowMonitorsPlace":"3","Language":5,
                                      "PanelMonitorsLiveViewH":[1]})")
                                 << designed << 210 << 300 << 2 << false << "English";
    // A zero or negative size falls back to 1219 by 784, while a left and top of 0 are kept.
    QTest::newRow("no 0 x 0 window") << QByteArray(R"({"Left":0,"Top":0,"Width":0,"Height":-3})")
                                     << QRect(0, 0, 1219, 784) << 210 << 300 << 2 << false << "English";
    // Top 7.6 is taken as 8, so fractions are rounded rather than cut off; "Deutsch" shows that
    // any language name given as text is taken.
    QTest::newRow("values") << QByteArray(R"({"Maximized":true,"Left":-20,"Top":7.6,"Height":500,"Width":640,
                                 "Language":"Deutsch","ShowMonitorsPlace":1})")
                            << QRect(-20, 8, 640, 500) << 210 << 300 << 1 << true << "Deutsch";
    // Out-of-range numbers are clamped instead of wrapping. Left 1e300 and Width 99999999999 both
    // become 1000000, and a panel of -1e300 becomes the minimum of 100.
    QTest::newRow("huge numbers") << QByteArray(R"({"Left":1e300,"Width":99999999999,"PanelMonitorsLiveViewH":-1e300})")
                                  << QRect(1000000, 20, 1000000, 784) << 100 << 300 << 2 << false << "English";
}

// The row's object is wrapped as the file's MainWindow member. Starting from Русский shows that a
// missing or bad Language resets to English instead of keeping the old value.
void TestSettings::mainWindowValues()
{
    QFETCH(QByteArray, mainWindow);
    QFETCH(QRect, bounds);
    QFETCH(int, panelH);
    QFETCH(int, panelV);
    QFETCH(int, place);
    QFETCH(bool, maximized);
    QFETCH(QString, language);
    TSettings s;
    s.FLanguage = QStringLiteral("Русский");
    FakeMainWindow mw;
    s.LoadSettings(write("settings.json", "{\"MainWindow\": " + mainWindow + "}"), TSettingsPart::MainWindow, &mw);
    QVERIFY(mw.problems.isEmpty());
    // Each side of the rectangle is compared on its own, so a failure names the one that differs.
    QCOMPARE(mw.state.bounds.left(), bounds.left());
    QCOMPARE(mw.state.bounds.top(), bounds.top());
    QCOMPARE(mw.state.bounds.width(), bounds.width());
    QCOMPARE(mw.state.bounds.height(), bounds.height());
    QCOMPARE(mw.state.panelLiveViewH, panelH);
    QCOMPARE(mw.state.panelLiveViewV, panelV);
    QCOMPARE(s.FShowMonitorsPlace, place);
    QCOMPARE(s.FMaximized, maximized);
    QCOMPARE(s.FLanguage, language);
}

// Feeds the project loader a list with every kind of faulty entry. Some entries have no name, a
// number or an empty string as name, or are not objects at all. Some hold strings where numbers
// belong. Others name a missing file, a folder or a device.
void TestSettings::fileEntriesThatCannotBeLoaded()
{
    const QString img = makeImage("ok.png", QSize(8, 6));
    // A folder named like an image, to show that a name is passed on without checking what it is.
    QVERIFY(QDir().mkpath(path("folder.png")));
    const QString text = QStringLiteral(R"({"Project_DP-1": {"Files": [
        {"FileType": 0, "Checked": true},
        {"FileType": 0, "FileName": "%1"},
        {"FileType": 0, "FileName": "%2", "Checked": true},
        {"FileType": 0, "FileName": 17},
        "just text",
        {"FileType": 0, "FileName": ""},
        {"FileType": 0, "FileName": "%3"},
        {"FileType": "0", "FileName": "%4", "PauseTime": "x", "Checked": 1},
        {"FileType": 1, "FileName": "%4", "FileSelectedForShow": true}
    ]}, "Project_DP-2": {"Files": "none"}, "Project_HDMI-1": [1]})")
                             .arg(path("gone.png"), path("folder.png"), "/dev/null", img);
    TSettings s;
    FakeEditor a("DP-1"), b("DP-2"), c("HDMI-1");
    // The Projects part runs here with nullptr for the main window. Project_DP-2 has Files as a
    // string and Project_HDMI-1 is an array, so both editors end up with no files.
    s.LoadSettings(write("settings.json", text.toUtf8()), TSettingsPart::Projects, nullptr, {&a, &b, &c});
    // Every entry with a name is passed on as stored, its file not looked at (the editor's
    // model keeps a missing one and drops a folder or a device once it has read them).
    const QStringList names{path("gone.png"), path("folder.png"), "/dev/null", img, img};
    // Of the nine entries five are kept, in file order: gone.png, folder.png, /dev/null and the
    // image twice. The entries with no name, with 17 as name or an empty name, and the bare string
    // are dropped.
    QCOMPARE(a.FileCount(), int(names.size()));
    for (int i = 0; i < a.FileCount(); ++i) {
        QCOMPARE(a.FileAt(i).FileName, names[i]);
        QVERIFY(a.FileAt(i).FactsUnread);
        // FileSize -1 together with FactsUnread marks facts the loader left unread.
        QCOMPARE(a.FileAt(i).FileSize, -1);
    }
    QCOMPARE(a.FileAt(3).FileType, 0);     // a string where a number belongs counts as missing
    QCOMPARE(a.FileAt(3).PauseTime, 0);
    QVERIFY(!a.FileChecked(3));
    QCOMPARE(a.FileAt(4).FileType, 1);
    QVERIFY(a.FileAt(4).FileSelectedForShow);
    // DP-1 is focused once, and neither editor without files is.
    QCOMPARE(a.focused, 1);
    QCOMPARE(b.FileCount(), 0);
    QCOMPARE(c.FileCount(), 0);
    QCOMPARE(b.focused + c.focused, 0);
}

// A project whose monitor has no editor passes through a save unchanged, its unknown members
// included, while a member that is neither MainWindow nor a project is dropped. Saved order is
// MainWindow, then the projects of the editors passed, then the carried-over projects in file
// order.
void TestSettings::projectsOfAbsentMonitorsAreCarriedOver()
{
    const QByteArray text = R"({"MainWindow": {"Left": 1},
        "Project_HDMI-1": {"MonitorDescription": "hall", "Files": [{"FileName": "/gone.png", "Extra": 1.5}]},
        "Project_DP-1": {"MonitorDescription": "old"},
        "Other": {"dropped": true},
        "Project_DP-9": {"MonitorDescription": "Сцена", "Files": []}})";
    TSettings s;
    FakeMainWindow mw;
    s.LoadSettings(write("settings.json", text), TSettingsPart::MainWindow, &mw);
    const Json loaded = s.FJSON();
    FakeEditor dp("DP-1");
    dp.options.description = "new";
    QVERIFY(s.SaveSettings(path("settings.json"), mw, {&dp}));
    // mid(3) drops the byte-order mark that the save writes.
    const Json saved = Json::parse(read("settings.json").mid(3).toStdString());
    std::vector<std::string> keys;
    for (auto it = saved.begin(); it != saved.end(); ++it)
        keys.push_back(it.key());
    QVERIFY(keys == (std::vector<std::string>{"MainWindow", "Project_DP-1", "Project_HDMI-1", "Project_DP-9"}));
    QCOMPARE(QString::fromStdString(saved["Project_DP-1"]["MonitorDescription"].get<std::string>()), QStringLiteral("new"));
    // Comparing with the loaded document shows that nothing inside a carried-over project is
    // rewritten, not even the Extra member.
    QVERIFY(saved["Project_HDMI-1"] == loaded["Project_HDMI-1"]);
    QVERIFY(saved["Project_DP-9"] == loaded["Project_DP-9"]);
}

// Two targets that cannot be written must each fail with a message: a path that is a folder, and
// one inside a missing folder. Both must leave settings.json and the held document as they were,
// after which a save to the good path succeeds.
void TestSettings::failedSaveKeepsOldFile()
{
    TSettings s;
    FakeMainWindow mw;
    const QString fn = write("settings.json", "{\"old\": true}");
    QVERIFY(QDir().mkpath(path("a folder.json")));
    for (const QString& name : {path("a folder.json"), path("no such folder/settings.json")}) {
        const TSaveResult saved = s.SaveSettings(name, mw, {});
        QCOMPARE(saved.outcome, TSaveResult::Failed);
        QVERIFY(!saved.error.isEmpty());
    }
    QCOMPARE(read("settings.json"), QByteArray("{\"old\": true}"));
    QVERIFY(s.FJSON().empty());  // the document is replaced only by a save that worked
    QVERIFY(s.SaveSettings(fn, mw, {}));
}

void TestSettings::aSaveWithoutTheLockKeepsTheFile()
{
    // The lock is asked right before the file is replaced, on every save; a save without it
    // writes nothing, leaves nothing beside the file, and names the computer that holds it.
    TSettings s;
    FakeMainWindow mw;
    const QString fn = write("settings.json", "{\"theirs\": true}");
    bool ours = true;
    int asked = 0;
    // The check is called with a holder string to fill; returning false refuses the save and the
    // filled name is reported.
    s.SetLockCheck([&](QString& holder) {
        ++asked;
        if (!ours)
            holder = QStringLiteral("the-other-computer");
        return ours;
    });
    QVERIFY(s.SaveSettings(fn, mw, {}));
    QCOMPARE(asked, 1);
    const QByteArray mine = read("settings.json");
    QVERIFY(mine != "{\"theirs\": true}");
    ours = false;
    TSaveResult saved = s.SaveSettings(fn, mw, {});
    QCOMPARE(saved.outcome, TSaveResult::HeldByAnother);
    QCOMPARE(saved.holder, QStringLiteral("the-other-computer"));
    QVERIFY(saved.error.contains(saved.holder));
    // TakeSnapshot gathers the values and WriteSnapshot writes them. The write on its own asks the
    // lock too, so the count reaches 3 after three writes.
    TSettingsSnapshot snapshot = s.TakeSnapshot(mw, {});
    TSettings::Json doc;
    saved = s.WriteSnapshot(fn, snapshot, doc);
    QCOMPARE(saved.outcome, TSaveResult::HeldByAnother);
    QCOMPARE(saved.holder, QStringLiteral("the-other-computer"));
    QCOMPARE(asked, 3);
    QCOMPARE(read("settings.json"), mine);
    // Hidden entries are listed as well, so a leftover of any name would show.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
}

// Each row says what happened to the file between this copy's last read or write and its next
// save, and whether that save may go ahead.
void TestSettings::aSaveReplacesOnlyTheFileItKnows_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("written");
    // Another copy wrote the file after this one read or wrote it: no lock need say so.
    QTest::newRow("another copy wrote it") << "theirs" << false;
    QTest::newRow("another copy wrote it where none was") << "theirs where none was" << false;
    // Still this copy's own: as it left it, wherever the file has been, or gone.
    QTest::newRow("untouched") << "nothing" << true;
    QTest::newRow("restored from a copy") << "restored" << true;
    QTest::newRow("removed") << "removed" << true;
}

// Even when the lock allows it, a TSettings must refuse to replace a file that another copy has
// written since this one last read or wrote it. The holder stays empty, because no lock named
// anyone.
void TestSettings::aSaveReplacesOnlyTheFileItKnows()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, written);
    // A folder of its own, so that no file from an earlier row is found in it.
    QTemporaryDir dir;
    const QString fn = dir.path() + QStringLiteral("/settings.json");
    // The file is removed before writing, so each put makes a new file instead of rewriting the
    // old one in place.
    const auto put = [&](const QByteArray& bytes) {
        QFile::remove(fn);
        QFile f(fn);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    FakeMainWindow mw;
    TSettings s;
    s.SetLockCheck([](QString&) { return true; });  // the lock says nothing against it
    // In this row no file exists at the load and this copy writes none, so the file that appears
    // later can only be another copy's.
    const bool none = meanwhile == "theirs where none was";
    if (!none)
        QVERIFY(put("{\"MainWindow\": {}}"));
    s.LoadSettings(fn, TSettingsPart::MainWindow, &mw);
    if (!none) {
        mw.state.bounds = QRect(1, 2, 300, 400);
        QVERIFY(s.SaveSettings(fn, mw, {}));
    }
    QFile f(fn);
    const QByteArray mine = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.close();
    const QByteArray theirs = "{\"MainWindow\": {\"Left\": 7}}";
    // "restored" writes back the very bytes this copy saved, as a new file, and must still count
    // as this copy's own; "removed" leaves no file at all.
    if (meanwhile.startsWith("theirs"))
        QVERIFY(put(theirs));
    else if (meanwhile == "restored")
        QVERIFY(put(mine));
    else if (meanwhile == "removed")
        QVERIFY(QFile::remove(fn));
    mw.state.bounds = QRect(5, 6, 700, 800);
    const TSaveResult saved = s.SaveSettings(fn, mw, {});
    QCOMPARE(saved.outcome, written ? TSaveResult::Written : TSaveResult::HeldByAnother);
    QVERIFY(saved.holder.isEmpty());  // no lock names the other copy
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray now = f.readAll();
    if (written)
        QVERIFY(TSettings::Json::parse(now.mid(3).toStdString())["MainWindow"]["Width"] == TSettings::Json(700));
    else
        QCOMPARE(now, theirs);
    // Once it has written, the file is its own again.
    if (written) {
        mw.state.bounds = QRect(5, 6, 900, 800);
        QVERIFY(s.SaveSettings(fn, mw, {}));
    }
}

// A folder stands where the file should be. Both parts load, yet only one report names the path.
// Nothing is applied, the held document stays, and no .bad copy is made, since there were no bytes
// to keep.
void TestSettings::unreadableFileIsTold()
{
    const QString fn = path("folder/settings.json");
    QVERIFY(QDir().mkpath(fn));
    TSettings s;
    s.FJSON()["Project_A"] = Json::object();
    const Json before = s.FJSON();
    FakeMainWindow mw;
    s.LoadSettings(fn, TSettingsPart::MainWindow, &mw);
    s.LoadSettings(fn, TSettingsPart::Projects, &mw, {});
    QCOMPARE(mw.problems.size(), 1);
    QVERIFY2(mw.problems.first().contains(fn), qPrintable(mw.problems.first()));
    QVERIFY(s.FJSON() == before);
    QCOMPARE(mw.applied, 0);
    QVERIFY(!QFile::exists(fn + ".bad"));
}

void TestSettings::partOneUsesTheDocumentOfPartZero_data()
{
    QTest::addColumn<bool>("damagedFirst");  // the main window's load finds a damaged file
    QTest::addColumn<int>("change");         // of the file between the loads
    QTest::addColumn<int>("pauseTime");
    QTest::addColumn<int>("problems");
    // Values for the change column; the test body compares with 1 and 2, so the order of these
    // names matters.
    enum { None, Replaced, InPlaceTimesKept };
    // The document held still carries what was changed in memory after the main window's load.
    QTest::newRow("file unchanged: not parsed again") << false << int(None) << 99 << 0;
    QTest::newRow("file replaced: read anew") << false << int(Replaced) << 42 << 0;
    QTest::newRow("same size written in place, time set back: read anew") << false << int(InPlaceTimesKept) << 42
                                                                           << 0;
    // A damaged first load gives one report, and the mended file is then read anew by the projects
    // part without a second one.
    QTest::newRow("damaged, then mended: read anew") << true << int(Replaced) << 42 << 1;
    // -1: the lists are left alone, as after any load of a bad file.
    QTest::newRow("damaged, unchanged: not read or told again") << true << int(None) << -1 << 1;
}

void TestSettings::partOneUsesTheDocumentOfPartZero()
{
    QFETCH(bool, damagedFirst);
    QFETCH(int, change);
    QFETCH(int, pauseTime);
    QFETCH(int, problems);
    const QString img = makeImage("a.png", QSize(4, 4));
    const QString text = QStringLiteral(R"({"MainWindow": {"Left": 5}, "Project_DP-1": {"Files": [
        {"FileType": 0, "FileName": "%1", "PauseTime": %2, "Checked": true}]}})");
    // Removing every '[' leaves the Files array without its opening bracket, so the file cannot be
    // parsed.
    const QByteArray first = damagedFirst ? text.arg(img).arg(41).toUtf8().replace("[", "")
                                          : text.arg(img).arg(41).toUtf8();
    const QString fn = write("settings.json", first);
    TSettings s;
    FakeMainWindow mw;
    s.LoadSettings(fn, TSettingsPart::MainWindow, &mw);
    // Left 5 comes from the file; after a damaged load the window keeps its own left of 10.
    QCOMPARE(mw.state.bounds.left(), damagedFirst ? 10 : 5);
    // Pause time 99 exists only in memory, 41 was in the file, and 42 is in the changed file, so
    // the loaded pause shows which source the projects part used.
    s.FJSON()["Project_DP-1"]["Files"] = Json::array({Json{{"FileName", img.toStdString()}, {"PauseTime", 99}}});

    const QByteArray changed = text.arg(img).arg(42).toUtf8();
    if (change == 1) {
        QVERIFY(QFile::remove(fn));
        QCOMPARE(write("settings.json", changed), fn);
    } else if (change == 2) {
        // Size and time as they were: only the bytes tell.
        const QDateTime modified = QFileInfo(fn).lastModified();
        QFile f(fn);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(changed), qint64(changed.size()));
        QVERIFY(f.flush());
        // The old modification time is put back after writing. Because the two texts differ only
        // in 41 against 42, size and time both match the first file, and only the bytes differ.
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(QFileInfo(fn).lastModified(), modified);
        QCOMPARE(QFileInfo(fn).size(), qint64(changed.size()));
    }
    FakeEditor ed("DP-1");
    s.LoadSettings(fn, TSettingsPart::Projects, &mw, {&ed});
    QCOMPARE(mw.problems.size(), problems);
    // For a damaged and unchanged file the editor's list must not even be cleared.
    if (pauseTime < 0) {
        QCOMPARE(ed.cleared, 0);
        return;
    }
    QCOMPARE(ed.FileCount(), 1);
    QCOMPARE(ed.FileAt(0).PauseTime, pauseTime);
}

// A settings file with the given nesting depth (the top object is level 1); the deep part
// sits in a project of a monitor that is not connected, so a save carries it over. A healthy
// project of a connected monitor lies after it.
static QByteArray nestedSettings(int levels, bool objects)
{
    const int inner = levels - 2;  // below the top object and the project object
    QByteArray deep;
    // With objects, inner - 1 wrappers of {"a": around {} make inner object levels; with arrays,
    // inner brackets make inner levels. For 64 levels inner is 62, which with the project (level
    // 2) and the top object (level 1) makes 64.
    if (objects)
        deep = QByteArray("{\"a\":").repeated(inner - 1) + "{}" + QByteArray("}").repeated(inner - 1);
    else
        deep = QByteArray("[").repeated(inner) + QByteArray("]").repeated(inner);
    // A shallow member follows the deep value inside the same project, and Project_DP-1 comes
    // after it, so a load that sets DP-9 aside must still read what follows.
    return "{\"MainWindow\": {\"Left\": 3}, \"Project_DP-9\": {\"Files\": " + deep +
           ", \"After\": [1, {\"b\": 2}]}, \"Project_DP-1\": {\"Files\": [], \"Kept\": true}}";
}

// Accepted: loaded as is. SetAside: only the too-deep project is dropped and reported. Damaged:
// the whole file is rejected.
enum class Nesting { Accepted, SetAside, Damaged };
Q_DECLARE_METATYPE(Nesting)

void TestSettings::deepNestingSetsAsideOnlyThatProject_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Nesting>("outcome");
    QTest::newRow("64 levels of arrays") << nestedSettings(64, false) << Nesting::Accepted;
    QTest::newRow("64 levels of objects") << nestedSettings(64, true) << Nesting::Accepted;
    QTest::newRow("65 levels of arrays") << nestedSettings(65, false) << Nesting::SetAside;
    QTest::newRow("65 levels of objects") << nestedSettings(65, true) << Nesting::SetAside;
    // 50,000 levels lie far past the limit and must end the same way as 65.
    QTest::newRow("50,000 levels of arrays") << nestedSettings(50000, false) << Nesting::SetAside;
    QTest::newRow("50,000 levels of objects") << nestedSettings(50000, true) << Nesting::SetAside;
    // Too deep and cut short: what is left cannot be parsed.
    QTest::newRow("50,000 open arrays, never closed") << QByteArray("{\"a\": ") + QByteArray("[").repeated(50000)
                                                      << Nesting::Damaged;
    // A top level that is no object has no projects to keep apart.
    QTest::newRow("an array 50,000 levels deep") << QByteArray("[").repeated(50000) + QByteArray("]").repeated(50000)
                                                 << Nesting::Damaged;
}

void TestSettings::deepNestingSetsAsideOnlyThatProject()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Nesting, outcome);
    const QString fn = write("settings.json", bytes);
    TSettings s;
    FakeMainWindow mw;
    FakeEditor ed("DP-1");
    s.LoadSettings(fn, TSettingsPart::MainWindow, &mw);
    s.LoadSettings(fn, TSettingsPart::Projects, &mw, {&ed});
    switch (outcome) {
    case Nesting::Accepted:
        QVERIFY(mw.problems.isEmpty());
        QVERIFY(s.FJSON().contains("Project_DP-9"));
        QVERIFY(!QFile::exists(fn + ".bad"));
        break;
    case Nesting::SetAside: {
        QCOMPARE(mw.problems.size(), 1);  // told once, though both parts load
        const QString text = mw.problems.first();
        QVERIFY2(text.contains(QStringLiteral("nested deeper than 64 levels: Project_DP-9.")), qPrintable(text));
        QVERIFY2(text.contains(fn + ".bad"), qPrintable(text));
        QCOMPARE(read("settings.json.bad"), bytes);
        QVERIFY(!s.FJSON().contains("Project_DP-9"));
        // The project after the deep one was still read, members included.
        QVERIFY(s.FJSON()["Project_DP-1"]["Kept"] == Json(true));
        break;
    }
    case Nesting::Damaged:
        QCOMPARE(mw.problems.size(), 1);
        QVERIFY2(mw.problems.first().contains(fn + ".bad"), qPrintable(mw.problems.first()));
        QCOMPARE(read("settings.json.bad"), bytes);
        QCOMPARE(mw.applied, 0);
        QVERIFY(s.FJSON().empty());  // the defaults
        break;
    }
    // MainWindow comes before the deep project, so the window still gets Left 3 whenever only that
    // project is set aside.
    if (outcome != Nesting::Damaged)
        QCOMPARE(mw.state.bounds.left(), 3);  // the main window's part loaded
    // Closing saves, carrying the absent monitor's project over when it was loaded, and the
    // next start reads it.
    QVERIFY(s.SaveSettings(fn, mw, {&ed}));
    // A fresh TSettings reading the saved file finds DP-9 only if it was accepted, and then
    // exactly as the original file had it.
    TSettings next;
    FakeMainWindow mw2;
    next.LoadSettings(fn, TSettingsPart::MainWindow, &mw2);
    QVERIFY(mw2.problems.isEmpty());
    QCOMPARE(next.FJSON().contains("Project_DP-9"), outcome == Nesting::Accepted);
    if (outcome == Nesting::Accepted)
        QVERIFY(next.FJSON()["Project_DP-9"] == Json::parse(bytes.toStdString())["Project_DP-9"]);
}

// In these rows only one kind of entry is removed. It is a regular file named settings.json or
// settings.json.bad, plus a dot and six ASCII letters mixing upper and lower case. The removed
// rows differ in content, so the name decides. Other lengths, digits, a non-ASCII letter, one-case
// suffixes, other base names, folders and links all stay.
void TestSettings::saveLeftoversRemovedAtStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");  // file, folder or link (to a file of that content)
    QTest::addColumn<bool>("removed");
    // SettingsText gives the bytes a save writes for a document, so `ours` is a finished save and
    // `cut` is its first half.
    const QByteArray ours = TSettings::SettingsText(Json{{"MainWindow", Json{{"Left", 1}}}});
    const QByteArray cut = ours.left(ours.size() / 2);
    QTest::newRow("whole save") << "settings.json.QwErTy" << ours << "file" << true;
    QTest::newRow("cut short") << "settings.json.abcXYZ" << cut << "file" << true;
    QTest::newRow("empty") << "settings.json.ABCdEF" << QByteArray() << "file" << true;
    QTest::newRow("byte-order mark only") << "settings.json.zzzZzz" << QByteArray("\xEF\xBB\xBF") << "file" << true;
    QTest::newRow("a user's copy of a save") << "settings.json.backup" << ours << "file" << false;
    // All capitals: a one-case suffix is kept, as are the all-lowercase "backup" and "readme".
    QTest::newRow("one case only") << "settings.json.QWERTY" << ours << "file" << false;
    QTest::newRow("copy aside of a damaged file") << "settings.json.bad.KlMnOp" << QByteArray("{\"a\": [") << "file"
                                                  << true;
    QTest::newRow("other text") << "settings.json.readme" << QByteArray("my notes") << "file" << false;
    QTest::newRow("other JSON") << "settings.json.backup" << QByteArray("{\"MainWindow\": {}}") << "file" << false;
    QTest::newRow("five letters") << "settings.json.QwErT" << ours << "file" << false;
    QTest::newRow("seven letters") << "settings.json.QwErTyU" << ours << "file" << false;
    QTest::newRow("a digit") << "settings.json.QwEr7y" << ours << "file" << false;
    QTest::newRow("a non-ASCII letter") << "settings.json.QwErTä" << ours << "file" << false;
    QTest::newRow("other file's leftover") << "other.json.QwErTy" << ours << "file" << false;
    QTest::newRow("letter case of the name") << "Settings.json.QwErTy" << ours << "file" << false;
    QTest::newRow("the damaged file's copy") << "settings.json.bad" << ours << "file" << false;
    QTest::newRow("copy's name, other suffix") << "settings.json.bad.QwErT" << ours << "file" << false;
    // Folders and links with a matching name are kept; for a link neither the link nor its target
    // is removed.
    QTest::newRow("a folder") << "settings.json.QwErTy" << QByteArray() << "folder" << false;
    QTest::newRow("a link") << "settings.json.QwErTy" << ours << "link" << false;
    QTest::newRow("a link for the copy") << "settings.json.bad.QwErTy" << ours << "link" << false;
}

void TestSettings::saveLeftoversRemovedAtStart()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir dir;  // a folder of its own: links and folders outlive init()
    const QString entry = dir.filePath(name);
    const QString target = dir.filePath("target.json");
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(entry));
    } else {
        // For a link the content goes into target.json, and entry becomes a symbolic link to it.
        QFile f(kind == "link" ? target : entry);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(content.size()));
        f.close();
        if (kind == "link")
            QVERIFY(QFile::link(target, entry));
    }
    const QString fn = dir.filePath("settings.json");
    TSettings s;
    FakeMainWindow mw;
    s.LoadSettings(fn, TSettingsPart::Projects, &mw, {});  // only the start's first load cleans up
    QVERIFY(QFileInfo::exists(entry));
    // No settings.json at all: the program was killed during its first save.
    s.LoadSettings(fn, TSettingsPart::MainWindow, &mw);
    // QFileInfo::exists follows links, so a link whose target vanished would read as absent;
    // isSymLink is checked too, so only a link that is really gone passes as removed.
    QCOMPARE(!QFileInfo(entry).exists() && !QFileInfo(entry).isSymLink(), removed);
    QVERIFY(mw.problems.isEmpty());
    if (kind == "link") {
        QFile t(target);
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), content);  // the link's target is never touched
    }
}

namespace {

// Settings whose disk takes only `room` more bytes (-1: no limit).
class FillingDiskSettings : public TSettings {
public:
    // Bytes still allowed; each successful write takes its count off.
    qint64 room = -1;

protected:
    // Hands the base write at most room bytes and counts them off. With room 16384 and a larger
    // save, the writes take 16384 bytes in all, room reaches 0, and the next call fails the way a
    // full disk answers.
    qint64 writeSome(int fd, const char* data, qint64 size) override
    {
        if (room < 0)
            return TSettings::writeSome(fd, data, size);
        if (room == 0) {
            // errno is set because the failed save must carry this error's message, as the test
            // below checks with ENOSPC.
            errno = ENOSPC;
            return -1;
        }
        const qint64 n = TSettings::writeSome(fd, data, std::min(size, room));
        if (n > 0)
            room -= n;
        return n;
    }
};

}  // namespace

// Three ways to run out of room, each with the errno whose message the save must report. The
// override above stands for a full disk, a process file-size limit makes the system write part of
// the file and then give EFBIG, and a real 64 KB tmpfs fills up.
void TestSettings::fullDiskSaveNamesItsReason_data()
{
    QTest::addColumn<QString>("disk");
    QTest::addColumn<int>("error");
    QTest::newRow("disk fills during the save (simulated)") << "simulated" << ENOSPC;
    QTest::newRow("file size limit: the system writes part of it") << "size limit" << EFBIG;
    QTest::newRow("small file system filled") << "tmpfs" << ENOSPC;
}

void TestSettings::fullDiskSaveNamesItsReason()
{
    QFETCH(QString, disk);
    QFETCH(int, error);
    QString folder = m_dir.path();
    const QString mountPoint = path("small");
    bool mounted = false;
    // The guard unmounts the tmpfs however the test leaves, whether through QSKIP, a failed check
    // or the normal end.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute("umount", {mountPoint});
    });
    if (disk == "tmpfs") {
        // Mounting needs root; without it the row is skipped, not failed.
        if (::geteuid() != 0)
            QSKIP("mounting a small file system needs root; the other rows simulate a full disk");
        QVERIFY(QDir().mkpath(mountPoint));
        mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint}) == 0;
        if (!mounted)
            QSKIP("no tmpfs can be mounted here (a container without the right); the other rows simulate a full disk");
        folder = mountPoint;
    }
    const QString fn = folder + "/settings.json";
    {
        QFile old(fn);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write("{\"old\": true}"), qint64(13));
    }
    FakeMainWindow mw;
    FakeEditor ed("DP-1");
    for (int i = 0; i < 3000; ++i)  // some 400 KB of text
        ed.add(QStringLiteral("/pictures/holiday/picture number %1.jpg").arg(i), 0, true);
    FillingDiskSettings s;
    // A project of a monitor not passed to the save sits in the held document, so `before` shows
    // that a failed save does not replace the document.
    s.FJSON()["Project_HDMI-1"] = Json::object();
    const Json before = s.FJSON();

    rlimit oldLimit{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &oldLimit) == 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process; with it ignored, the
    // write fails with EFBIG instead.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    if (disk == "simulated")
        s.room = 16384;
    if (disk == "size limit") {
        rlimit small = oldLimit;
        // A soft limit of 16384 bytes lies far below the roughly 400 KB save, so the system writes
        // part of the file and then refuses.
        small.rlim_cur = 16384;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    const TSaveResult saved = s.SaveSettings(fn, mw, {&ed});
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldSignal);

    QCOMPARE(saved.outcome, TSaveResult::Failed);
    QCOMPARE(saved.error, qt_error_string(error));  // "No space left on device", "File too large"
    QFile old(fn);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("{\"old\": true}"));
    // No partly written file may be left in the folder, under any name.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"settings.json"});
    QVERIFY(s.FJSON() == before);

    // With room again the same save works.
    s.room = -1;
    // On the full tmpfs there is still no room, so the retry runs only for the other rows.
    if (!mounted)
        QVERIFY(s.SaveSettings(fn, mw, {&ed}));
}

void TestSettings::nonRegularFileRefusedWithoutBlocking_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to a FIFO") << "link to fifo";
    QTest::newRow("device (/dev/null)") << "device";
}

// Opening a FIFO for reading waits for a writer. The loads therefore run on a thread, and this
// thread gives them two seconds. If they are still waiting, briefly opening the FIFO for writing
// releases the reader, so join() returns and the test fails instead of hanging.
void TestSettings::nonRegularFileRefusedWithoutBlocking()
{
    QFETCH(QString, kind);
    const QString fn = path("settings.json");
    const QString fifo = path("pipe");
    // The device row needs no FIFO; its settings.json is a link to /dev/null.
    if (kind != "device")
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    if (kind == "fifo")
        QVERIFY(QFile::rename(fifo, fn));
    else
        QVERIFY(QFile::link(kind == "device" ? QStringLiteral("/dev/null") : fifo, fn));

    TSettings s;
    s.FJSON()["Project_A"] = Json::object();
    const Json before = s.FJSON();
    FakeMainWindow mw;
    FakeEditor ed("DP-1");
    // Atomic because the loading thread writes the flag while this thread polls it.
    std::atomic<bool> done{false};
    std::thread start([&] {
        s.LoadSettings(fn, TSettingsPart::MainWindow, &mw);
        s.LoadSettings(fn, TSettingsPart::Projects, &mw, {&ed});
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 2000)
        QTest::qSleep(5);
    const bool blocked = !done;
    if (blocked) {
        // Let a reader waiting on the FIFO go: a writer that comes and goes ends its read.
        const int w = ::open(QFile::encodeName(kind == "fifo" ? fn : fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (w >= 0)
            ::close(w);
    }
    start.join();
    QVERIFY2(!blocked, "the start waited on the settings file");
    // Both parts loaded, yet there is one report, naming the path and the reason. The held
    // document, the window and the editor's list are left alone, and no .bad copy is made.
    QCOMPARE(mw.problems.size(), 1);
    QVERIFY2(mw.problems.first().contains(fn), qPrintable(mw.problems.first()));
    QVERIFY2(mw.problems.first().contains("not a regular file"), qPrintable(mw.problems.first()));
    QVERIFY(s.FJSON() == before);
    QCOMPARE(mw.applied, 0);
    QCOMPARE(ed.cleared, 0);
    QVERIFY(!QFile::exists(fn + ".bad"));
}

// Creates the application object and runs every slot of TestSettings; the moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
