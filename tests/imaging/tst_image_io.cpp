// Reading every listed picture format, EXIF orientation, header sizes, scaled decoding,
// the allocation limit, and the cover fit with rotation.
#include "core/common.h"
#include "imaging/image_io.h"
#include "support/image_fixtures.h"
#include "imaging/image_io_scaled.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

using namespace testsupport;

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

QString fixture(const QString& name)
{
    return testsupport::sourceDir() + QStringLiteral("/tests/data/images/") + name;
}

// Each of red, green and blue must be within the tolerance on its own, and alpha is not compared;
// for example (230, 12, 20) passes as red at 40 but fails at 8.
bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString colourText(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// qFatal stops the whole run, not just one row, when a data file cannot be opened, because every
// row that uses the file would fail anyway.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return f.readAll();
}

QByteArray cutBefore(const QByteArray& data, const QByteArray& marker)
{
    // The search starts at offset 2, so a marker in the first two bytes is never matched; the
    // result is all bytes before the first later match.
    const int at = data.indexOf(marker, 2);
    if (at < 0)
        qFatal("marker not found");
    return data.left(at);
}

QByteArray le16(int v)
{
    // Low byte first: 300 gives the bytes 0x2C, 0x01.
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

QByteArray le32(quint32 v)
{
    // Two 16-bit halves, the low half first: 0x00010002 gives 02 00 01 00.
    return le16(int(v & 0xFFFF)) + le16(int(v >> 16));
}

// A GIF of `img` (at most 128 colours) as one picture at (left, top) on a screen of
// `screen` size, every pixel its own LZW code (a clear code before the table grows), rows
// interlaced when asked; pixels of colour `transparent` (when given) are transparent.
QByteArray gifOf(const QImage& img, QSize screen, QPoint at, bool interlaced, std::optional<QRgb> transparent = {})
{
    // Distinct colours in scan order; a colour's position in this list is both its palette index
    // and the code written for each of its pixels.
    QList<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!colours.contains(img.pixel(x, y)))
                colours << img.pixel(x, y);
    // With 7-bit minimum codes, 128 and 129 are taken by the clear and end codes, so pixel codes
    // must stay below 128.
    if (colours.size() > 128)
        qFatal("too many colours for gifOf");
    QByteArray out("GIF89a");
    out += le16(screen.width()) + le16(screen.height());
    out += char(0x80 | 6) + QByteArray(2, '\0');  // global table of 128 entries
    // colours.value(i, 0) gives black for slots past the picture's colours, so the table always
    // has all 128 entries the flag byte declares.
    for (int i = 0; i < 128; ++i) {
        const QRgb c = colours.value(i, 0);
        out += char(qRed(c)) + QByteArray(1, char(qGreen(c))) + char(qBlue(c));
    }
    if (transparent)
        out += QByteArray("\x21\xF9\x04\x01\x00\x00", 6) + char(colours.indexOf(*transparent)) + '\0';
    // The picture's position comes from `at` and its size from img; a screen larger than the
    // picture leaves an area around it that no pixel covers.
    out += char(0x2C) + le16(at.x()) + le16(at.y()) + le16(img.width()) + le16(img.height());
    out += char(interlaced ? 0x40 : 0);
    out += char(7);  // codes of 8 bits: clear 128, end 129
    QByteArray codes;
    // Counts the pixel codes since the last clear. After a clear the decoder's table holds 130
    // entries, and each later code adds one, so a clear every 126 codes keeps the table below 256
    // entries and every code fits in one byte.
    int sinceClear = 0;
    auto code = [&](int c) { codes += char(c); };
    QList<int> rows;
    // The four interlace passes take rows 0, 8, 16…, then 4, 12…, then 2, 6, 10…, then every odd
    // row; for a height of 8 the order is 0, 4, 2, 6, 1, 3, 5, 7.
    if (interlaced) {
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = start; y < img.height(); y += step)
                rows << y;
    } else {
        for (int y = 0; y < img.height(); ++y)
            rows << y;
    }
    // The stream opens with a clear code, so the decoder starts from a fresh table.
    code(128);
    for (const int y : rows)
        for (int x = 0; x < img.width(); ++x) {
            if (sinceClear == 126) {
                code(128);
                sinceClear = 0;
            }
            code(int(colours.indexOf(img.pixel(x, y))));
            ++sinceClear;
        }
    code(129);
    // Image data goes out in sub-blocks of at most 255 bytes, each preceded by its length; 600
    // codes give blocks of 255, 255 and 90.
    for (int i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        out += char(block.size()) + block;
    }
    // A zero-length block ends the image data, and the final byte closes the file.
    out += '\0';
    out += char(0x3B);
    return out;
}

