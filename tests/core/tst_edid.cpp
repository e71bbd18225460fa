/*
 * Feeds TEDIDRecord::LoadFromBytes hand-built EDID images and checks the fields it decodes:
 * identity and size from the base block, range-limit rates, text descriptors, the vendor OUI from
 * a CEA-861 extension, and the result of short or malformed input. BaseBlock gives a 128-byte
 * block that decodes as vendor ABC. PutDisplayDescriptor overwrites one 18-byte descriptor slot,
 * and WithCeaBlock appends an extension around a data-block collection. Decode runs the decoder on
 * an exact-size heap copy. A last test decodes every .bin file of a corpus folder and compares the
 * identity fields with what the edid-decode tool prints.
 */
#include "core/monitor_edid.h"
#include "support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

// A plausible base block: header, vendor ABC (0x04 0x43), four empty descriptors.
QByteArray BaseBlock()
{
    // Every byte starts at zero, so any field a test leaves alone reads as zero.
    QByteArray e(128, '\0');
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 8; ++i)
        e[i] = char(header[i]);
    e[8] = 0x04;
    e[9] = 0x43;
    // Bytes 18 and 19 are what baseFields expects to read back as version "1.4".
    e[18] = 1;
    e[19] = 4;
    // Each slot gets a tag outside 0xFC–0xFF, the tags the tests read as text and range limits, so
    // a fresh block has no name.
    for (const int d : {54, 72, 90, 108})
        e[d + 3] = 0x10;  // dummy descriptor
    return e;
}

// Clears the 18-byte slot, puts the tag at offset 3 and copies at most 13 body bytes from offset
// 5; a longer body is cut. The leading bytes stay zero, and descriptorOrderAndKind overwrites them
// to turn a slot into a timing descriptor.
void PutDisplayDescriptor(QByteArray& e, int at, uint8_t tag, const QByteArray& body)
{
    for (int i = 0; i < 18; ++i)
        e[at + i] = 0;
    e[at + 3] = char(tag);
    for (int i = 0; i < body.size() && i < 13; ++i)
        e[at + 5 + i] = body[i];
}

// Base block plus a CEA-861 block whose data-block collection is `blocks`.
QByteArray WithCeaBlock(const QByteArray& blocks, int dtdOffset = -1)
{
    QByteArray e = BaseBlock();
    // Byte 126 announces one extension; vendorOui clears it to show that the extension is then
    // ignored.
    e[126] = 1;
    QByteArray ext(128, '\0');
    ext[0] = 0x02;
    ext[1] = 0x03;
    // Byte 2 of the extension is the offset d where the data blocks end; by default it is 4 +
    // blocks.size(), so the blocks fill bytes 4 to d-1 exactly. Rows may pass their own d, such as
    // 255, beyond the 128 bytes.
    ext[2] = char(dtdOffset >= 0 ? dtdOffset : 4 + blocks.size());
    // Bytes that would pass byte 127 of the extension are dropped, so the result stays 256 bytes
    // long.
    for (int i = 0; i < blocks.size() && 4 + i < 128; ++i)
        ext[4 + i] = blocks[i];
    return e + ext;
}

QByteArray Bytes(std::initializer_list<int> v)
{
    // Each int is cut to one char, so values above 255 lose their high bits.
    QByteArray b;
    for (int x : v)
        b.append(char(x));
    return b;
}

// Decodes from a heap buffer of exactly the data's size, so that AddressSanitizer sees
// every read past its end.
TEDIDRecord Decode(const QByteArray& data)
{
    // fromRawData wraps this buffer without copying, so every read the decoder makes falls inside
    // an allocation of exactly data.size() bytes.
    auto buffer = std::make_unique<char[]>(size_t(std::max<qsizetype>(data.size(), 1)));
    memcpy(buffer.get(), data.constData(), size_t(data.size()));
    TEDIDRecord r;
    r.LoadFromBytes(QByteArray::fromRawData(buffer.get(), data.size()));
    return r;
}

QString CorpusDir()
{
    // EDID_CORPUS_DIR, when set and non-empty, replaces the default edid folder under the test
    // data directory.
    const QByteArray env = qgetenv("EDID_CORPUS_DIR");
    return env.isEmpty() ? testsupport::testDataDir() + QStringLiteral("/edid") : QString::fromLocal8Bit(env);
}

// Strips every character with code 0x20 or below from both ends, control characters as well as
// blanks; for example "\t Mon 1\n" becomes "Mon 1".
QString Trimmed(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

}  // namespace

