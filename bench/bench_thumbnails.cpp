// Thumbnails: how many per second the loader makes of 12 MP JPEGs, 12 MP PNGs and 1080p
// videos with its default number of workers and with one per core; how long the 20 rows
// that come into view wait when 5,000 others are queued; what queuing and cancelling 5,000
// jobs costs the main thread. Beside the wall-clock rates it prints the CPU time per
// thumbnail, and what as many idle cores as workers would make from it, since a shared
// machine seldom gives a benchmark all its cores.
//
// The JPEG rates are also printed against libjpeg alone decoding the same files at 1/8 scale
// on as many threads as the loader has workers (the least any thumbnailer must do), in
// interleaved rounds.
//
// Run: build/bench_thumbnails [repetitions]   (makes its pictures with Qt, its clips with ffmpeg)
#include "core/events.h"
#include "project/thumbnail_loader.h"
#include "support/image_fixtures.h"
#include "support/measure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>
#include <unordered_set>
#include <vector>

#include <jpeglib.h>

namespace {

const QSize kBox(80, 60);

// The gradient picture with grain, so the encoders work about as hard as on a photo.
QImage photoLike(QSize size)
{
    QImage img = testsupport::gradientPicture(size);
    quint32 seed = 1;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int d = int(seed >> 28) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255), qBound(0, qBlue(c) + d, 255));
        }
    }
    return img;
}

// `copies` files of the same content, so that every job opens a file of its own.
QStringList copies(const QString& first, int copies)
{
    QStringList files{first};
    for (int i = 1; i < copies; ++i) {
        const QString name = first + QStringLiteral(".%1").arg(i);
        QFile::copy(first, name);
        files << name;
    }
    return files;
}

class Counter final : public QObject {
public:
    int delivered = 0;
    int failed = 0;
    std::unordered_set<uint64_t> waitingFor;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != WM_THUMBNAIL_READY)
            return QObject::event(e);
        const auto* ready = static_cast<TThumbnailReadyEvent*>(e);
        ++delivered;
        if (ready->failed())
            ++failed;
        waitingFor.erase(ready->rowId());
        return true;
    }
};

QString loadAverage()
{
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 0) : QStringLiteral("?");
}