// A BMP of `img` with `bits` per pixel (1, 4 and 8 with a palette of the image's colours,
// 16 as 5-5-5, 24, 32 with an alpha mask), stored top-down when asked; `rle` run-length
// compresses 8 and 4 bits.
QByteArray bmpOf(const QImage& img, int bits, bool topDown, bool rle = false)
{
    // As in gifOf, a colour's position in scan order is its palette index; only the formats of 8
    // bits or fewer use it.
    QList<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!colours.contains(img.pixel(x, y)))
                colours << img.pixel(x, y);
    const int w = img.width(), h = img.height();
    QByteArray data;
    for (int i = 0; i < h; ++i) {
        // i counts rows in file order: a bottom-up file stores the picture's last row first, so
        // for h = 8 file row 0 is picture row 7.
        const int y = topDown ? i : h - 1 - i;
        QByteArray row;
        // Run-length mode writes pairs of count and index, with runs of one colour up to 254
        // pixels. At 4 bits the index fills both nibbles (index 2 gives 0x22), so every pixel in
        // the run has that colour.
        if (rle) {
            for (int x = 0; x < w;) {
                int n = 1;
                while (x + n < w && n < 254 && img.pixel(x + n, y) == img.pixel(x, y))
                    ++n;
                const int idx = int(colours.indexOf(img.pixel(x, y)));
                row += char(n) + QByteArray(1, char(bits == 4 ? (idx << 4 | idx) : idx));
                x += n;
            }
            // Each run-length row ends with a two-byte end-of-line pair and is not padded to 4
            // bytes.
            row += QByteArray("\0\0", 2);
            data += row;
            continue;
        }
        // Palette indices are packed from the most significant bits down: at 4 bits two pixels
        // share a byte and at 1 bit eight do, and each full byte is flushed.
        quint32 acc = 0;
        int accBits = 0;
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y);
            if (bits <= 8) {
                acc = (acc << bits) | quint32(colours.indexOf(c));
                accBits += bits;
                if (accBits == 8) {
                    row += char(acc);
                    acc = 0;
                    accBits = 0;
                }
            } else if (bits == 16) {
                // 5-5-5: each channel keeps its top 5 bits, with red in bits 10–14; pure red gives
                // 31 << 10 = 0x7C00.
                row += le16((qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3);
            } else {
                // Blue, green, red in that order, with alpha after them at 32 bits.
                row += char(qBlue(c)) + QByteArray(1, char(qGreen(c))) + char(qRed(c));
                if (bits == 32)
                    row += char(qAlpha(c));
            }
        }
        if (accBits)
            row += char(acc << (8 - accBits));
        // Each uncompressed row is padded with zeros to a multiple of 4 bytes; 16 pixels at 24
        // bits (48 bytes) need none, 3 pixels (9 bytes) need 3.
        while (row.size() % 4)
            row += '\0';
        data += row;
    }
    if (rle)
        data += QByteArray("\0\1", 2);
    const bool masks = bits == 32;
    // Only 32 bits use the 108-byte header, which carries the channel masks; all other depths use
    // the 40-byte one.
    const int infoSize = masks ? 108 : 40;
    // One 4-byte entry for each of the 2^bits palette slots: 8 bits give 1024 bytes and 24 bits
    // give none.
    const int paletteSize = bits <= 8 ? (1 << bits) * 4 : 0;
    // A top-down file stores the height as negative; quint32(-h) writes its two's-complement
    // bytes.
    QByteArray info = le32(quint32(infoSize)) + le32(quint32(w)) + le32(quint32(topDown ? -h : h)) + le16(1) + le16(bits);
    // The compression field is 1 for 8-bit run-length, 2 for 4-bit run-length, 3 for 32 bits with
    // masks and 0 otherwise, followed by the data size.
    info += le32(rle ? (bits == 8 ? 1 : 2) : masks ? 3 : 0) + le32(quint32(data.size())) + le32(2835) + le32(2835);
    info += le32(bits <= 8 ? quint32(1 << bits) : 0) + le32(0);
    if (masks)
        info += le32(0x00FF0000) + le32(0x0000FF00) + le32(0x000000FF) + le32(0xFF000000) + le32(0x73524742)
                + QByteArray(48, '\0');  // sRGB, no end points or gamma
    QByteArray palette;
    // Palette entries are blue, green, red and a zero byte; slots past the picture's colours are
    // filled with black.
    for (int i = 0; bits <= 8 && i < (1 << bits); ++i) {
        const QRgb c = colours.value(i, 0);
        palette += char(qBlue(c)) + QByteArray(1, char(qGreen(c))) + char(qRed(c)) + '\0';
    }
    // Pixel data starts after the 14-byte file header, the info header and the palette; 24 bits
    // give 14 + 40 = 54.
    const int offset = 14 + infoSize + paletteSize;
    // The file-size field is the data offset plus the pixel data.
    return "BM" + le32(quint32(offset + data.size())) + le32(0) + le32(quint32(offset)) + info + palette + data;
}

// Four quadrants: red, green / blue, yellow.
QImage quadrants(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // The split falls at half the width and height; for 96 x 64, x ≥ 48 is right and y ≥
            // 32 is bottom.
            const bool right = x >= size.width() / 2, bottom = y >= size.height() / 2;
            img.setPixel(x, y, bottom ? (right ? qRgb(255, 255, 0) : kBlue) : (right ? qRgb(0, 255, 0) : kRed));
        }
    return img;
}

// A progressive JPEG whose frame header declares `size`.
QByteArray progressiveJpeg(QSize size)
{
    // A real 64 x 48 progressive JPEG is encoded, and only the size in its frame header is
    // changed, so the header declares `size` while the coded scans still hold 64 x 48.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(halves({64, 48}, kRed, kBlue)))
        qFatal("cannot write a progressive JPEG");
    const int sof = bytes.indexOf("\xFF\xC2");
    if (sof < 0)
        qFatal("no progressive frame header");
    // After the two marker bytes come two length bytes and one precision byte, so the big-endian
    // height sits at offsets 5–6 and the width at 7–8.
    bytes[sof + 5] = char(size.height() >> 8);
    bytes[sof + 6] = char(size.height() & 0xFF);
    bytes[sof + 7] = char(size.width() >> 8);
    bytes[sof + 8] = char(size.width() & 0xFF);
    return bytes;
}

// The extensions of the image mask list, lower case.
QStringList maskExtensions()
{
    QStringList out;
    // mid(2) drops the two characters in front of each extension in a mask; the result is
    // lower-cased, so it can be compared with file suffixes.
    for (const QString& m : QString::fromLatin1(kImageFileMasks).split(u';', Qt::SkipEmptyParts))
        out << m.mid(2).toLower();
    return out;
}

// One pixel position and the colour expected there.
struct Sample {
    QPoint at;
    QRgb colour;
};

struct Row {
    const char* name;
    // The extension is kept exactly as written, including upper case, so case handling is
    // exercised as well.
    QString fileName;  // name of the file under test, its extension decides the format tried first
    QByteArray bytes;
    QSize size;
    QList<Sample> samples;
    // Maximum difference allowed in each channel: 0 for lossless formats and up to 40 for lossy
    // ones.
    int tolerance;
};

