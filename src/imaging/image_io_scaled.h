// Readers that reduce a picture while decoding it, for formats whose usual decoders hold
// the whole picture first (GIF, BMP): the memory of one read then stays near the picture
// at the size it is shown, however large the file says it is. Used by image_io.cpp.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace ImageScaled {

// Header facts of a BMP file: its size (positive also for top-down files, whose header
// gives a negative height) and whether the reader below can decode it.
struct BmpInfo {
    QSize size;
    bool supported = false;
};
BmpInfo ReadBmpInfo(QIODevice* device);

// Decodes the first picture of a GIF (its logical screen) or a BMP file from `device`,
// reduced to `target` (at most the picture's own size in each direction) by averaging
// each target pixel's source pixels. Null on failure, with the reason in `error`.
QImage ReadGif(QIODevice* device, QSize target, QString* error);
QImage ReadBmp(QIODevice* device, QSize target, QString* error);

// Size of the coefficient store a JPEG decoder must hold for the whole picture before it
// can give out any row (progressive files, and files whose components come in separate
// scans), in bytes; 0 when it decodes row by row. Reduced decoding does not shrink it.
qint64 JpegWholeImageBytes(QIODevice* device);

}  // namespace ImageScaled
