#include "support/pictures.h"

#include <QBuffer>
#include <QPainter>

namespace testsupport {

QImage redBlueHalves(QSize size)
{
    QImage im(size, QImage::Format_RGB32);
    QPainter p(&im);
    p.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    return im;
}

QByteArray jpegWithOrientation(const QImage& image, int orientation)
{
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "JPEG", 90);
    // APP1 "Exif" right after SOI: a big-endian TIFF header and one IFD entry.
    QByteArray tiff = QByteArray::fromHex("4d4d002a00000008"  // byte order, magic, first IFD
                                          "0001"              // one entry
                                          "0112000300000001"  // Orientation, SHORT, one value
                                          "00000000"          // the value, set below
                                          "00000000");        // no next IFD
    tiff[18] = char(orientation >> 8);
    tiff[19] = char(orientation & 0xff);
    const QByteArray app1 = QByteArray("Exif", 4) + QByteArray(2, '\0') + tiff;
    QByteArray segment = QByteArray::fromHex("ffe1");
    const int len = int(app1.size()) + 2;
    segment.append(char(len >> 8)).append(char(len & 0xff)).append(app1);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

}  // namespace testsupport