// The rows are built again on each call, so a data row only needs to carry an index into this
// list.
QList<Row> readingRows()
{
    const QSize s(16, 8);
    const QImage rb = halves(s, kRed, kBlue);
    const QImage bw = halves(s, kBlack, kWhite);
    const QList<Sample> rbSamples{{{2, 2}, kRed}, {{13, 5}, kBlue}};
    const QList<Sample> bwSamples{{{2, 2}, kBlack}, {{13, 5}, kWhite}};
    // The palette formats here are expected to give red as exactly (252, 0, 0), and tolerance 0
    // checks that value precisely.
    const QList<Sample> gifSamples{{{2, 2}, qRgb(252, 0, 0)}, {{13, 5}, kBlue}};
    // These two data files are 12 pixels wide, so their sample points are placed for that width.
    const QList<Sample> pcx12{{{1, 1}, kRed}, {{10, 6}, kBlue}};
    // Formats Qt can write are encoded at run time; the others come from data files.
    const QByteArray png = encode(rb, "png"), jpg = encode(rb, "jpeg"), tif = encode(rb, "tiff"),
                     bmp = encode(rb, "bmp"), webp = encode(rb, "webp"), wbmp = encode(bw, "wbmp");
    const QByteArray j2k = readAll(fixture("redblue.j2k")), jp2 = readAll(fixture("redblue.jp2"));
    const QByteArray pcx24 = readAll(fixture("redblue24.pcx"));
    return {
        {"png", "pic.png", png, s, rbSamples, 0},
        {"jpeg", "pic.jpeg", jpg, s, rbSamples, 40},
        {"jpg", "pic.jpg", jpg, s, rbSamples, 40},
        {"jpe", "pic.jpe", jpg, s, rbSamples, 40},
        {"jif", "pic.jif", jpg, s, rbSamples, 40},
        {"jfif upper case", "PIC.JFIF", jpg, s, rbSamples, 40},
        {"tif", "pic.tif", tif, s, rbSamples, 0},
        {"tiff", "pic.tiff", tif, s, rbSamples, 0},
        {"gif", "pic.gif", readAll(fixture("redblue.gif")), s, gifSamples, 0},
        {"pcx 24 bits", "pic.pcx", pcx24, s, rbSamples, 0},
        {"pcx 8 bits", "pic.pcx", readAll(fixture("redblue8.pcx")), s, gifSamples, 0},
        {"pcx 4 bits in 4 planes", "pic.pcx", readAll(fixture("redblue4planes.pcx")), {12, 8}, pcx12, 0},
        {"pcx 4 bits packed", "pic.pcx", readAll(fixture("redblue4bit.pcx")), {12, 8}, pcx12, 0},
        {"pcx 1 bit", "pic.pcx", readAll(fixture("blackwhite1.pcx")), s, bwSamples, 0},
        {"bmp", "pic.bmp", bmp, s, rbSamples, 0},
        {"dib", "pic.dib", bmp, s, rbSamples, 0},
        {"rle", "pic.rle", readAll(fixture("redblue_rle8.bmp")), s, rbSamples, 0},
        {"wbmp", "pic.wbmp", wbmp, s, bwSamples, 0},
        {"jp2", "pic.jp2", jp2, s, rbSamples, 8},
        {"j2k", "pic.j2k", j2k, s, rbSamples, 8},
        {"jpc", "pic.jpc", j2k, s, rbSamples, 8},
        {"j2c", "pic.j2c", j2k, s, rbSamples, 8},
        {"webp", "pic.webp", webp, s, rbSamples, 40},
        // The content decides when the extension names another format or none.
        {"png behind .jpg", "pic.jpg", png, s, rbSamples, 0},
        {"jpeg 2000 behind .tif", "pic.tif", jp2, s, rbSamples, 8},
        {"pcx behind .png", "pic.png", pcx24, s, rbSamples, 0},
        {"jpeg without extension", "pic", jpg, s, rbSamples, 40},
    };
}

}  // namespace

class TestImageIo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyListedExtensionIsCovered();
    void readsEveryFormat_data();
    void readsEveryFormat();
    void exifOrientationUpright_data();
    void exifOrientationUpright();
    void headerSizeWithoutDecoding_data();
    void headerSizeWithoutDecoding();
    void decompressionBombRefused_data();
    void decompressionBombRefused();
    void scaledDecodingNeverHoldsTheFullPicture_data();
    void scaledDecodingNeverHoldsTheFullPicture();
    void reducedWhileDecodedAsTheFullPictureLooks_data();
    void reducedWhileDecodedAsTheFullPictureLooks();
    void gifScreenTransparencyAndInterlace();
    void reducingReadersSurviveDamagedFiles_data();
    void reducingReadersSurviveDamagedFiles();
    void ownReadersSurviveDamagedFiles_data();
    void ownReadersSurviveDamagedFiles();
    void unreadableFilesGiveNullAndReason_data();
    void unreadableFilesGiveNullAndReason();
    void coverCropRect_data();
    void coverCropRect();
    void rotationSign_data();
    void rotationSign();
    void loadToCoverCentresAndCrops_data();
    void loadToCoverCentresAndCrops();

private:
    // Opens with Truncate, so a row that reuses a file name replaces the earlier file completely.
    QString write(const QString& name, const QByteArray& bytes);
    // Every file the tests write goes here and is removed together with the test object.
    QTemporaryDir m_dir;
};

void TestImageIo::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestImageIo::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestImageIo::everyListedExtensionIsCovered()
{
    QSet<QString> covered;
    for (const Row& r : readingRows())
        covered.insert(QFileInfo(r.fileName).suffix().toLower());
    const QStringList listed = maskExtensions();
    // The count is fixed at 19, so adding an extension to the mask list fails here until a reading
    // row covers it.
    QCOMPARE(listed.size(), 19);
    for (const QString& ext : listed)
        QVERIFY2(covered.contains(ext), qPrintable(ext));
}

