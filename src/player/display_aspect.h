// The name of a video's display aspect, as the player's "video-params/aspect-name" gives it
// where the player has that property.
#pragma once

#include <QString>

#include <cstdint>

// The display aspect of a picture of `width` x `height` pixels whose pixels are
// `pixelAspect` times as wide as high: the first name of the player's list whose ratio lies
// within 0.025 of it ("16:9", "4:3", "Academy Flat" for 1.85, "Scope" for 2.35, ...), else
// the ratio with two decimals ("1.20:1"). Empty when a side or the pixel aspect is not
// above 0 (no picture yet).
QString VideoAspectName(int64_t width, int64_t height, double pixelAspect = 1.0);
