// Image show loop: time from the loop's decision to the picture on screen, and the longest
// main-thread stall per image, for large pictures on a 1920x1080 monitor; compared with
// reading the picture in full on the main thread.
//
// Run: build/bench_image_show [repetitions]   (makes its pictures with Qt and ffmpeg)
#include "core/image_io.h"
#include "core/monitor_project.h"
#include "core/screens.h"
#include "show/image_show.h"
#include "support/image_fixtures.h"
#include "support/measure.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The project editor's part: alternates between a small picture and the one measured.
class Project final : public TMonitorProjectLink {
public:
    QString small, big;
    QElapsedTimer clock;
    qint64 decidedNs = -1;
    std::vector<double> latencyMs;
    std::vector<double> stallMs;
    qint64 longestGapNs = 0;

    QString GetFirstImageFile() override { return small; }
    QString GetNextImageFile(const QString& current) override
    {
        if (current == small) {
            decidedNs = clock.nsecsElapsed();
            longestGapNs = 0;
            return big;
        }
        return {};
    }
    QString GetFirstVideoFile() override { return {}; }
    QString GetNextVideoFile(const QString&) override { return {}; }
    void SetVideoControlsVisible(bool) override {}
    QObject* ProgressReceiver() override { return nullptr; }
    TfImageShow* window = nullptr;
    void RepaintFileList() override
    {
        if (window->FFileName == big && decidedNs >= 0) {
            latencyMs.push_back(double(clock.nsecsElapsed() - decidedNs) / 1e6);
            stallMs.push_back(double(longestGapNs) / 1e6);
            decidedNs = -1;
        }
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM",
                QByteArray("offscreen:configfile=") + VANTRELO_SOURCE_DIR "/tests/screens.json");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir dir;
    const QString small = dir.filePath("small.png");
    testsupport::gradientPicture({64, 48}).save(small);
    const QString jpg = dir.filePath("24mp.jpg");
    const QString png = dir.filePath("6000x4000.png");
    const QString jp2 = dir.filePath("3000x2000.jp2");
    testsupport::gradientPicture({6000, 4000}).save(jpg, "JPEG", 90);
    testsupport::gradientPicture({6000, 4000}).save(png, "PNG");
    const QString src = dir.filePath("src.png");
    testsupport::gradientPicture({3000, 2000}).save(src, "PNG");
    QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", src, "-c:v", "libopenjpeg",
                                 "-format", "jp2", jp2});
    if (!QFileInfo::exists(jp2))
        std::printf("ffmpeg could not make the JPEG 2000 picture; it is left out\n");

    const QSize monitor = ScreenAt(0)->rect.size();
    std::printf("monitor %dx%d, %d repetitions, medians\n", monitor.width(), monitor.height(), reps);
    std::printf("%-16s %14s %16s %18s %12s %12s\n", "picture", "loop latency", "loop max stall",
                "full decode (main)", "stall ratio", "time ratio");

    for (const QString& big : {jpg, png, jp2}) {
        if (!QFileInfo::exists(big))
            continue;
        // Full-size decode and fit on the main thread.
        std::vector<double> fullMs;
        for (int i = 0; i < reps; ++i) {
            QElapsedTimer t;
            t.start();
            QImageReader reader(big);
            reader.setAutoTransform(true);
            QImage full = reader.read();
            const QRect crop = CoverCropRect(full.size(), monitor);
            QImage shown = full.copy(crop).scaled(monitor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            fullMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }

        // The loop: pause of one second, alternating with the small picture.
        TfImageShow window;
        Project project;
        project.small = small;
        project.big = big;
        project.window = &window;
        project.clock.start();
        window.ParentMonitorProject = &project;
        window.MonitorNum = 0;
        window.FPauseSec = 1;
        window.FFileName = small;
        window.LoadCurrentImage();
        QElapsedTimer tick;
        tick.start();
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 gap = tick.nsecsElapsed();
            tick.restart();
            if (project.decidedNs >= 0)
                project.longestGapNs = std::max(project.longestGapNs, gap);
        });
        timer.start();
        window.show();
        testsupport::waitUntil([&] { return int(project.latencyMs.size()) >= reps; }, reps * 4000 + 10000);
        window.close();

        const double loopLatency = testsupport::median(project.latencyMs),
                     stall = testsupport::median(project.stallMs),
                     full = testsupport::median(fullMs);
        std::printf("%-16s %11.1f ms %13.1f ms %15.1f ms %11.1fx %11.1fx\n",
                    qPrintable(QFileInfo(big).fileName()), loopLatency, stall, full,
                    stall > 0 ? full / stall : 0.0, loopLatency > 0 ? full / loopLatency : 0.0);
    }
    return 0;
}
