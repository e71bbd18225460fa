/*
 * Reads pictures through QImageReader, fitting their upright size into a box before decoding, and
 * rotates or crops them to cover an area. ReadImage tries the format named by the extension first
 * and then the one found in the content. Each try refuses a picture whose decoded pixel count
 * exceeds the allocation limit that InitImageReading sets once. LoadImageToCover chains ReadImage,
 * RotateImage and CoverCropRect, and scales again only when the crop does not already match the
 * area.
 */
#include "core/image_io.h"

#include <QImageReader>
#include <QTransform>
#include <QtPlugin>

#include <cmath>
#include <mutex>

// Our PCX and JPEG 2000 readers (image_formats.cpp) are compiled in as a static plugin.
Q_IMPORT_PLUGIN(TVantreloImageFormats)

namespace {

// The size after the stored orientation is applied: a quarter turn swaps the sides, so a 4000x3000
// file marked Rotate90 gives 3000x4000. Invalid when the header gives no size.
QSize uprightSize(QImageReader& reader)
{
    const QSize stored = reader.size();
    if (!stored.isValid())
        return {};
    return (reader.transformation() & QImageIOHandler::TransformationRotate90) ? stored.transposed()
                                                                               : stored;
}

// Formats whose decoders scale while decoding and so never hold the full picture.
bool decodesScaled(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg" || format == "jp2" || format == "j2k" || format == "jpc" ||
           format == "j2c";
}

QImage readOnce(const QString& fileName, bool byContent, QSize box, Qt::AspectRatioMode mode,
                QString* error)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(byContent);
    reader.setAutoTransform(true);
    const QSize upright = uprightSize(reader);
    QSize target = upright;
    // Shrink only: the target changes only when both fitted sides are smaller. Example: upright
    // 4000x3000 in box 400x400 with KeepAspectRatio gives 400x300, while a box larger than the
    // picture keeps 4000x3000.
    if (upright.isValid() && box.isValid() && !box.isEmpty()) {
        const QSize fitted = upright.scaled(box, mode);
        if (fitted.width() < upright.width() && fitted.height() < upright.height())
            target = fitted.expandedTo(QSize(1, 1));
    }
    if (upright.isValid()) {
        // Refuse decompression bombs before any decoder allocates for them.
        const QSize decoded = (target != upright && decodesScaled(reader.format())) ? target : upright;
        // Budget of 4 bytes a pixel: a limit of 256 MB would allow 256*1024*1024/4 = 67,108,864
        // pixels. Decoders that do not scale while decoding are charged the full upright size.
        const qint64 pixels = qint64(decoded.width()) * decoded.height();
        if (pixels > qint64(QImageReader::allocationLimit()) * 1024 * 1024 / 4) {
            if (error)
                *error = QStringLiteral("The picture is too large to decode (%1 x %2).")
                             .arg(upright.width())
                             .arg(upright.height());
            return {};
        }
        if (target != upright) {
            const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
            // The scaled size is given in stored orientation, hence the transposed target for a
            // turned picture.
            reader.setScaledSize(turned ? target.transposed() : target);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    // When the header gave no size, the box is applied after decoding instead, with the same
    // shrink-only rule.
    if (!upright.isValid() && box.isValid() && !box.isEmpty()) {
        const QSize fitted = image.size().scaled(box, mode);
        if (fitted.width() < image.width() && fitted.height() < image.height())
            image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

}  // namespace

void InitImageReading()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kImageAllocationLimitMB); });
}

QSize ReadImageSize(const QString& fileName)
{
    InitImageReading();
    for (const bool byContent : {false, true}) {
        QImageReader reader(fileName);
        reader.setDecideFormatFromContent(byContent);
        const QSize size = uprightSize(reader);
        if (size.isValid())
            return size;
    }
    return {};
}

QImage ReadImage(const QString& fileName, QSize box, Qt::AspectRatioMode mode, QString* error)
{
    InitImageReading();
    // The extension names the format; a file whose content is another format is tried again.
    QString byExtension;
    QImage image = readOnce(fileName, false, box, mode, &byExtension);
    if (image.isNull()) {
        QString byContent;
        image = readOnce(fileName, true, box, mode, &byContent);
        if (image.isNull() && error)
            *error = byExtension.isEmpty() ? byContent : byExtension;
    }
    return image;
}

QImage RotateImage(const QImage& image, int angle)
{
    // The remainder keeps its sign: 450 becomes 90, and -90 stays -90 and turns the other way.
    angle %= 360;
    if (angle == 0 || image.isNull())
        return image;
    // Qt turns clockwise for positive angles (y grows downwards).
    return image.transformed(QTransform().rotate(-angle), Qt::FastTransformation);
}

// The centred part of the picture that fills the area exactly once scaled by the larger ratio.
// Example: picture 4000x3000, area 1920x1080: scale = max(0.48, 0.36) = 0.48, w = 4000, h =
// round(1080/0.48) = 2250, giving rect (0, 375, 4000, 2250). An empty size gives an empty rect.
QRect CoverCropRect(QSize picture, QSize area)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    const double scale = std::max(double(area.width()) / picture.width(),
                                  double(area.height()) / picture.height());
    const int w = std::clamp(int(std::lround(area.width() / scale)), 1, picture.width());
    const int h = std::clamp(int(std::lround(area.height() / scale)), 1, picture.height());
    return QRect((picture.width() - w) / 2, (picture.height() - h) / 2, w, h);
}

QImage LoadImageToCover(const QString& fileName, QSize area, int angle, QString* error)
{
    if (area.isEmpty())
        return {};
    // Rotation comes after the read, so for a quarter turn the box is transposed to make the read
    // picture cover the area once it is turned.
    const bool quarterTurn = (angle % 180) != 0;
    QImage image = ReadImage(fileName, quarterTurn ? area.transposed() : area,
                             Qt::KeepAspectRatioByExpanding, error);
    if (image.isNull())
        return {};
    image = RotateImage(image, angle);
    const QRect crop = CoverCropRect(image.size(), area);
    image = image.copy(crop);
    // The read only shrinks, so a picture smaller than the area is enlarged here.
    if (image.size() != area)
        image = image.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