void TestImageIo::readsEveryFormat_data()
{
    QTest::addColumn<int>("row");
    const QList<Row> rows = readingRows();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows[i].name) << i;
}

void TestImageIo::readsEveryFormat()
{
    QFETCH(int, row);
    const Row r = readingRows().at(row);
    const QString path = write(r.fileName, r.bytes);

    // The size has to come from the header alone and match the decoded size checked below.
    QCOMPARE(ReadImageSize(path), r.size);
    QString error;
    // An empty target size asks for the picture at full size.
    const QImage img = ReadImage(path, {}, Qt::KeepAspectRatio, &error);
    QVERIFY2(!img.isNull(), qPrintable(error));
    QCOMPARE(img.size(), r.size);
    for (const Sample& s : r.samples)
        QVERIFY2(near(img.pixel(s.at), s.colour, r.tolerance),
                 qPrintable(colourText(img.pixel(s.at)) + " at " + QString::number(s.at.x())));

    // Scaled decoding: half the size, the halves keep their colours.
    const QSize half = r.size / 2;
    // Half size: 16 x 8 asks for 8 x 4, and 12 x 8 for 6 x 4. The edge pixels at mid-height must
    // keep each half's colour, with 16 more tolerance for blending during scaling.
    const QImage small = ReadImage(path, half, Qt::KeepAspectRatio);
    QCOMPARE(small.size(), half);
    // The first sample lies in the left half and the last in the right half of every row.
    const QRgb left = r.samples.first().colour, right = r.samples.last().colour;
    QVERIFY2(near(small.pixel(0, half.height() / 2), left, r.tolerance + 16),
             qPrintable(colourText(small.pixel(0, half.height() / 2))));
    QVERIFY2(near(small.pixel(half.width() - 1, half.height() / 2), right, r.tolerance + 16),
             qPrintable(colourText(small.pixel(half.width() - 1, half.height() / 2))));
}

void TestImageIo::exifOrientationUpright_data()
{
    // Orientation 6 turns the stored 32 x 16 picture clockwise, putting red on top and giving 16 x
    // 32; orientation 8 turns it the other way, putting red at the bottom.
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<QPoint>("redAt");
    QTest::addColumn<QPoint>("blueAt");
    // The stored picture is 32x16, red on the left and blue on the right.
    QTest::newRow("1 as stored") << 1 << QSize(32, 16) << QPoint(3, 8) << QPoint(28, 8);
    QTest::newRow("3 half turn") << 3 << QSize(32, 16) << QPoint(28, 8) << QPoint(3, 8);
    QTest::newRow("6 turned clockwise") << 6 << QSize(16, 32) << QPoint(8, 3) << QPoint(8, 28);
    QTest::newRow("8 turned anticlockwise") << 8 << QSize(16, 32) << QPoint(8, 28) << QPoint(8, 3);
}

void TestImageIo::exifOrientationUpright()
{
    QFETCH(int, orientation);
    QFETCH(QSize, upright);
    QFETCH(QPoint, redAt);
    QFETCH(QPoint, blueAt);
    const QString path =
        write(QStringLiteral("exif%1.jpg").arg(orientation), jpegWithOrientation(halves({32, 16}, kRed, kBlue), orientation));
    // The header size is already given upright, with width and height swapped for orientations 6
    // and 8.
    QCOMPARE(ReadImageSize(path), upright);
    const QImage img = ReadImage(path);
    QCOMPARE(img.size(), upright);
    QVERIFY2(near(img.pixel(redAt), kRed, 40), qPrintable(colourText(img.pixel(redAt))));
    QVERIFY2(near(img.pixel(blueAt), kBlue, 40), qPrintable(colourText(img.pixel(blueAt))));
    // Scaled decoding takes the box in upright terms.
    QCOMPARE(ReadImage(path, upright / 2).size(), upright / 2);
}

void TestImageIo::headerSizeWithoutDecoding_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    // Each file holds a header and no picture that could be decoded (data missing, or a
    // declared size far beyond the allocation limit): the size can only come from the header.
    const QImage pic = halves({40, 24}, kRed, kBlue);
    // For each row, the test below checks that the header size is reported, that decoding fails
    // and that both finish quickly.
    QTest::newRow("png without data") << "h.png" << pngHeaderOnly({40, 24}) << QSize(40, 24);
    QTest::newRow("jpeg declaring 50000x40000") << "h.jpg" << withJpegSize(encode(pic, "jpeg"), {50000, 40000})
                                                << QSize(50000, 40000);
    QTest::newRow("jpeg turned by exif") << "h.jpeg"
                                         << withJpegSize(jpegWithOrientation(pic, 6), {50000, 40000})
                                         << QSize(40000, 50000);
    // Everything before the first occurrence of the marker is kept, and then the marker and two
    // more bytes are appended, so the header parses but no tile data follows.
    QTest::newRow("jpeg 2000 without tile data")
        << "h.j2k" << cutBefore(readAll(fixture("redblue.j2k")), "\xFF\x90") + QByteArray("\xFF\x90\x00\x0A", 4)
        << QSize(16, 8);
    // The first 128 bytes make up the header; the pixel data and palette are gone.
    QTest::newRow("pcx header") << "h.pcx" << readAll(fixture("redblue24.pcx")).left(128) << QSize(16, 8);
    // A BMP stored top-down gives a negative height; its size is the positive one. (The
    // header of a 16 x 8 picture, changed to declare 50000 x 40000.)
    QByteArray topDown = bmpOf(halves({16, 8}, kRed, kBlue), 24, true);
    // Bytes 18–25 are the width and height in the info header, after the 14-byte file header and
    // the 4-byte header-size field; the height stays negative, so the file still reads as
    // top-down.
    topDown.replace(18, 8, le32(50000) + le32(quint32(-40000)));
    QTest::newRow("bmp stored top-down, 50000x40000") << "h.bmp" << topDown << QSize(50000, 40000);
    QTest::newRow("progressive jpeg declaring 40000x30000") << "hp.jpg" << progressiveJpeg({40000, 30000})
                                                            << QSize(40000, 30000);
    // Headers that the program cannot hold are refused (an invalid size): a one-tile
    // codestream wider than int (with the tile data of a 16 x 8 picture), and a PCX of 1 bit
    // in 7 planes, whose 128 colours the header palette of 16 cannot give.
    QByteArray wide = readAll(fixture("redblue.j2k"));
    // 0x90000000 is 2,415,919,104, more than the largest int (2,147,483,647), so the size is
    // refused and an empty QSize is expected.
    wide.replace(8, 4, be32(0x90000000u));   // Xsiz
    wide.replace(24, 4, be32(0x90000000u));  // XTsiz
    QTest::newRow("jpeg 2000 wider than int") << "wide.j2k" << wide << QSize();
    // A hand-made header: 1 bit per pixel in 7 planes gives 2^7 = 128 colours, more than the
    // 16-entry header palette holds.
    QByteArray pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[3] = 1;   // bits per pixel
    pcx[8] = 7;   // xmax: 8 pixels wide, 1 row
    pcx[65] = 7;  // planes
    pcx[66] = 1;  // bytes per line and plane
    // One row of data: 7 planes of 1 byte each.
    pcx += QByteArray(7, '\x55');
    QTest::newRow("pcx of 128 colours") << "seven.pcx" << pcx << QSize();
}

