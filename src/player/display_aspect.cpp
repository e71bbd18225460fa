/*
 * Names a picture's display aspect: the width times the pixel aspect over the height gives the
 * ratio, the table is searched in order for the first entry within kCloseEnough of it, and
 * otherwise the ratio itself is written with two decimals.
 */
#include "player/display_aspect.h"

#include <cmath>

namespace {

struct NamedRatio {
    double ratio;
    const char* name;
};

// The player's list, in its order: the first close one names the aspect.
constexpr NamedRatio kNamedRatios[] = {
    {9.0 / 16.0, "Vertical"},
    {1.0, "Square"},
    {19.0 / 16.0, "Movietone Ratio"},
    {5.0 / 4.0, "5:4"},
    {4.0 / 3.0, "4:3"},
    {11.0 / 8.0, "Academy Ratio"},
    {1.43, "IMAX Ratio"},
    {3.0 / 2.0, "VistaVision Ratio"},
    {16.0 / 10.0, "16:10"},
    {5.0 / 3.0, "35mm Widescreen Ratio"},
    {16.0 / 9.0, "16:9"},
    {7.0 / 4.0, "Early 35mm Widescreen Ratio"},
    {1.85, "Academy Flat"},
    {256.0 / 135.0, "SMPTE/DCI Ratio"},
    {2.0, "Univisium"},
    {2.208, "70mm film"},
    {2.35, "Scope"},
    {2.39, "Panavision"},
    {2.55, "Original CinemaScope"},
    {2.59, "Full-frame Cinerama"},
    {24.0 / 9.0, "Full-frame Super 16mm"},
    {2.76, "Ultra Panavision 70"},
    {32.0 / 9.0, "32:9"},
    {3.6, "Ultra-WideScreen 3.6"},
    {4.0, "Polyvision"},
    {12.0, "Circle-Vision 360°"},
};

// An absolute distance, so neighbouring entries can both match and the order decides: 2.37 lies
// 0.02 from both 2.35 and 2.39 and is named "Scope".
constexpr double kCloseEnough = 0.025;

}  // namespace

QString VideoAspectName(int64_t width, int64_t height, double pixelAspect)
{
    // !(pixelAspect > 0) also turns away NaN, which compares false; isfinite turns away infinity.
    if (width <= 0 || height <= 0 || !(pixelAspect > 0) || !std::isfinite(pixelAspect))
        return {};
    // The pixel aspect widens or heightens the picture, as the player scales it for display.
    const double ratio = double(width) * pixelAspect / double(height);
    for (const NamedRatio& named : kNamedRatios)
        if (std::fabs(ratio - named.ratio) < kCloseEnough)
            return QString::fromUtf8(named.name);
    // E.g. 1.1 is 0.1 from 1.0 and 0.0875 from 19/16, so it is written as "1.10:1".
    return QString::number(ratio, 'f', 2) + QStringLiteral(":1");
}
