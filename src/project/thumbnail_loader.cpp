#include "project/thumbnail_loader.h"

#include "core/caught.h"
#include "core/common.h"
#include "core/events.h"

#include <QCoreApplication>
#include <QFile>
#include <QRunnable>
#include <QThread>

#include <libffmpegthumbnailer/videothumbnailerc.h>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcThumbnails, "vantrelo.thumbnails")

QEvent::Type jobDoneType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// A finished job, posted by its pool thread to the loader.
class JobDoneEvent final : public QEvent {
public:
    JobDoneEvent(uint64_t rowId, uint64_t ticket, QString fileName, int fileType, QImage image)
        : QEvent(jobDoneType()), rowId(rowId), ticket(ticket), fileName(std::move(fileName)),
          fileType(fileType), image(std::move(image))
    {
    }
    const uint64_t rowId;
    const uint64_t ticket;
    const QString fileName;
    const int fileType;
    QImage image;
};

// A format the list paints without converting on every paint.
QImage paintable(const QImage& image)
{
    if (image.isNull())
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QImage fittedInto(QImage image, QSize box)
{
    const QSize target = ThumbnailSize(image.size(), box);
    if (target.isEmpty())
        return {};
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

struct ThumbnailerDeleter {
    void operator()(video_thumbnailer* t) const { video_thumbnailer_destroy(t); }
};
struct ImageDataDeleter {
    void operator()(image_data* d) const { video_thumbnailer_destroy_image_data(d); }
};

}  // namespace

TThumbnailReadyEvent::TThumbnailReadyEvent(uint64_t rowId, QImage image)
    : QEvent(WM_THUMBNAIL_READY), m_rowId(rowId), m_image(std::move(image))
{
}

QSize ThumbnailBox(int dpi)
{
    return QSize(ScaleByDPI(80, dpi), ScaleByDPI(60, dpi));
}

QSize ThumbnailSize(QSize picture, QSize box)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(2, 2)).boundedTo(picture);
}

