#include "platform/device_pixels.h"

#include <QByteArray>

void CountInDevicePixels()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS (re-read at every change of the monitors)
    // and the older QT_DEVICE_PIXEL_RATIO scale regardless; the others only with scaling on,
    // and go too, so that nothing can bring it back.
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_DEVICE_PIXEL_RATIO",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI",
                             "QT_DPI_ADJUSTMENT_POLICY"})
        qunsetenv(name);
}