class TestEdid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void baseFields();
    void rangeLimitFlags_data();
    void rangeLimitFlags();
    void descriptorText_data();
    void descriptorText();
    void descriptorOrderAndKind();
    void vendorOui_data();
    void vendorOui();
    void shortAndHostileInput_data();
    void shortAndHostileInput();
    void corpusAgreesWithEdidDecode();
};

void TestEdid::baseFields()
{
    QByteArray e = BaseBlock();
    // The two bytes are read low first: 0x43 then 0x04 give 0x0443.
    e[10] = 0x43;  // product 0x0443
    e[11] = 0x04;
    // The four bytes 01 02 01 80, low first, give 0x80010201.
    e[12] = 0x01;  // serial 0x80010201
    e[13] = 0x02;
    e[14] = 0x01;
    e[15] = char(0x80);
    e[16] = 12;
    // Byte 17 = 30 decodes to the year 1990 + 30 = 2020, and byte 16 is the week.
    e[17] = 30;
    // Only the low four bits of 0xA5, that is 5, are expected back as VideoInterface.
    e[20] = char(0xA5);
    e[21] = 60;
    e[22] = 34;
    // Gamma byte 120 gives (120 + 100) / 100 = 2.2.
    e[23] = 120;
    // Preferred timing 1920x1080 at byte 54.
    e[54] = 0x02;
    e[55] = 0x3A;
    // Width 0x780 = 1920 comes from byte 56 (0x80) plus the high nibble of byte 58 (0x7); height
    // 0x438 = 1080 comes from byte 59 (0x38) plus the high nibble of byte 61 (0x4).
    e[56] = char(0x80);
    e[58] = 0x70;
    e[59] = 0x38;
    e[61] = 0x40;
    const TEDIDRecord r = Decode(e);
    QCOMPARE(r.ManufacturerCode, QStringLiteral("ABC"));
    QCOMPARE(r.ProductCode, uint16_t(0x0443));
    QCOMPARE(r.SerialNumber, 0x80010201u);
    QCOMPARE(r.Week, uint16_t(12));
    QCOMPARE(r.Year, uint16_t(2020));
    QCOMPARE(r.Version, QStringLiteral("1.4"));
    QCOMPARE(r.VideoInterface, uint8_t(5));
    QCOMPARE(r.Width, uint8_t(60));
    QCOMPARE(r.Height, uint8_t(34));
    // The diagonal of 60 × 34 cm is sqrt(3600 + 1156) ≈ 68.96 cm, or about 27.15 inches.
    QVERIFY(qAbs(r.Diagonal - 27.15) < 0.01);
    QCOMPARE(r.Gamma, 2.2);
    QCOMPARE(r.MaxHRes, uint16_t(1920));
    QCOMPARE(r.MaxVRes, uint16_t(1080));
    // Without an extension block the OUI stays 0.
    QCOMPARE(r.IEEEID, 0u);
}

void TestEdid::rangeLimitFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("minV");
    QTest::addColumn<int>("maxV");
    QTest::addColumn<int>("minH");
    QTest::addColumn<int>("maxH");
    // The base rates 48/75 and 30/83 get 255 added per flag bit: 0x02 raises the vertical maximum,
    // 0x01 together with it the vertical minimum, 0x08 the horizontal maximum, and 0x04 together
    // with it the horizontal minimum.
    QTest::newRow("0x00 no offsets") << 0x00 << 48 << 75 << 30 << 83;
    QTest::newRow("0x0A both maxima") << 0x0A << 48 << 75 + 255 << 30 << 83 + 255;
    QTest::newRow("0x0F all four") << 0x0F << 48 + 255 << 75 + 255 << 30 + 255 << 83 + 255;
    // 0x05 sets each pair's low bit without its high bit, and that combination adds no offset at
    // all.
    QTest::newRow("0x05 reserved values") << 0x05 << 48 << 75 << 30 << 83;
    QTest::newRow("0x02 vertical max only") << 0x02 << 48 << 75 + 255 << 30 << 83;
    QTest::newRow("0x0C horizontal both") << 0x0C << 48 << 75 << 30 + 255 << 83 + 255;
}

void TestEdid::rangeLimitFlags()
{
    QFETCH(int, flags);
    QByteArray e = BaseBlock();
    // The range fields start at offset 4 of the slot, byte 94 for the flags, not at the text
    // offset 5.
    PutDisplayDescriptor(e, 90, 0xFD, {});
    e[94] = char(flags);
    e[95] = 48;
    e[96] = 75;
    e[97] = 30;
    e[98] = 83;
    // Byte 99 = 17 comes back as MaxPixelClock 170, ten times the stored value.
    e[99] = 17;
    const TEDIDRecord r = Decode(e);
    QTEST(int(r.MinVertFieldRate), "minV");
    QTEST(int(r.MaxVertFieldRate), "maxV");
    QTEST(int(r.MinHorzLineRate), "minH");
    QTEST(int(r.MaxHorzLineRate), "maxH");
    QCOMPARE(r.MaxPixelClock, uint16_t(170));
}

