// Picture fixtures made by the tests in memory.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace testsupport {

// A diagonal gradient with coloured blocks, somewhat like a photo for the encoders.
QImage gradientPicture(QSize size);
// A `size` picture of one colour saved as `dir`/`name` (format by the ending); its path, or
// an empty string when it could not be written.
QString solidPicture(const QString& dir, const QString& name, QColor colour, QSize size = {64, 48});
// Left half one colour, right half the other.
QImage halves(QSize size, QRgb left, QRgb right);
// The picture in `format` (a QImageWriter format name) at the highest quality.
QByteArray encode(const QImage& img, const char* format);
// A JPEG whose EXIF block records `orientation` (APP1 inserted right after SOI).
QByteArray jpegWithOrientation(const QImage& img, int orientation);
// A PNG that declares `size` and carries one small (wrong) data chunk: a decompression bomb.
QByteArray pngHeaderOnly(QSize size);
// The JPEG with its frame header changed to declare `size` (sides up to 65535).
QByteArray withJpegSize(QByteArray jpeg, QSize size);
// `v` as four bytes, most significant first.
QByteArray be32(quint32 v);

}  // namespace testsupport
