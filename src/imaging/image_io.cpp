#include "imaging/image_io.h"

#include "imaging/image_io_scaled.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <QtPlugin>

#include <cmath>
#include <mutex>

// Our PCX and JPEG 2000 readers (image_formats.cpp) are compiled in as a static plugin.
Q_IMPORT_PLUGIN(TVantreloImageFormats)

namespace {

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

bool isBmp(const QByteArray& format)
{
    return format == "bmp" || format == "dib";
}

// The BMP header as read here: Qt's reader gives no size for top-down files.
ImageScaled::BmpInfo bmpInfo(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ImageScaled::ReadBmpInfo(&file);
}

qint64 allocationLimitBytes()
{
    return qint64(QImageReader::allocationLimit()) * 1024 * 1024;
}

QImage tooLarge(QSize size, QString* error)
{
    if (error)
        *error = QStringLiteral("The picture is too large to decode (%1 x %2).").arg(size.width()).arg(size.height());
    return {};
}

QImage readOnce(const QString& fileName, bool byContent, QSize box, Qt::AspectRatioMode mode,
                QString* error)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(byContent);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    QSize upright = uprightSize(reader);
    ImageScaled::BmpInfo bmp;
    if (isBmp(format) || format.isEmpty()) {  // Qt's reader refuses some BMP headers it cannot size
        bmp = bmpInfo(fileName);
        if (!upright.isValid())
            upright = bmp.size;
    }
    QSize target = upright;
    if (upright.isValid() && box.isValid() && !box.isEmpty()) {
        const QSize fitted = upright.scaled(box, mode);
        if (fitted.width() < upright.width() && fitted.height() < upright.height())
            target = fitted.expandedTo(QSize(1, 1));
    }
    if (upright.isValid()) {
        // GIF and BMP are reduced here while they are decoded, instead of being held whole.
        const bool reducedHere = target != upright && (format == "gif" || bmp.supported);
        // Refuse decompression bombs before any decoder allocates for them.
        const bool reduced = target != upright && (decodesScaled(format) || reducedHere);
        const QSize decoded = reduced ? target : upright;
        const qint64 pixels = qint64(decoded.width()) * decoded.height();
        if (pixels > allocationLimitBytes() / 4)
            return tooLarge(upright, error);
        // GIF and BMP are reduced here in little memory, but every pixel is still decoded:
        // the largest picture the program holds whole bounds the time such a read takes.
        if (reducedHere && qint64(upright.width()) * upright.height() > qint64(kImageAllocationLimitMB) * 1024 * 1024 / 4)
            return tooLarge(upright, error);
        if (format == "jpeg" || format == "jpg") {
            // A progressive JPEG is held whole as coefficients, reduced or not.
            QFile file(fileName);
            if (file.open(QIODevice::ReadOnly) && ImageScaled::JpegWholeImageBytes(&file) > allocationLimitBytes())
                return tooLarge(upright, error);
        }
        if (reducedHere) {
            QFile file(fileName);
            QString reason;
            QImage image;
            if (file.open(QIODevice::ReadOnly))
                image = format == "gif" ? ImageScaled::ReadGif(&file, target, &reason)
                                        : ImageScaled::ReadBmp(&file, target, &reason);
            if (!image.isNull())
                return image;
            // Left to Qt's reader, which holds the whole picture: only when that fits.
            if (qint64(upright.width()) * upright.height() > allocationLimitBytes() / 4) {
                if (error)
                    *error = reason;
                return {};
            }
            target = upright;
        }
        // The decoders that reduce while decoding are asked for the smaller size. The others
        // scale line by line as they decode, which holds one line instead of the picture but
        // takes about twice as long as a whole read and one smooth scaling of the result: a
        // picture shown on a monitor or in a preview is read whole, a thumbnail line by line.
        if (target != upright && (decodesScaled(format) || qint64(target.width()) * 8 < upright.width())) {
            const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
            reader.setScaledSize(turned ? target.transposed() : target);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return {};
    }
    if (upright.isValid() && target != upright && image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
        if (isBmp(reader.format()) || reader.format().isEmpty()) {
            const QSize bmp = bmpInfo(fileName).size;
            if (bmp.isValid())
                return bmp;
        }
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
    angle %= 360;
    if (angle == 0 || image.isNull())
        return image;
    // Qt turns clockwise for positive angles (y grows downwards).
    return image.transformed(QTransform().rotate(-angle), Qt::FastTransformation);
}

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
    const bool quarterTurn = (angle % 180) != 0;
    QImage image = ReadImage(fileName, quarterTurn ? area.transposed() : area,
                             Qt::KeepAspectRatioByExpanding, error);
    if (image.isNull())
        return {};
    image = RotateImage(image, angle);
    const QRect crop = CoverCropRect(image.size(), area);
    image = image.copy(crop);
    if (image.size() != area)
        image = image.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