void TestEdid::descriptorText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("name");
    // A line feed ends the text, so the padding blanks after it are never read.
    QTest::newRow("line feed and padding") << QByteArray("ABCDEFG\n     ") << QStringLiteral("ABCDEFG");
    // A zero byte ends the text as well, so EFGH is ignored.
    QTest::newRow("zero after four") << QByteArray("ABCD\0EFGH", 9) << QStringLiteral("ABCD");
    QTest::newRow("all thirteen") << QByteArray("0123456789ABC") << QStringLiteral("0123456789ABC");
    // Blanks and control characters are stripped at the front as well as at the back.
    QTest::newRow("leading blanks and controls") << QByteArray("  \t\x01Mon 1 \n") << QStringLiteral("Mon 1");
    // Byte 0xE9 decodes as the Latin-1 é.
    QTest::newRow("latin-1 byte") << QByteArray("Caf\xE9\n") << QString::fromUtf8("Café");
    QTest::newRow("blank only") << QByteArray("\n            ") << QString();
}

void TestEdid::descriptorText()
{
    QFETCH(QByteArray, body);
    QByteArray e = BaseBlock();
    // The same body under the three text tags must come out identically in Name, Text and
    // ProductNumber.
    PutDisplayDescriptor(e, 72, 0xFC, body);
    PutDisplayDescriptor(e, 90, 0xFE, body);
    PutDisplayDescriptor(e, 108, 0xFF, body);
    const TEDIDRecord r = Decode(e);
    QTEST(r.Name, "name");
    QTEST(r.Text, "name");
    QTEST(r.ProductNumber, "name");
}

void TestEdid::descriptorOrderAndKind()
{
    QByteArray e = BaseBlock();
    PutDisplayDescriptor(e, 54, 0xFC, "AtFiftyFour\n");
    PutDisplayDescriptor(e, 72, 0xFC, "First\n");
    PutDisplayDescriptor(e, 108, 0xFC, "Second\n");
    QCOMPARE(Decode(e).Name, QStringLiteral("Second"));  // the later one wins

    e = BaseBlock();
    PutDisplayDescriptor(e, 54, 0xFC, "AtFiftyFour\n");
    QCOMPARE(Decode(e).Name, QString());  // byte 54 is the preferred timing, never text

    // A detailed timing descriptor whose fourth byte happens to be 0xFC-0xFF is no text
    // and no range limits.
    e = BaseBlock();
    PutDisplayDescriptor(e, 72, 0xFC, "Timing\n");
    // Non-zero leading bytes mark the slot as a detailed timing, so its tag byte no longer counts.
    e[72] = 0x02;
    e[73] = 0x3A;
    PutDisplayDescriptor(e, 90, 0xFD, Bytes({0, 50, 60, 30, 80, 15}));
    e[90] = 0x01;
    const TEDIDRecord r = Decode(e);
    QCOMPARE(r.Name, QString());
    QCOMPARE(r.MaxVertFieldRate, uint16_t(0));
    QCOMPARE(r.MaxPixelClock, uint16_t(0));
}