void TestImageIo::headerSizeWithoutDecoding()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const QString path = write(fileName, bytes);
    QElapsedTimer t;
    t.start();
    // The 2-second limit below is only met if neither call allocates or decodes a picture of the
    // declared size.
    QCOMPARE(ReadImageSize(path), size);
    QVERIFY(ReadImage(path).isNull());
    QVERIFY(t.elapsed() < 2000);
}

void TestImageIo::decompressionBombRefused_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    // For each row, the test below checks the header size, refuses full, scaled and cover reading,
    // and gives an error containing "too large".
    QTest::newRow("png") << "bomb.png" << pngHeaderOnly({60000, 60000}) << QSize(60000, 60000);
    // One tile of 2^31 - 2 squared (with the tile data of a 16 x 8 picture): even its
    // reduced decoding is far too large.
    QByteArray j2k = readAll(fixture("redblue.j2k"));
    // 0x7FFFFFFE is 2,147,483,646, the size used for both width and height and for the single
    // tile.
    const QByteArray side = be32(0x7FFFFFFEu);
    j2k.replace(8, 8, side + side);   // Xsiz, Ysiz
    j2k.replace(24, 8, side + side);  // XTsiz, YTsiz
    QTest::newRow("jpeg 2000") << "bomb.j2k" << j2k << QSize(0x7FFFFFFE, 0x7FFFFFFE);
    // A few bytes of run-length data in a top-down BMP that declares 60000 x 60000.
    QByteArray rle = bmpOf(halves({16, 8}, kRed, kBlue), 8, false, true);
    // The size is patched at the same offsets as in headerSizeWithoutDecoding_data, keeping the
    // height negative, while the data still holds only the runs of the 16 x 8 picture.
    rle.replace(18, 8, le32(60000) + le32(quint32(-60000)));
    QTest::newRow("bmp stored top-down") << "bomb.bmp" << rle << QSize(60000, 60000);
    // Reduced decoding does not help a progressive JPEG: its decoder holds the coefficients
    // of the whole picture (here some 3.6 GB).
    QTest::newRow("progressive jpeg") << "bomb.jpg" << progressiveJpeg({40000, 30000}) << QSize(40000, 30000);
}

void TestImageIo::decompressionBombRefused()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const QString path = write(fileName, bytes);
    QCOMPARE(ReadImageSize(path), size);
    QElapsedTimer t;
    t.start();
    QString error;
    QVERIFY(ReadImage(path, {}, Qt::KeepAspectRatio, &error).isNull());
    // The reason must name the size, not a generic decoding failure.
    QVERIFY2(error.contains(QStringLiteral("too large")), qPrintable(error));
    // Scaled reading is refused too: a format that decodes in full first, and one whose
    // reduced picture is still far too large.
    QVERIFY(ReadImage(path, {1920, 1080}, Qt::KeepAspectRatioByExpanding).isNull());
    // Cover loading with a rotation of 0 is refused as well, and the timer covers all three reads.
    QVERIFY(LoadImageToCover(path, {1920, 1080}, 0).isNull());
    QVERIFY(t.elapsed() < 2000);
}

void TestImageIo::scaledDecodingNeverHoldsTheFullPicture_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limitMB");
    QTest::addColumn<QSize>("box");
    // Each picture decoded in full needs more than the limit; reduced it fits well inside.
    QTest::newRow("jpeg, DCT scaling") << "big.jpg" << encode(halves({2048, 2048}, kRed, kBlue), "jpeg") << 8
                                       << QSize(512, 512);
    QTest::newRow("jpeg 2000, reduce levels") << "big.j2k" << readAll(fixture("redblue512.j2k")) << 1
                                              << QSize(128, 128);
    const QImage big = halves({2048, 2048}, kRed, kBlue);
    QTest::newRow("gif, reduced while decoded") << "big.gif" << gifOf(big, big.size(), {}, false) << 8
                                                << QSize(512, 512);
    QTest::newRow("gif interlaced") << "bigi.gif" << gifOf(big, big.size(), {}, true) << 8 << QSize(512, 512);
    // The BMP rows cover both row orders and the run-length path of the reduced reader.
    QTest::newRow("bmp 24 bits") << "big.bmp" << bmpOf(big, 24, false) << 8 << QSize(512, 512);
    QTest::newRow("bmp run-length, top-down") << "bigrle.bmp" << bmpOf(big, 8, true, true) << 8
                                              << QSize(512, 512);
}

