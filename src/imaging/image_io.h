// Reading of picture files, shared by the show windows, the previews and the thumbnails.
//
// Every format of ImageFileMasks is read: the format is taken from the extension and, when
// that fails, from the content. Pictures come upright by their EXIF orientation, and every
// size given here is the upright size. Reads are thread-safe (pool threads may decode).
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Largest picture (in MB of decoded pixels) that is decoded; bigger ones are refused.
constexpr int kImageAllocationLimitMB = 1024;

// Sets the allocation limit once; every function below calls it.
void InitImageReading();

// Upright size from the file's header, without decoding; invalid when unreadable.
QSize ReadImageSize(const QString& fileName);

// Decodes the picture, upright. With a valid `box` it is scaled (never enlarged) to
// fit inside it (Qt::KeepAspectRatio) or to cover it (Qt::KeepAspectRatioByExpanding),
// using the decoders' own reduced decoding where they have one. Null on failure, with
// the reason in `error`.
QImage ReadImage(const QString& fileName, QSize box = {},
                 Qt::AspectRatioMode mode = Qt::KeepAspectRatio, QString* error = nullptr);

// Turns a picture by `angle` degrees, counter-clockwise for positive angles
// (-90 is a quarter turn clockwise).
QImage RotateImage(const QImage& image, int angle);

// The part of a `picture`-sized image that remains when it is scaled by the larger of the
// two ratios to cover `area`, centred, and cut off where it overflows.
QRect CoverCropRect(QSize picture, QSize area);

// Reads a file, turns it by `angle` (see RotateImage) and scales and crops it so that it
// covers `area` exactly. Null on failure, with the reason in `error`.
QImage LoadImageToCover(const QString& fileName, QSize area, int angle, QString* error = nullptr);
