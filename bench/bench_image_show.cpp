// Image show: from a show button (LoadCurrentImage + show) and from the loop's decision to
// the new picture painted in the window, with the longest main-thread stall in each, for
// large pictures on a 1920x1080 monitor; compared with a reduced decode and fit of the same
// file alone (what the show cannot do faster). On an X display (QT_QPA_PLATFORM=xcb) the show
// button is also set against an image viewer started on the same file and monitor (feh, from
// its start to the picture's first pixel on the screen), in the same rounds.
//
// Run: build/bench_image_show [repetitions]   (offscreen unless QT_QPA_PLATFORM says xcb;
// makes its pictures with Qt and ffmpeg)
#include "imaging/image_io.h"
#include "core/monitor_project.h"
#include "core/screens.h"
#include "show/image_show.h"
#include "support/first_window.h"
#include "support/heartbeat.h"
#include "support/image_fixtures.h"
#include "support/measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Notes when the window's view has painted a picture other than `before`: the moment the
// event loop comes back from that paint (and from the flush that goes with it).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(TfImageShow& w) : m_w(w)
    {
        m_view = w.findChild<QWidget*>(QStringLiteral("ImageEnView"));
        m_view->installEventFilter(this);
    }
    void Expect() { m_before = m_w.ShownImage().cacheKey(), m_paintedAt = -1; }
    bool Painted() const { return m_paintedAt >= 0; }
    qint64 PaintedAt() const { return m_paintedAt; }
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_view && e->type() == QEvent::Paint && m_paintedAt < 0 && m_w.ShownImage().cacheKey() != m_before)
            QTimer::singleShot(0, this, [this] {
                if (m_paintedAt < 0)
                    m_paintedAt = clock.nsecsElapsed();
            });
        return false;
    }

private:
    TfImageShow& m_w;
    QWidget* m_view = nullptr;
    qint64 m_before = 0;
    qint64 m_paintedAt = -1;
};

// The project editor's part: the loop alternates between a small picture and the one measured.
class Project final : public TMonitorProjectLink {
public:
    QString small, big;
    std::function<void()> onDecision;
    QString GetFirstImageFile() override { return small; }
    QString GetNextImageFile(const QString& current) override
    {
        if (current == small) {
            if (onDecision)
                onDecision();
            return big;
        }
        return {};
    }
    QString GetFirstVideoFile() override { return {}; }
    QString GetNextVideoFile(const QString&) override { return {}; }
    void SetVideoControlsVisible(bool) override {}
    QObject* ProgressReceiver() override { return nullptr; }
    void RepaintFileList() override {}
};

}  // namespace