void TestImageIo::reducedWhileDecodedAsTheFullPictureLooks_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    // 96 x 64 reduced to 24 x 16 is a factor of 4 in each direction.
    const QImage q = quadrants({96, 64});
    QTest::newRow("gif") << "q.gif" << gifOf(q, q.size(), {}, false);
    QTest::newRow("gif interlaced") << "qi.gif" << gifOf(q, q.size(), {}, true);
    for (const int bits : {1, 4, 8, 16, 24, 32})
        for (const bool topDown : {false, true}) {
            if (bits == 1 && !topDown)
                continue;  // two colours only: below
            // The quadrants have four colours, more than a 1-bit palette holds, so 1 bit uses
            // black and white halves; their quadrant middles are black on the left and white on
            // the right.
            const QImage pic = bits == 1 ? halves({96, 64}, kBlack, kWhite) : q;
            QTest::newRow(qPrintable(QStringLiteral("bmp %1 bits%2").arg(bits).arg(topDown ? ", top-down" : "")))
                << "q.bmp" << bmpOf(pic, bits, topDown);
        }
    QTest::newRow("bmp run-length 8 bits") << "q8.bmp" << bmpOf(q, 8, false, true);
    QTest::newRow("bmp run-length 4 bits") << "q4.bmp" << bmpOf(q, 4, false, true);
}

void TestImageIo::reducedWhileDecodedAsTheFullPictureLooks()
{
    // Qt's reader decodes the whole picture; the reduced read must look the same at the
    // middle of each quadrant, with the size asked for.
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    const QString path = write(fileName, bytes);
    const QImage full = ReadImage(path);
    QVERIFY(!full.isNull());
    QCOMPARE(full.size(), QSize(96, 64));
    QCOMPARE(ReadImageSize(path), QSize(96, 64));
    const QImage reduced = ReadImage(path, {24, 16});
    QCOMPARE(reduced.size(), QSize(24, 16));
    for (const QPoint& p : {QPoint(6, 4), QPoint(18, 4), QPoint(6, 12), QPoint(18, 12)}) {
        // Each point is the middle of a quadrant in the reduced picture, and times 4 it lands in
        // the same quadrant of the full one; for example (18, 12) becomes (72, 48) in the
        // bottom-right quadrant.
        const QRgb want = full.pixel(p * 4), got = reduced.pixel(p);
        QVERIFY2(near(got, want, 12), qPrintable(colourText(got) + " for " + colourText(want)));
        // The reduced picture must be fully opaque wherever the full one has a pixel.
        QCOMPARE(qAlpha(got), 255);
    }
}

void TestImageIo::gifScreenTransparencyAndInterlace()
{
    // A 40 x 20 picture (left red, right blue, the blue transparent) at (40, 20) on an 80 x 40
    // screen: reduced to 20 x 10, the picture's quarter holds red and nothing, the rest of
    // the screen nothing.
    const QImage pic = halves({40, 20}, kRed, kBlue);
    for (const bool interlaced : {false, true}) {
        const QString path = write(QStringLiteral("screen%1.gif").arg(interlaced),
                                   gifOf(pic, {80, 40}, {40, 20}, interlaced, kBlue));
        // The size reported is the logical screen, not the 40 x 20 picture placed on it.
        QCOMPARE(ReadImageSize(path), QSize(80, 40));
        // Reducing by 4 puts the picture at x 10–19 and y 5–9: x 10–14 is red and x 15–19 is the
        // transparent blue.
        const QImage img = ReadImage(path, {20, 10});
        QCOMPARE(img.size(), QSize(20, 10));
        QCOMPARE(qAlpha(img.pixel(2, 2)), 0);  // outside the picture
        QCOMPARE(qAlpha(img.pixel(17, 2)), 0);
        QCOMPARE(qAlpha(img.pixel(17, 7)), 0);  // transparent blue
        QVERIFY2(near(img.pixel(12, 7), kRed, 2), qPrintable(colourText(img.pixel(12, 7))));
        QCOMPARE(qAlpha(img.pixel(12, 7)), 255);
    }
}

void TestImageIo::scaledDecodingNeverHoldsTheFullPicture()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(int, limitMB);
    QFETCH(QSize, box);
    const QString path = write(fileName, bytes);
    InitImageReading();
    // The lowered limit applies to both reads and is put back before any check, so a failing check
    // below never leaves later tests with the low limit.
    QImageReader::setAllocationLimit(limitMB);
    const QImage full = ReadImage(path);
    const QImage reduced = ReadImage(path, box);
    QImageReader::setAllocationLimit(kImageAllocationLimitMB);
    // The full read must exceed the limit, while the reduced one must fit.
    QVERIFY(full.isNull());
    QCOMPARE(reduced.size(), box);
    // The points sit 4 pixels in from each side at mid-height, well inside the red and blue
    // halves.
    QVERIFY(near(reduced.pixel(4, box.height() / 2), kRed, 40));
    QVERIFY(near(reduced.pixel(box.width() - 5, box.height() / 2), kBlue, 40));
}

void TestImageIo::ownReadersSurviveDamagedFiles_data()
{
    QTest::addColumn<QString>("fixtureName");
    // The format is passed to QImageReader explicitly, so the program's own PCX and JPEG 2000
    // readers are tried even on damaged headers.
    QTest::addColumn<QByteArray>("format");
    for (const char* name : {"redblue24.pcx", "redblue8.pcx", "redblue4planes.pcx", "redblue4bit.pcx",
                             "blackwhite1.pcx"})
        QTest::newRow(name) << QString::fromLatin1(name) << QByteArray("pcx");
    QTest::newRow("redblue.jp2") << "redblue.jp2" << QByteArray("jp2");
    QTest::newRow("redblue.j2k") << "redblue.j2k" << QByteArray("j2k");
}