void TestEdid::vendorOui_data()
{
    QTest::addColumn<QByteArray>("edid");
    QTest::addColumn<uint>("oui");
    const QByteArray vsdb = Bytes({0x65, 0x03, 0x0C, 0x00, 0x10, 0x00});  // tag 3, length 5
    const QByteArray audio = Bytes({0x23, 0x09, 0x07, 0x07});             // tag 1, length 3
    const QByteArray hfvsdb = Bytes({0x67, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0x00, 0x00});
    // The OUI is the three bytes after the header, read low first: 03 0C 00 give 0xC03.
    QTest::newRow("first data block") << WithCeaBlock(vsdb) << 0xC03u;
    // The audio block's length 3 makes the walk skip four bytes and land on the vendor block.
    QTest::newRow("after another block") << WithCeaBlock(audio + vsdb) << 0xC03u;
    // With two tag-3 blocks the later one wins: D8 5D C4 give 0xC45DD8.
    QTest::newRow("two blocks: the second") << WithCeaBlock(vsdb + hfvsdb) << 0xC45DD8u;
    QByteArray zeroChecksum = WithCeaBlock(vsdb);
    zeroChecksum[255] = 0;
    // The checksum byte is not verified; a zero there still lets the blocks be read.
    QTest::newRow("byte 255 zero still walked") << zeroChecksum << 0xC03u;
    QByteArray noCount = WithCeaBlock(vsdb);
    noCount[126] = 0;
    QTest::newRow("no extension announced") << noCount << 0u;
    QByteArray otherTag = WithCeaBlock(vsdb);
    otherTag[128] = 0x70;
    QTest::newRow("not a CEA block") << otherTag << 0u;
    // With d = 4 the data-block area is empty, and d = 0 lies before it; neither yields an OUI.
    QTest::newRow("d = 4: no data blocks") << WithCeaBlock(vsdb, 4) << 0u;
    QTest::newRow("d = 0") << WithCeaBlock(vsdb, 0) << 0u;
    QTest::newRow("base block only") << BaseBlock() << 0u;
    QByteArray cut = WithCeaBlock(vsdb);
    cut.truncate(200);
    // An extension shorter than 128 bytes is ignored as a whole, although the vendor block at
    // bytes 132 to 137 lies inside the 200 bytes.
    QTest::newRow("extension cut short") << cut << 0u;
    // Block at 253: its OUI would lie at 254..256, past the window.
    QByteArray edge = WithCeaBlock(QByteArray(121, char(0x20)) + Bytes({0x63, 0x01, 0x02}), 255);
    QTest::newRow("OUI past the window") << edge << 0u;
    // 120 fillers end at 251, so the header sits at 252 and the OUI fills 253 to 255, the last
    // byte of the extension.
    QByteArray atEnd = WithCeaBlock(QByteArray(120, char(0x20)) + Bytes({0x63, 0x01, 0x02, 0x03}), 255);
    QTest::newRow("OUI ends at byte 255") << atEnd << 0x030201u;
    // Header at byte 250 claims 31 bytes: the block runs past the extension's end.
    QByteArray longBlock = WithCeaBlock(QByteArray(118, char(0x20)) + Bytes({0x7F, 0x11, 0x22, 0x33}), 255);
    QTest::newRow("length runs past the block") << longBlock << 0x332211u;
}

void TestEdid::vendorOui()
{
    QFETCH(QByteArray, edid);
    QTEST(uint(Decode(edid).IEEEID), "oui");
}

void TestEdid::shortAndHostileInput_data()
{
    QTest::addColumn<QByteArray>("edid");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("manufacturer");
    QTest::newRow("empty") << QByteArray() << 0 << QString();
    // Bytes past the end count as zero: the year is 1990 + 0, and a zero manufacturer code gives
    // "@@@".
    QTest::newRow("1 byte") << QByteArray(1, '\0') << 1990 << QStringLiteral("@@@");
    QTest::newRow("10 bytes") << BaseBlock().left(10) << 1990 << QStringLiteral("ABC");
    // 127 bytes still cover the identity bytes; only the later fields are missing.
    QTest::newRow("127 bytes") << BaseBlock().left(127) << 1990 << QStringLiteral("ABC");
    // All bits set give the year 1990 + 255 and three '_' (0x5F) letters.
    QTest::newRow("0xFF x 256") << QByteArray(256, char(0xFF)) << 1990 + 255 << QStringLiteral("\x5F\x5F\x5F");
    // Byte 130 = 255 claims data blocks up to the extension's end, and the 0x7F bytes chain tag-3
    // blocks of 31 bytes each across it.
    QByteArray far = WithCeaBlock(QByteArray(124, char(0x7F)), 255);  // tag 3 blocks of 31 to the end
    QTest::newRow("byte 130 = 255") << far << 1990 << QStringLiteral("ABC");
    // Bytes past the first 256 must not change the base fields.
    QTest::newRow("longer than the window") << WithCeaBlock({}) + QByteArray(384, char(0xFF)) << 1990
                                           << QStringLiteral("ABC");
}

void TestEdid::shortAndHostileInput()
{
    QFETCH(QByteArray, edid);
    const TEDIDRecord r = Decode(edid);  // AddressSanitizer checks every read
    QTEST(int(r.Year), "year");
    QTEST(r.ManufacturerCode, "manufacturer");
    if (edid.isEmpty()) {
        QCOMPARE(r.Version, QString());
        QCOMPARE(r.Gamma, 0.0);
    }
    // IEEEID is checked only for input too short to hold a full extension; longer rows only need
    // to decode without reading out of range.
    if (edid.size() < 256)
        QCOMPARE(r.IEEEID, 0u);
}

