// Looking at a real X display from the display tests and benchmarks.
#pragma once

#include <QImage>
#include <QRect>

namespace testsupport {

// What the X server shows in `r` (desktop coordinates), as RGB32.
QImage grabScreen(const QRect& r);
// Share of the sampled pixels (every second one each way) within `tolerance` of `rgb` in
// each channel; 0 for a null image.
double shareOf(const QImage& im, QRgb rgb, int tolerance = 40);

}  // namespace testsupport
