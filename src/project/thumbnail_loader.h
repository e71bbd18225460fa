// Thumbnails of the project list's pictures and videos, made on a thread pool of their own.
//
// The model asks with Request() for a row (its own identity, never reused while the row
// lives) and gets the result as a `TThumbnailReadyEvent` (type WM_THUMBNAIL_READY) on the
// receiver given to the loader. The event carries the row's identity and the picture; the
// receiver checks that the row still exists before it stores the picture.
//
// Threads: the loader and its receiver live on the main thread, and every member function is
// called there. The pool threads only make QImages. A job posts its result to the loader
// while it lives; the loader, in the main thread's event loop, drops it when the row was
// cancelled meanwhile or the receiver is gone (it may be deleted at any time) and otherwise
// sends it on to the receiver. A job that hangs on a file server that does not answer holds
// back only the loader's other jobs, and the loader's end does not wait for it. The receiver's handler may call Request and Cancel; it must not delete the
// loader directly (deleteLater() is fine).
//
// A failed video is remembered by file name for the loader's life and never decoded again
// (opening a broken file can take long); pictures are not remembered: the model asks once
// per row anyway.
#pragma once

#include "core/file_workers.h"
#include "imaging/image_io.h"

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

// The thumbnail of one row. A null image means that no thumbnail could be made (unreadable
// file, a picture too large to decode, a video the decoder refuses); the row keeps an empty
// thumbnail cell and should not ask again.
class TThumbnailReadyEvent final : public QEvent {
public:
    TThumbnailReadyEvent(uint64_t rowId, QImage image);
    uint64_t rowId() const { return m_rowId; }
    const QImage& image() const { return m_image; }
    bool failed() const { return m_image.isNull(); }

private:
    uint64_t m_rowId;
    QImage m_image;
};

// The box a thumbnail is fitted into: 80 x 60 pixels at 96 DPI, scaled to `dpi`.
QSize ThumbnailBox(int dpi);

// Size of the thumbnail of a `picture`-sized picture: fitted into `box` with its aspect
// ratio kept, never enlarged (a picture that fits keeps its size) and, when scaled down,
// no side below 2 pixels unless the picture itself is thinner. Empty for an empty picture
// or box.
QSize ThumbnailSize(QSize picture, QSize box);

// Largest picture (in pixels, as its header declares) that gets a thumbnail. Larger ones
// get none even where the decoder could reduce them while decoding: it would still walk
// every block of the file, and a made-up header must not cost seconds and hundreds of MB.
// (The pixel count of the program's largest full decode, kImageAllocationLimitMB at 4 bytes.)
constexpr int64_t kThumbnailMaxPicturePixels = int64_t(kImageAllocationLimitMB) * 1024 * 1024 / 4;

// The thumbnail of a picture file: read upright (EXIF orientation), scaled while decoding
// where the format allows it, sized by ThumbnailSize. Null when the file cannot be read or
// declares more than kThumbnailMaxPicturePixels. Thread-safe.
QImage MakeImageThumbnail(const QString& fileName, QSize box);

// The thumbnail of a video file: a frame at 10 % of its length, fitted into `box` with the
// video's display aspect ratio (a video smaller than the box is shown at the box's width,
// like the desktop's thumbnailers do). Null when the file cannot be decoded. Thread-safe.
QImage MakeVideoThumbnail(const QString& fileName, QSize box);

class TThumbnailLoader final : public QObject {
    Q_OBJECT
public:
    // Default number of workers: one per core but one, which stays for the main thread (at
    // least one). The workers are a pool of their own, apart from the shows' and the live
    // view's loops on the global pool.
    static int DefaultWorkerCount();

    // Results go to `receiver` (which may be deleted before the loader: its results are
    // then dropped). `workers` < 1 takes DefaultWorkerCount().
    explicit TThumbnailLoader(QObject* receiver, int workers = 0, QObject* parent = nullptr);
    // Takes back every queued job; running ones are not waited for, and no event is
    // delivered afterwards.
    ~TThumbnailLoader() override;

    // Asks for the thumbnail of row `rowId` (file type 0 picture, 1 video), fitted into
    // `box`. Jobs with a higher `priority` start first (give the visible rows a higher
    // one); equal priorities start in the order asked. Asking again for a row whose job
    // has not started yet raises its priority when the new one is higher, and otherwise
    // changes nothing; asking again while it runs changes nothing. A video that failed once
    // in this loader's life is never decoded again: its row gets a failed result at once
    // (still as a posted event, never from within this call).
    void Request(uint64_t rowId, const QString& fileName, int fileType, QSize box, int priority = 0);
    // Forgets the row's job: a job that has not started is taken off the queue, and no
    // event is delivered for the row after this call, even when its job is running or its
    // result is already on its way.
    void Cancel(uint64_t rowId);
    // Cancel() for every row.
    void CancelAll();

    // Rows asked for whose result has not been delivered or cancelled yet.
    int PendingCount() const { return int(m_jobs.size()); }
    // True when `fileName` is a video whose thumbnail failed in this loader.
    bool IsFailedVideo(const QString& fileName) const { return m_failedVideos.contains(fileName); }
    // Number of worker threads.
    int WorkerCount() const { return m_pool.ThreadCount(); }

protected:
    bool event(QEvent* e) override;

private:
    class Job;
    struct Pending {
        uint64_t ticket = 0;
        int priority = 0;
        Job* queued = nullptr;  // the job while the pool may still hold it
        std::shared_ptr<std::atomic<bool>> started;
    };

    QPointer<QObject> m_receiver;
    std::unordered_map<uint64_t, Pending> m_jobs;
    QSet<QString> m_failedVideos;
    uint64_t m_nextTicket = 1;
    TFileWorkers m_pool;  // last: no result reaches the loader once the members above go
};