int main(int argc, char* argv[])
{
    mallopt(M_ARENA_MAX, 2);  // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM",
                QByteArray("offscreen:configfile=") + VANTRELO_SOURCE_DIR "/tests/screens.json");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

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

    int monitor = 0;  // the largest
    for (int i = 1; i < ScreenCount(); ++i)
        if (ScreenAt(i)->rect.width() * ScreenAt(i)->rect.height()
            > ScreenAt(monitor)->rect.width() * ScreenAt(monitor)->rect.height())
            monitor = i;
    const QSize area = ScreenAt(monitor)->rect.size();
    std::printf("platform %s, monitor %dx%d, %d repetitions, medians; stall: median of each run's longest\n"
                "main-thread gap (of which main-thread CPU), max: the largest gap of all runs\n",
                qPrintable(QGuiApplication::platformName()), area.width(), area.height(), reps);
    std::printf("%-15s %10s %10s %6s %19s %10s %6s %19s\n", "picture", "decode+fit", "button", "ratio",
                "stall (cpu) max", "loop step", "ratio", "stall (cpu) max");

    // The peer, when it can run here: on the monitor's rectangle, the picture fitted into it.
    const QString feh = QGuiApplication::platformName() == QLatin1String("xcb")
                            ? QStandardPaths::findExecutable(QStringLiteral("feh"))
                            : QString();
    const QRect monitorRect = ScreenAt(monitor)->rect;
    const auto runFeh = [&](const QString& file) {
        testsupport::FirstWindowRun run;
        run.program = feh;
        run.args = QStringList{QStringLiteral("--no-menus"), QStringLiteral("--borderless"),
                               QStringLiteral("--auto-zoom"), QStringLiteral("--scale-down"),
                               QStringLiteral("--geometry"),
                               QStringLiteral("%1x%2+%3+%4")
                                   .arg(monitorRect.width())
                                   .arg(monitorRect.height())
                                   .arg(monitorRect.x())
                                   .arg(monitorRect.y()),
                               file};
        run.changedPixel = monitorRect.center();
        return testsupport::MsToFirstWindow(run);
    };
    if (feh.isEmpty())
        std::printf("feh is compared on an X display only, when installed (apt-get install feh)\n");

    testsupport::Heartbeat beat(1);
    for (const QString& big : {jpg, png, jp2}) {
        if (!QFileInfo::exists(big))
            continue;
        // The reduced decode and fit alone.
        std::vector<double> decodeMs;
        for (int i = 0; i < reps; ++i) {
            QElapsedTimer t;
            t.start();
            const QImage shown = LoadImageToCover(big, area, 0);
            decodeMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }

        TfImageShow window;
        Project project;
        project.small = small;
        project.big = big;
        window.ParentMonitorProject = &project;
        window.MonitorNum = monitor;
        PaintWatch watch(window);
        watch.clock.start();
        auto waitPainted = [&] { return testsupport::serveUntil([&] { return watch.Painted(); }, 2, 20000); };

        // A show button: the single picture asked for and the window shown (or, visible
        // already, its loop restarted), from the small picture to the big one each time.
        std::vector<double> buttonMs, buttonStall, buttonStallCpu, fehMs;
        for (int i = 0; i < reps; ++i) {
            window.FPauseSec = 0;
            window.FFileName = small;
            window.LoadCurrentImage();
            testsupport::serveUntil([&] { return !window.IsLoadingImage(); }, 2, 5000);
            if (i % 2 == 0)
                window.close();
            QCoreApplication::processEvents();
            if (!feh.isEmpty() && !window.isVisible()) {
                testsupport::serveFor(50);  // the closed window gone from the screen
                if (const double ms = runFeh(big); ms >= 0)
                    fehMs.push_back(ms);
            }
            watch.Expect();
            beat.Reset();
            const qint64 start = watch.clock.nsecsElapsed();
            window.FFileName = big;
            window.LoadCurrentImage();
            if (window.isVisible())
                window.StartProcessLoop();
            else
                window.show();
            if (!waitPainted())
                break;
            buttonMs.push_back(double(watch.PaintedAt() - start) / 1e6);
            buttonStall.push_back(beat.MaxGapMs());
            buttonStallCpu.push_back(beat.MaxGapCpuMs());
        }

        // The loop: a pause of one second, alternating with the small picture.
        std::vector<double> loopMs, loopStall, loopStallCpu;
        qint64 decidedAt = -1;
        project.onDecision = [&] {
            watch.Expect();
            beat.Reset();
            decidedAt = watch.clock.nsecsElapsed();
        };
        window.FPauseSec = 1;
        window.FFileName = small;
        window.LoadCurrentImage();
        window.StartProcessLoop();
        testsupport::serveUntil(
            [&] {
                if (decidedAt >= 0 && watch.Painted()) {
                    loopMs.push_back(double(watch.PaintedAt() - decidedAt) / 1e6);
                    loopStall.push_back(beat.MaxGapMs());
                    loopStallCpu.push_back(beat.MaxGapCpuMs());
                    decidedAt = -1;
                }
                return int(loopMs.size()) >= reps;
            },
            2, reps * 5000 + 10000);
        window.close();

        const double decode = testsupport::median(decodeMs), button = testsupport::median(buttonMs),
                     loop = testsupport::median(loopMs);
        auto most = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
        using testsupport::median;
        std::printf("%-15s %7.1f ms %7.1f ms %5.2fx %5.1f (%4.1f) %5.1f ms %7.1f ms %5.2fx %5.1f (%4.1f) %5.1f ms\n",
                    qPrintable(QFileInfo(big).fileName()), decode, button, decode > 0 ? button / decode : 0.0,
                    median(buttonStall), median(buttonStallCpu), most(buttonStall), loop,
                    decode > 0 ? loop / decode : 0.0, median(loopStall), median(loopStallCpu), most(loopStall));
        if (!fehMs.empty())
            std::printf("%-15s %10s %7.1f ms against feh %.1f ms from its start: %.2fx\n", "", "", button,
                        median(fehMs), button / median(fehMs));
    }
    return 0;
}
