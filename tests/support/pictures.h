// Picture fixtures made by the tests.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace testsupport {

// A picture whose left half is red and right half blue.
QImage redBlueHalves(QSize size);
// `image` as a JPEG that carries the EXIF orientation `orientation` (1 to 8; 6: turn it a
// quarter clockwise to see it upright).
QByteArray jpegWithOrientation(const QImage& image, int orientation);

}  // namespace testsupport
