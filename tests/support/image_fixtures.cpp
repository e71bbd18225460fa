/*
 * Builds picture fixtures in memory: synthetic images, their encodings, and byte-level edits of
 * encoded streams. encode is the base that the JPEG helpers build on. jpegWithOrientation splices
 * an EXIF segment into its output, withJpegSize rewrites the frame header in place, and
 * pngHeaderOnly assembles a PNG chunk by chunk from be32 and the local crc32. An encoding failure
 * stops the process with qFatal rather than returning empty bytes.
 */
#include "support/image_fixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

namespace testsupport {

namespace {

// A bitwise CRC, taken in pngHeaderOnly over each chunk's type and data. The mask is all ones only
// when the low bit is set, so the constant is XORed in only then.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

QImage gradientPicture(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(0.5, Qt::yellow);
    g.setColorAt(1, Qt::darkRed);
    p.fillRect(img.rect(), g);
    // Block positions wrap modulo each side, so the 200 blocks land anywhere in the picture; parts
    // past the right or bottom edge are clipped by the painter.
    for (int i = 0; i < 200; ++i)
        p.fillRect(QRect((i * 7919) % size.width(), (i * 104729) % size.height(), 120, 80),
                   QColor::fromHsv((i * 37) % 360, 200, 220));
    return img;
}

QString solidPicture(const QString& dir, const QString& name, QColor colour, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = dir + QLatin1Char('/') + name;
    return img.save(path) ? path : QString();
}

QImage halves(QSize size, QRgb left, QRgb right)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, x < size.width() / 2 ? left : right);
    return img;
}

QByteArray encode(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, format);
    writer.setQuality(100);
    if (!writer.write(img))
        qFatal("cannot encode %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

QByteArray jpegWithOrientation(const QImage& img, int orientation)
{
    QByteArray jpeg = encode(img, "jpeg");
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const char ifd[] = {1, 0,                          // one entry
                        0x12, 0x01, 3, 0, 1, 0, 0, 0,  // Orientation, SHORT, count 1
                        char(orientation), 0, 0, 0,    // value
                        0, 0, 0, 0};                   // no next IFD
    tiff.append(ifd, sizeof ifd);
    QByteArray app1("Exif\0\0", 6);
    app1 += tiff;
    // The segment's length counts its own two length bytes but not the two marker bytes.
    const int len = app1.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(len >> 8)).append(char(len & 0xFF)).append(app1);
    // The encoder's first two bytes are kept as the start marker, and the new segment goes right
    // after them, ahead of whatever the encoder wrote.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray be32(quint32 v)
{
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

QByteArray pngHeaderOnly(QSize size)
{
    QByteArray ihdr = "IHDR" + be32(quint32(size.width())) + be32(quint32(size.height()));
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    QByteArray idat = "IDAT" + QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr)) + be32(8) + idat +
           be32(crc32(idat));
}

QByteArray withJpegSize(QByteArray jpeg, QSize size)
{
    const int sof = jpeg.indexOf("\xFF\xC0");
    if (sof < 0)
        qFatal("no baseline frame header");
    // Height comes before width, each most significant byte first, at offsets 5 to 8 from the
    // first FF C0 pair found.
    jpeg[sof + 5] = char(size.height() >> 8);
    jpeg[sof + 6] = char(size.height() & 0xFF);
    jpeg[sof + 7] = char(size.width() >> 8);
    jpeg[sof + 8] = char(size.width() & 0xFF);
    return jpeg;
}

}  // namespace testsupport
