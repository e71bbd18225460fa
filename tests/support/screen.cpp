#include "support/screen.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>

namespace testsupport {

QImage grabScreen(const QRect& r)
{
    // Qt counts a grab of the whole desktop from the top left of the screen it is asked on.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen->geometry().topLeft();
    return screen->grabWindow(0, r.x() - origin.x(), r.y() - origin.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

double shareOf(const QImage& im, QRgb rgb, int tolerance)
{
    if (im.isNull())
        return 0;
    int hits = 0;
    int all = 0;
    for (int y = 0; y < im.height(); y += 2)
        for (int x = 0; x < im.width(); x += 2) {
            const QRgb p = im.pixel(x, y);
            ++all;
            if (std::abs(qRed(p) - qRed(rgb)) < tolerance && std::abs(qGreen(p) - qGreen(rgb)) < tolerance
                && std::abs(qBlue(p) - qBlue(rgb)) < tolerance)
                ++hits;
        }
    return all ? double(hits) / all : 0;
}

}  // namespace testsupport