void TestImageIo::ownReadersSurviveDamagedFiles()
{
    // Every cut-off length, and every byte set to 0x00 and to 0xFF: a read either fails or
    // gives the picture its header announces (the sanitizer build watches the memory).
    QFETCH(QString, fixtureName);
    QFETCH(QByteArray, format);
    InitImageReading();
    const QByteArray good = readAll(fixture(fixtureName));
    // For a file of n bytes there are n prefixes (lengths 0 to n − 1) plus 2n single-byte changes;
    // 500 bytes give 1500 reads.
    QList<QByteArray> damaged;
    for (int len = 0; len < good.size(); ++len)
        damaged << good.left(len);
    for (int i = 0; i < good.size(); ++i)
        for (const char v : {'\x00', '\xFF'}) {
            QByteArray d = good;
            d[i] = v;
            damaged << d;
        }
    int decoded = 0;
    for (const QByteArray& bytes : damaged) {
        QBuffer buf;
        buf.setData(bytes);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf, format);
        const QSize announced = reader.size();
        // size() may already have read from the buffer, so it is rewound and read() starts at the
        // first byte.
        buf.seek(0);
        const QImage img = reader.read();
        if (!img.isNull()) {
            ++decoded;
            // Any picture that does decode must have exactly the size its header gave.
            QCOMPARE(img.size(), announced);
        }
    }
    QVERIFY(decoded > 0);  // harmless changes (palette, padding) still decode
}

void TestImageIo::reducingReadersSurviveDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("gif");
    const QImage q = quadrants({16, 8});
    // The first row places the 16 x 8 picture at (2, 1) on a 20 x 10 screen, with blue
    // transparent, so damaged files also pass through the offset and transparency paths.
    QTest::newRow("gif") << gifOf(q, {20, 10}, {2, 1}, false, kBlue) << true;
    QTest::newRow("gif interlaced") << gifOf(q, q.size(), {}, true) << true;
    QTest::newRow("gif fixture") << readAll(fixture("redblue.gif")) << true;
    QTest::newRow("bmp run-length 8") << readAll(fixture("redblue_rle8.bmp")) << false;
    QTest::newRow("bmp run-length 4") << bmpOf(q, 4, false, true) << false;
    QTest::newRow("bmp 4 bits top-down") << bmpOf(q, 4, true) << false;
    QTest::newRow("bmp 32 bits with alpha") << bmpOf(q, 32, false) << false;
}

void TestImageIo::reducingReadersSurviveDamagedFiles()
{
    // Every cut-off length, and every byte set to 0x00 and to 0xFF: a read either fails or
    // gives the size asked for (the sanitizer build watches the memory).
    QFETCH(QByteArray, bytes);
    QFETCH(bool, gif);
    QList<QByteArray> damaged;
    for (int len = 0; len < bytes.size(); ++len)
        damaged << bytes.left(len);
    for (int i = 0; i < bytes.size(); ++i)
        for (const char v : {'\x00', '\xFF'}) {
            QByteArray d = bytes;
            d[i] = v;
            damaged << d;
        }
    int decoded = 0;
    for (const QByteArray& d : damaged) {
        QBuffer buf;
        buf.setData(d);
        buf.open(QIODevice::ReadOnly);
        // For a GIF, the screen width and height are read straight from bytes 6–9 as little-endian
        // values, or 0 when the data is shorter than 10 bytes; for a BMP they come from
        // ReadBmpInfo.
        const QSize announced = gif ? QSize(d.size() >= 10 ? quint8(d[6]) | quint8(d[7]) << 8 : 0,
                                           d.size() >= 10 ? quint8(d[8]) | quint8(d[9]) << 8 : 0)
                                    : ImageScaled::ReadBmpInfo(&buf).size;
        buf.seek(0);
        if (announced.isEmpty() || announced.width() > 4096 || announced.height() > 4096)
            continue;  // sized by the header checks before these readers run
        // Half the announced size, but at least 1 x 1: 20 x 10 asks for 10 x 5, and 1 x 1 becomes
        // 0 x 0 and is raised to 1 x 1.
        const QSize target = (announced / 2).expandedTo({1, 1});
        QString error;
        const QImage img = gif ? ImageScaled::ReadGif(&buf, target, &error) : ImageScaled::ReadBmp(&buf, target, &error);
        if (!img.isNull()) {
            ++decoded;
            QCOMPARE(img.size(), target);
        } else {
            // A refused file must come with a reason, never a silent null.
            QVERIFY(!error.isEmpty());
        }
    }
    // At least one variant, such as a change in the palette or in padding, must still decode,
    // which shows the loop reached the decoders.
    QVERIFY(decoded > 0);
}

void TestImageIo::unreadableFilesGiveNullAndReason_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray jpg = encode(halves({64, 48}, kRed, kBlue), "jpeg");
    QTest::newRow("empty") << "e.png" << QByteArray();
    QTest::newRow("text behind .jpg") << "t.jpg" << QByteArray("not a picture at all, only some text\n");
    QTest::newRow("truncated jpeg 2000") << "t.jp2" << readAll(fixture("redblue.jp2")).left(100);
    QTest::newRow("pcx without data") << "t.pcx" << readAll(fixture("redblue8.pcx")).left(140);
    // The header is kept and 200 bytes of 0x01 follow the cut, in place of the scan data.
    QTest::newRow("jpeg header and garbage") << "g.jpg" << cutBefore(jpg, "\xFF\xDA") + QByteArray(200, '\x01');
}

void TestImageIo::unreadableFilesGiveNullAndReason()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    const QString path = write(fileName, bytes);
    QString error;
    const QImage img = ReadImage(path, {}, Qt::KeepAspectRatio, &error);
    QVERIFY(img.isNull());
    QVERIFY(!error.isEmpty());
    // Cover loading with a rotation fails on the same files and gives a null image as well.
    QVERIFY(LoadImageToCover(path, {100, 100}, -90).isNull());
}