template <typename Pred>
void serveUntil(Pred done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

// Thumbnails per second for `count` requests over `files`; `cpuMs` gets the process's CPU
// time per thumbnail, which other load on the machine hardly changes.
double throughput(const QStringList& files, int fileType, int count, int workers, int* failed, double* cpuMs)
{
    Counter counter;
    TThumbnailLoader loader(&counter, workers);
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = testsupport::processCpuSeconds();
    for (int i = 0; i < count; ++i)
        loader.Request(uint64_t(i + 1), files.at(i % files.size()), fileType, kBox, 0);
    serveUntil([&] { return counter.delivered >= count; });
    *cpuMs = (testsupport::processCpuSeconds() - cpuBefore) * 1000.0 / count;
    *failed += counter.failed;
    return count / (double(clock.nsecsElapsed()) / 1e9);
}

// libjpeg alone: `count` decodes of `files` at 1/8 scale on `threads` threads, per second.
double libjpegRate(const QStringList& files, int count, int threads, int* failed)
{
    std::vector<QByteArray> names;
    for (const QString& f : files)
        names.push_back(QFile::encodeName(f));
    std::atomic<int> next{0}, bad{0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            std::vector<unsigned char> row;
            for (int i = next++; i < count; i = next++) {
                FILE* in = std::fopen(names[size_t(i) % names.size()].constData(), "rb");
                if (!in) {
                    ++bad;
                    continue;
                }
                jpeg_decompress_struct cinfo;
                jpeg_error_mgr err;
                cinfo.err = jpeg_std_error(&err);
                jpeg_create_decompress(&cinfo);
                jpeg_stdio_src(&cinfo, in);
                jpeg_read_header(&cinfo, TRUE);
                cinfo.scale_num = 1;
                cinfo.scale_denom = 8;
                cinfo.out_color_space = JCS_EXT_BGRX;
                jpeg_start_decompress(&cinfo);
                row.resize(size_t(cinfo.output_width) * 4);
                while (cinfo.output_scanline < cinfo.output_height) {
                    JSAMPROW rows[1] = {row.data()};
                    jpeg_read_scanlines(&cinfo, rows, 1);
                }
                jpeg_finish_decompress(&cinfo);
                jpeg_destroy_decompress(&cinfo);
                std::fclose(in);
            }
        });
    for (std::thread& t : pool)
        t.join();
    *failed += bad;
    return count / (double(clock.nsecsElapsed()) / 1e9);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int cores = QThread::idealThreadCount();
    QTemporaryDir dir;

    std::printf("making fixtures ...\n");
    const QImage photo = photoLike({4000, 3000});
    const QString jpg = dir.filePath("12mp.jpg");
    const QString png = dir.filePath("12mp.png");
    photo.save(jpg, "JPEG", 90);
    photo.save(png, "PNG");
    const QStringList jpgs = copies(jpg, 32);
    // The same without grain: far fewer bits for the entropy decoder, which dominates.
    const QString smooth = dir.filePath("12mp-smooth.jpg");
    testsupport::gradientPicture({4000, 3000}).save(smooth, "JPEG", 90);
    const QStringList smooths = copies(smooth, 32);
    const QStringList pngs = copies(png, 8);
    QStringList videos;
    if (!QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        const QString mp4 = dir.filePath("1080p.mp4");
        QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=s=1920x1080:r=25:d=10", "-c:v", "libx264", "-preset", "veryfast",
                                     "-pix_fmt", "yuv420p", "-g", "50", mp4});
        if (QFile::exists(mp4))
            videos = copies(mp4, 8);
    }
    if (videos.isEmpty())
        std::printf("ffmpeg could not make the 1080p clip; videos are left out\n");
    std::printf("%d cores, load %s, %d repetitions, medians; JPEG %lld KB grainy, %lld KB smooth; PNG %lld KB\n\n",
                cores, qPrintable(loadAverage()), reps, QFile(jpg).size() / 1024, QFile(smooth).size() / 1024,
                QFile(png).size() / 1024);

    struct Kind {
        const char* name;
        QStringList files;
        int fileType;
        int count;
    };
    const std::vector<Kind> kinds{{"12 MP JPEG, grainy", jpgs, 0, 400}, {"12 MP JPEG, smooth", smooths, 0, 400},
                                  {"12 MP PNG", pngs, 0, 48},
                                  {"1080p H.264 video", videos, 1, 96}};
    std::vector<int> workerCounts{TThumbnailLoader::DefaultWorkerCount()};
    if (cores != workerCounts.front())
        workerCounts.push_back(cores);

    // One thumbnail at a time on this thread: what a single core does.
    std::printf("%-20s %22s\n", "one at a time", "ms per thumbnail");
    const auto single = [&](const char* name, const QString& file, auto make) {
        std::vector<double> ms;
        for (int r = 0; r < reps * 4; ++r) {
            QElapsedTimer clock;
            clock.start();
            const QImage thumb = make(file, kBox);
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (thumb.isNull())
                std::printf("%s: no thumbnail!\n", name);
        }
        std::printf("%-20s %22.1f\n", name, testsupport::median(ms));
    };
    single("12 MP JPEG, grainy", jpg, MakeImageThumbnail);
    single("  libjpeg 1/8 alone", jpg, [](const QString& file, QSize) {
        int failed = 0;
        libjpegRate({file}, 1, 1, &failed);
        return failed ? QImage() : QImage(1, 1, QImage::Format_RGB32);
    });
    single("12 MP JPEG, smooth", smooth, MakeImageThumbnail);
    single("  libjpeg 1/8 alone", smooth, [](const QString& file, QSize) {
        int failed = 0;
        libjpegRate({file}, 1, 1, &failed);
        return failed ? QImage() : QImage(1, 1, QImage::Format_RGB32);
    });
    single("12 MP PNG", png, MakeImageThumbnail);
    if (!videos.isEmpty())
        single("1080p H.264 video", videos.front(), MakeVideoThumbnail);
    std::printf("\n");

    std::printf("%-20s %8s %14s %16s %14s %18s\n", "thumbnails of", "workers", "thumbnails/s", "ms per thumbnail",
                "CPU ms each", "idle cores, per s");
    for (const Kind& kind : kinds) {
        if (kind.files.isEmpty())
            continue;
        for (const int workers : workerCounts) {
            std::vector<double> rates, cpu, peer;
            int failed = 0;
            const bool jpeg = kind.files.first().endsWith(QLatin1String(".jpg"));
            for (int r = 0; r < reps; ++r) {
                double cpuMs = 0;
                if (jpeg && r % 2)
                    peer.push_back(libjpegRate(kind.files, kind.count, workers, &failed));
                rates.push_back(throughput(kind.files, kind.fileType, kind.count, workers, &failed, &cpuMs));
                cpu.push_back(cpuMs);
                if (jpeg && r % 2 == 0)
                    peer.push_back(libjpegRate(kind.files, kind.count, workers, &failed));
            }
            const double rate = testsupport::median(rates);
            const double cpuMs = testsupport::median(cpu);
            // What `workers` otherwise idle cores would make: the CPU time per thumbnail alone.
            std::printf("%-20s %8d %14.0f %16.1f %14.1f %18.0f%s\n", kind.name, workers, rate, 1000.0 * workers / rate,
                        cpuMs, 1000.0 * workers / cpuMs, failed ? "  (some failed!)" : "");
            if (jpeg) {
                const double base = testsupport::median(peer);
                std::printf("%-20s %8d %14.0f   libjpeg at 1/8 scale alone; loader %.2fx of it\n", "", workers, base,
                            rate / base);
            }
        }
    }

    // A 5,000-entry project: every row queued, then the 20 rows in view asked again with a
    // higher priority, as the list does when it is scrolled.
    std::vector<double> visibleMs, queueMs, cancelMs;
    for (int r = 0; r < reps; ++r) {
        Counter counter;
        TThumbnailLoader loader(&counter);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 5000; ++i)
            loader.Request(uint64_t(i + 1), jpgs.at(i % jpgs.size()), 0, kBox, 0);
        queueMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        for (uint64_t row = 3001; row <= 3020; ++row) {
            counter.waitingFor.insert(row);
            loader.Request(row, jpgs.at(int(row) % jpgs.size()), 0, kBox, 1);
        }
        serveUntil([&] { return counter.waitingFor.empty(); });
        visibleMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        loader.CancelAll();
        cancelMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("\n5,000 JPEG jobs queued (%d workers):\n", TThumbnailLoader::DefaultWorkerCount());
    std::printf("  the 20 visible rows all done after %8.1f ms\n", testsupport::median(visibleMs));
    std::printf("  queuing 5,000 on the main thread   %8.1f ms\n", testsupport::median(queueMs));
    std::printf("  cancelling the rest                %8.1f ms\n", testsupport::median(cancelMs));
    return 0;
}