// Every EDID of the corpus decodes to the identity that Debian's edid-decode reports.
void TestEdid::corpusAgreesWithEdidDecode()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("edid-decode"));
    // A missing tool fails the test instead of skipping it, so the corpus check cannot go unrun
    // unnoticed.
    if (tool.isEmpty())
        QFAIL("edid-decode is not installed (scripts/setup installs it)");
    const QDir dir(CorpusDir());
    // Files are sorted by name, so the mismatch report comes in a fixed order.
    const QStringList files = dir.entryList({QStringLiteral("*.bin")}, QDir::Files, QDir::Name);
    QVERIFY2(!files.isEmpty(), qPrintable(QStringLiteral("no *.bin in ") + dir.path()));

    QStringList mismatches;
    // MultilineOption makes ^ and $ match at each line, and the four-space indent picks the fields
    // of the base block section.
    static const QRegularExpression manufacturerRe(QStringLiteral("^    Manufacturer: (\\S*)$"),
                                                   QRegularExpression::MultilineOption);
    static const QRegularExpression modelRe(QStringLiteral("^    Model: (\\d+)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression serialRe(QStringLiteral("^    Serial Number: (\\d+)"),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression weekRe(QStringLiteral("^    Made in: week (\\d+) of (\\d+)$"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression yearRe(QStringLiteral("^    (Made in|Model year): (\\d+)$"),
                                           QRegularExpression::MultilineOption);
    // The optional extra four spaces also accept a name line indented one level deeper.
    static const QRegularExpression nameRe(QStringLiteral("^    (?:    )?Display Product Name: '(.*)'$"),
                                           QRegularExpression::MultilineOption);
    for (const QString& file : files) {
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        const TEDIDRecord r = Decode(data);

        QProcess p;
        p.start(tool, {dir.filePath(file)});
        // Each file gets 20 seconds; a tool that does not finish in time fails the test.
        QVERIFY(p.waitForFinished(20000));
        QString out = QString::fromLatin1(p.readAllStandardOutput());  // exit code: conformity only
        // Only the base block's identity counts.
        const qsizetype base = out.indexOf(QStringLiteral("Block 0, Base EDID:"));
        QVERIFY2(base >= 0, qPrintable(file));
        // The section ends at the next block or at the checksum line; without either it runs to
        // the end of the output.
        qsizetype end = out.indexOf(QStringLiteral("\nBlock 1,"), base);
        if (end < 0)
            end = out.indexOf(QStringLiteral("\nChecksum:"), base);
        out = out.mid(base, end < 0 ? -1 : end - base);

        // Mismatches are collected instead of failing at once, so one run lists every disagreement
        // across the corpus.
        const auto check = [&](const char* field, const QString& ours, const QString& theirs) {
            if (ours != theirs)
                mismatches << QStringLiteral("%1 %2: ours '%3', edid-decode '%4'")
                                  .arg(file, QLatin1String(field), ours, theirs);
        };
        check("Manufacturer", r.ManufacturerCode, manufacturerRe.match(out).captured(1));
        check("ProductCode", QString::number(r.ProductCode), modelRe.match(out).captured(1));
        const auto serial = serialRe.match(out);
        // When the tool prints no serial line, the serial is expected to be 0.
        check("SerialNumber", QString::number(r.SerialNumber), serial.hasMatch() ? serial.captured(1) : QStringLiteral("0"));
        if (const auto wk = weekRe.match(out); wk.hasMatch()) {
            check("Week", QString::number(r.Week), wk.captured(1));
            check("Year", QString::number(r.Year), wk.captured(2));
        } else {
            // "Made in: YYYY" is week 0, "Model year: YYYY" week 255.
            const auto yr = yearRe.match(out);
            check("Year", QString::number(r.Year), yr.captured(2));
            check("Week", QString::number(r.Week),
                  yr.captured(1) == QLatin1String("Model year") ? QStringLiteral("255") : QStringLiteral("0"));
        }
        // Later name descriptors replace earlier ones.
        QString expectedName;
        // globalMatch walks all name lines, and each match overwrites expectedName, so the last
        // one counts.
        for (auto it = nameRe.globalMatch(out); it.hasNext();)
            expectedName = Trimmed(it.next().captured(1));
        check("Name", r.Name, expectedName);
    }
    // A single failure reports all mismatches, one per line.
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
}

// QTEST_GUILESS_MAIN creates only a QCoreApplication, since decoding needs no GUI.
QTEST_GUILESS_MAIN(TestEdid)
#include "tst_edid.moc"