void TestImageIo::coverCropRect_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QRect>("crop");
    // The crop is in picture coordinates, has the area's shape and is centred; a picture without
    // pixels gives an empty QRect.
    QTest::newRow("wider: cut left and right") << QSize(2000, 1000) << QSize(1000, 1000) << QRect(500, 0, 1000, 1000);
    QTest::newRow("taller: cut top and bottom") << QSize(1000, 2000) << QSize(1000, 1000) << QRect(0, 500, 1000, 1000);
    QTest::newRow("same shape") << QSize(3840, 2160) << QSize(1920, 1080) << QRect(0, 0, 3840, 2160);
    // 4000 × 1080 / 1920 = 2250 rows are kept, starting at (3000 − 2250) / 2 = 375.
    QTest::newRow("4:3 on 16:9") << QSize(4000, 3000) << QSize(1920, 1080) << QRect(0, 375, 4000, 2250);
    QTest::newRow("small picture enlarged") << QSize(100, 100) << QSize(1280, 1024) << QRect(0, 10, 100, 80);
    // 1080 × 1080 / 1920 = 607.5, rounded to 608, so the crop starts at (1920 − 608) / 2 = 656.
    QTest::newRow("portrait on landscape") << QSize(1080, 1920) << QSize(1920, 1080) << QRect(0, 656, 1080, 608);
    QTest::newRow("empty picture") << QSize(0, 10) << QSize(10, 10) << QRect();
}

void TestImageIo::coverCropRect()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(QRect, crop);
    QCOMPARE(CoverCropRect(picture, area), crop);
}

void TestImageIo::rotationSign_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("leftPixelAt");
    // A 2x1 picture: its left pixel red, its right pixel blue.
    QTest::newRow("0") << 0 << QSize(2, 1) << QPoint(0, 0);
    // Negative angles turn clockwise and positive ones anticlockwise, so −90 puts the left pixel
    // on top and 90 puts it at the bottom.
    QTest::newRow("-90 clockwise: left on top") << -90 << QSize(1, 2) << QPoint(0, 0);
    // A half turn moves the left (red) pixel to the right end, (1, 0).
    QTest::newRow("-180") << -180 << QSize(2, 1) << QPoint(1, 0);
    QTest::newRow("-270: left at the bottom") << -270 << QSize(1, 2) << QPoint(0, 1);
    QTest::newRow("90: left at the bottom") << 90 << QSize(1, 2) << QPoint(0, 1);
}

void TestImageIo::rotationSign()
{
    QFETCH(int, angle);
    QFETCH(QSize, size);
    QFETCH(QPoint, leftPixelAt);
    const QImage turned = RotateImage(halves({2, 1}, kRed, kBlue), angle);
    QCOMPARE(turned.size(), size);
    QCOMPARE(turned.pixel(leftPixelAt), kRed);
}

void TestImageIo::loadToCoverCentresAndCrops_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QRgb>("top");
    QTest::addColumn<QRgb>("bottom");
    QTest::addColumn<QRgb>("left");
    QTest::addColumn<QRgb>("right");
    // Pictures in thirds: green | red | blue from left to right.
    const QRgb g = qRgb(0, 255, 0);
    QTest::newRow("wide picture keeps its middle") << QSize(300, 100) << 0 << QSize(100, 100) << kRed << kRed
                                                   << kRed << kRed;
    // Turned −90, the 300 x 100 picture becomes 100 x 300 with its left third (green) on top and
    // blue at the bottom; the area has the same shape, so nothing is cut and the sides at
    // mid-height are red.
    QTest::newRow("turned by -90: green on top") << QSize(300, 100) << -90 << QSize(100, 300) << g << kBlue
                                                 << kRed << kRed;
    // The turned 100 x 300 picture cropped to the 3:1 area keeps a band 100 x 33 from its middle,
    // which lies inside the red third.
    QTest::newRow("turned by -90 on a wide area: middle") << QSize(300, 100) << -90 << QSize(300, 100) << kRed
                                                          << kRed << kRed << kRed;
    // A half turn puts blue on the left and green on the right; the area is 40 times the picture,
    // so nothing is cut.
    QTest::newRow("enlarged, turned half") << QSize(30, 10) << -180 << QSize(1200, 400) << kRed << kRed << kBlue
                                           << g;
    // The same 3:1 shape reduced by a factor of 5 keeps all three thirds.
    QTest::newRow("reduced") << QSize(3000, 1000) << 0 << QSize(600, 200) << kRed << kRed << g << kBlue;
}

void TestImageIo::loadToCoverCentresAndCrops()
{
    QFETCH(QSize, picture);
    QFETCH(int, angle);
    QFETCH(QSize, area);
    QFETCH(QRgb, top);
    QFETCH(QRgb, bottom);
    QFETCH(QRgb, left);
    QFETCH(QRgb, right);
    QImage pic(picture, QImage::Format_RGB32);
    for (int x = 0; x < picture.width(); ++x) {
        // x × 3 / width picks the third: for width 300, x 0–99 gives 0, 100–199 gives 1 and
        // 200–299 gives 2.
        const int third = x * 3 / picture.width();
        const QRgb c = third == 0 ? qRgb(0, 255, 0) : third == 1 ? kRed : kBlue;
        for (int y = 0; y < picture.height(); ++y)
            pic.setPixel(x, y, c);
    }
    const QString path = write(QStringLiteral("thirds.png"), encode(pic, "png"));
    const QImage out = LoadImageToCover(path, area, angle);
    QCOMPARE(out.size(), area);
    const int w = area.width(), h = area.height();
    // Each check sits 2 pixels in from an edge at its middle, and tolerance 8 allows for blending
    // at the scaled edges.
    const QList<std::pair<QPoint, QRgb>> checks{{{w / 2, 2}, top},
                                                {{w / 2, h - 3}, bottom},
                                                {{2, h / 2}, left},
                                                {{w - 3, h / 2}, right}};
    for (const auto& [at, colour] : checks)
        QVERIFY2(near(out.pixel(at), colour, 8),
                 qPrintable(colourText(out.pixel(at)) + QStringLiteral(" at %1,%2").arg(at.x()).arg(at.y())));
}

QTEST_MAIN(TestImageIo)
#include "tst_image_io.moc"