QImage MakeImageThumbnail(const QString& fileName, QSize box)
{
    if (box.isEmpty())
        return {};
    // The header alone decides whether the picture is read at all.
    const QSize declared = ReadImageSize(fileName);
    if (declared.isValid() && int64_t(declared.width()) * declared.height() > kThumbnailMaxPicturePixels)
        return {};
    const QImage image = ReadImage(fileName, box, Qt::KeepAspectRatio);
    if (image.isNull())
        return {};
    // The decoder's own fit may round differently; the thumbnail's size follows the picture's.
    const QSize target = ThumbnailSize(declared.isValid() ? declared : image.size(), box);
    if (target.isEmpty())
        return {};
    return target == image.size() ? image : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage MakeVideoThumbnail(const QString& fileName, QSize box)
{
    if (box.isEmpty())
        return {};
    const std::unique_ptr<video_thumbnailer, ThumbnailerDeleter> thumbnailer(video_thumbnailer_create());
    const std::unique_ptr<image_data, ImageDataDeleter> data(video_thumbnailer_create_image_data());
    if (!thumbnailer || !data)
        return {};
    thumbnailer->seek_percentage = 10;
    thumbnailer->thumbnail_image_type = Rgb;
    thumbnailer->maintain_aspect_ratio = 1;
    // The width alone: the decoder then takes the height from the display aspect ratio,
    // pixel aspect included (asked for both, it ignores the pixel aspect).
    video_thumbnailer_set_size(thumbnailer.get(), box.width(), 0);
    const QByteArray path = QFile::encodeName(fileName);
    if (video_thumbnailer_generate_thumbnail_to_buffer(thumbnailer.get(), path.constData(), data.get()) != 0)
        return {};
    const int w = data->image_data_width;
    const int h = data->image_data_height;
    if (!data->image_data_ptr || w <= 0 || h <= 0 || int64_t(w) * h * 3 > data->image_data_size)
        return {};
    // A copy in our own format: the frame's buffer belongs to `data`.
    const QImage frame(data->image_data_ptr, w, h, w * 3, QImage::Format_RGB888);
    return fittedInto(frame.convertToFormat(QImage::Format_RGB32), box);
}

// One row's job. It reads only its own copies and posts its result to the loader while the
// loader lives.
class TThumbnailLoader::Job final : public QRunnable {
public:
    Job(TThumbnailLoader* loader, std::shared_ptr<TReceiverPost> post, uint64_t rowId, uint64_t ticket, QString fileName, int fileType, QSize box,
        std::shared_ptr<std::atomic<bool>> started)
        : m_loader(loader), m_post(std::move(post)), m_rowId(rowId), m_ticket(ticket), m_fileName(std::move(fileName)),
          m_fileType(fileType), m_box(box), m_started(std::move(started))
    {
    }

    void run() override
    {
        m_started->store(true);
        QImage image;
        try {
            image = paintable(m_fileType == 1 ? MakeVideoThumbnail(m_fileName, m_box)
                                              : MakeImageThumbnail(m_fileName, m_box));
        } catch (...) {
            WarnCaught(lcThumbnails(), "making a thumbnail");
            image = {};  // out of memory or a decoder's exception: no thumbnail
        }
        auto done = std::make_shared<JobDoneEvent>(m_rowId, m_ticket, m_fileName, m_fileType, std::move(image));
        (*m_post)([loader = m_loader, done] { QCoreApplication::sendEvent(loader, done.get()); });
    }

private:
    TThumbnailLoader* const m_loader;
    const std::shared_ptr<TReceiverPost> m_post;
    const uint64_t m_rowId;
    const uint64_t m_ticket;
    const QString m_fileName;
    const int m_fileType;
    const QSize m_box;
    const std::shared_ptr<std::atomic<bool>> m_started;
};

int TThumbnailLoader::DefaultWorkerCount()
{
    return std::max(QThread::idealThreadCount() - 1, 1);
}

TThumbnailLoader::TThumbnailLoader(QObject* receiver, int workers, QObject* parent)
    : QObject(parent), m_receiver(receiver),
      m_pool(this, workers >= 1 ? workers : DefaultWorkerCount(), QStringLiteral("thumbnails"))
{
}

TThumbnailLoader::~TThumbnailLoader()
{
    CancelAll();
    // Results posted meanwhile are dropped with this object's pending events.
}

void TThumbnailLoader::Request(uint64_t rowId, const QString& fileName, int fileType, QSize box, int priority)
{
    const auto it = m_jobs.find(rowId);
    if (it != m_jobs.end()) {
        Pending& p = it->second;
        // Only a job still on the queue can move up; tryTake fails once a worker has it.
        if (priority > p.priority && p.queued && !p.started->load() && m_pool.TryTake(p.queued)) {
            p.priority = priority;
            m_pool.Start(p.queued, priority);
        }
        return;
    }
    const uint64_t ticket = m_nextTicket++;
    if (fileType == 1 && m_failedVideos.contains(fileName)) {
        m_jobs.emplace(rowId, Pending{ticket, priority, nullptr, nullptr});
        QCoreApplication::postEvent(this, new JobDoneEvent(rowId, ticket, fileName, fileType, {}));
        return;
    }
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto job = std::make_unique<Job>(this, m_pool.Post(), rowId, ticket, fileName, fileType, box, started);
    m_jobs.emplace(rowId, Pending{ticket, priority, job.get(), std::move(started)});
    m_pool.Start(job.release(), priority);  // the pool deletes it after its run
}

void TThumbnailLoader::Cancel(uint64_t rowId)
{
    const auto it = m_jobs.find(rowId);
    if (it == m_jobs.end())
        return;
    const Pending& p = it->second;
    // `queued` is only looked at while the job has not started, so it still exists; no
    // other job can have been queued at its address meanwhile (only this thread queues).
    if (p.queued && !p.started->load() && m_pool.TryTake(p.queued)) {
        const std::unique_ptr<QRunnable> taken(p.queued);  // taken back from the pool: ours to free
    }
    m_jobs.erase(it);
}

void TThumbnailLoader::CancelAll()
{
    m_pool.Clear();  // frees every job not started yet
    m_jobs.clear();
}

bool TThumbnailLoader::event(QEvent* e)
{
    if (e->type() != jobDoneType())
        return QObject::event(e);
    auto* done = static_cast<JobDoneEvent*>(e);
    if (done->fileType == 1 && done->image.isNull())
        m_failedVideos.insert(done->fileName);
    const auto it = m_jobs.find(done->rowId);
    if (it == m_jobs.end() || it->second.ticket != done->ticket)
        return true;  // cancelled, or asked again after a cancel: an older job's result
    m_jobs.erase(it);
    if (QObject* receiver = m_receiver.data()) {
        TThumbnailReadyEvent ready(done->rowId, std::move(done->image));
        QCoreApplication::sendEvent(receiver, &ready);
    }
    return true;
}
