// Video show figures on a real X display (run under scripts/virtual-display): time from a
// start to the first frame on screen for a 1080p H.264 clip, the black gap between two
// videos of a loop, and CPU per playing monitor with libmpv's default output (software GL
// here) against the mpv player on the same monitor with --gpu-sw=yes, in interleaved rounds,
// measured while the program's own event loop runs and sleeps as it does in use.
#include "core/screens.h"
#include "show/video_show.h"
#include "support/clips.h"
#include "support/measure.h"

#include <clocale>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Stands in for the monitor project. Only the video list is answered; image queries come back
// empty. ProgressReceiver hands back the object itself, so the show gets a live QObject rather
// than null.
class Project : public QObject, public TMonitorProjectLink {
public:
    // The order the show plays in. GetFirstVideoFile gives element 0, and GetNextVideoFile gives
    // the entry after the current one.
    QStringList files;
    QString GetFirstVideoFile() override { return files.value(0); }
    QString GetNextVideoFile(const QString& cur) override
    {
        // indexOf matches exactly. With {red, blue}, cur = blue gives i = 1, and value(2) is out
        // of range, so an empty string comes back. A file not in the list gives an empty string
        // too.
        const qsizetype i = files.indexOf(cur);
        return i < 0 ? QString() : files.value(i + 1);
    }
    QString GetFirstImageFile() override { return {}; }
    QString GetNextImageFile(const QString&) override { return {}; }
    void RepaintFileList() override {}
    void SetVideoControlsVisible(bool) override {}
    QObject* ProgressReceiver() override { return this; }
};

// What the probe sees. Red and Blue match the two test clips; anything else, including black
// between videos or a failed grab, is Other.
enum class Seen { Other, Red, Blue };

Seen colourAt(const QRect& r)
{
    // Grabs the screen area r from the root window (id 0), so it reads whatever is on the X screen
    // there, not just this program's window.
    const QImage im = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    if (im.isNull())
        return Seen::Other;
    // Only the centre pixel is classified: (8, 8) for the 16x16 probe. A channel must be above 180
    // while the other two stay below 80.
    const QRgb p = im.pixel(im.width() / 2, im.height() / 2);
    if (qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80)
        return Seen::Red;
    if (qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80)
        return Seen::Blue;
    return Seen::Other;
}

// A video show window for `project` on `monitor`, with its player, shown and settled.
std::unique_ptr<TfVideoShow> openShow(Project& project, int monitor)
{
    auto w = std::make_unique<TfVideoShow>();
    w->MonitorNum = monitor;
    w->ParentMonitorProject = &project;
    w->CreatePlayer();
    w->show();
    testsupport::serveFor(300);
    return w;
}

}  // namespace

// Without an X display it prints a note and returns 0, so a run on a machine without a display
// still ends without an error code.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("bench_video_show needs an X display (scripts/virtual-display)\n");
        return 0;
    }
    mallopt(M_ARENA_MAX, 2);  // as the program does
    // xcb, so that grabWindow reads the real X screen the video is drawn on.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Scaling off keeps the monitor rect and probe in device pixels, the same units grabWindow
    // takes.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    const QSize hd(1920, 1080);
    const QString red = testsupport::makeClip(dir.path(), "red.mp4", "red", 3, hd);
    const QString blue = testsupport::makeClip(dir.path(), "blue.mp4", "blue", 3, hd);
    const QString cpuClip = testsupport::makeClip(dir.path(), "cpu.mp4", "0x808080", 8, hd);
    if (red.isEmpty() || blue.isEmpty() || cpuClip.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }
    // Uses the second monitor when there is one, otherwise the first.
    const int monitor = ScreenCount() > 1 ? 1 : 0;
    const QRect rect = ScreenAt(monitor)->rect;
    // A 16x16 square centred on the monitor. For a 1920x1080 monitor at the origin, rect.center()
    // is (959, 539), so the probe covers (951, 531) to (966, 546).
    const QRect probe(rect.center() - QPoint(8, 8), QSize(16, 16));

    {
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // the default video output
        Project project;
        const auto show = openShow(project, monitor);
        TfVideoShow& w = *show;
        std::vector<double> firstFrame;
        // Starts alternate red and blue so each start must change the colour under the probe.
        // Otherwise the previous start's frame would satisfy the wait at once.
        for (int i = 0; i < 8; ++i) {
            const QString file = i % 2 ? blue : red;
            const Seen want = i % 2 ? Seen::Blue : Seen::Red;
            w.FFileName = file;
            QElapsedTimer t;
            t.start();
            w.StartPlay();
            // The wait's result is not checked. A start whose colour never appears is still
            // counted, with the time the wait took.
            testsupport::serveUntil([&] { return colourAt(probe) == want; }, 2, 10000);
            firstFrame.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("start -> first frame on screen, 1080p H.264, default output: median %.0f ms (min %.0f, max %.0f, %zu starts)\n",
                    testsupport::median(firstFrame), *std::min_element(firstFrame.begin(), firstFrame.end()),
                    *std::max_element(firstFrame.begin(), firstFrame.end()), firstFrame.size());

        // A loop red -> blue -> red ...: the time between the last red frame and the first blue.
        project.files = {red, blue};
        // With FLoop set, the show asks the project for the next file, so red is followed by blue
        // through GetNextVideoFile.
        w.FLoop = true;
        w.FFileName = red;
        w.StartPlay();
        std::vector<double> gaps;
        QElapsedTimer clock;
        clock.start();
        qint64 lastColourAt = 0;
        int polls = 0;
        Seen lastColour = Seen::Other;
        testsupport::serveUntil(
            [&] {
                const Seen s = colourAt(probe);
                const qint64 now = clock.elapsed();
                // Other polls neither end nor start a gap, so a gap runs from the last poll
                // showing the old colour to the first poll showing the new one. For example, red
                // last seen at 3010 ms and blue first seen at 3060 ms records 50.
                if (s != Seen::Other) {
                    if (lastColour != Seen::Other && s != lastColour)
                        gaps.push_back(double(now - lastColourAt));
                    lastColour = s;
                    lastColourAt = now;
                }
                ++polls;
                // Stops after four colour changes, or when the 20 s limit passes.
                return gaps.size() >= 4;
            },
            1, 20000);
        // The poll count gives the mean time between grabs. max(polls, 1) keeps the division
        // defined if no poll ran.
        std::printf("loop: last frame of one video -> first frame of the next: median %.0f ms (%zu changes, "
                    "screen polled every %.1f ms; each video is left with 1 s still to play)\n",
                    testsupport::median(gaps), gaps.size(), double(clock.elapsed()) / std::max(polls, 1));
        w.close();
    }

    // How long the main thread stands still while a video starts: the longest gap between the
    // ticks of a 10 ms timer, from the start until the window checks its progress (the display
    // test only bounds it at 1 s).
    {
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // the default video output
        const QString corrupt = testsupport::makeCorruptFile(dir.path(), "corrupt.mp4");
        // Each file gets a new project and window, so the corrupt file's starts do not follow on
        // from the playable ones in the same window.
        for (const QString& file : {red, corrupt}) {
            Project project;
            const auto show = openShow(project, monitor);
            TfVideoShow& w = *show;
            std::vector<double> longest;
            for (int i = 0; i < 8; ++i) {
                QElapsedTimer last;
                qint64 maxGap = 0;
                QTimer beat;
                beat.setTimerType(Qt::PreciseTimer);
                // The first tick only starts the clock. Every later tick records the time since
                // the previous one; ticks at 0, 10, 20 and 250 ms give a maxGap of 230.
                QObject::connect(&beat, &QTimer::timeout, [&] {
                    if (last.isValid())
                        maxGap = std::max(maxGap, last.elapsed());
                    last.start();
                });
                beat.start(10);
                w.FFileName = file;
                w.StartPlay();
                QElapsedTimer t;
                t.start();
                // Events are served in 2 ms slices until the status timer runs or 6 s pass, so the
                // heartbeat keeps ticking while the start is watched.
                while (!w.TimerShowStatus->isActive() && t.elapsed() < 6000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                // Another 300 ms is served so that a stall just after the status timer starts is
                // still caught.
                testsupport::serveFor(300);
                beat.stop();
                longest.push_back(double(maxGap));
            }
            std::printf("longest gap between 10 ms heartbeats while a %s video starts: median %.0f ms (max %.0f, %zu starts)\n",
                        file == red ? "playable" : "corrupt", testsupport::median(longest),
                        *std::max_element(longest.begin(), longest.end()), longest.size());
            w.close();
        }
    }

    // CPU while one monitor plays 1080p25: the program with its default output against the
    // mpv player (when installed) with a software renderer, in alternating rounds.
    qputenv("VANTRELO_MPV_OPTIONS", "ao=null");
    const bool havePeer = !QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty();
    std::vector<double> ours, peer;
    // Three rounds, each playing ours and then mpv, so a change in machine load during the run
    // falls on both sides.
    for (int round = 0; round < 3; ++round) {
        {
            Project project;
            TfVideoShow w;
            w.MonitorNum = monitor;
            w.ParentMonitorProject = &project;
            w.CreatePlayer();
            w.FFileName = cpuClip;
            w.FLoop = true;
            w.show();
            w.StartPlay();
            // A round where the player never reaches play within the wait adds no figure to ours.
            if (testsupport::serveUntil([&] { return w.FPlayer->GetState() == TMPVPlayerState::mpsPlay; }, 5, 10000)) {
                // The first 500 ms of playing are skipped before the CPU clock is read.
                testsupport::serveFor(500);
                const double c0 = testsupport::processCpuSeconds();
                QElapsedTimer t;
                t.start();
                testsupport::serveFor(4000);
                // CPU seconds of the whole process over wall seconds, times 100, gives percent of
                // one core. For example, 1.2 s of CPU in 4.0 s gives 30.
                ours.push_back(100.0 * (testsupport::processCpuSeconds() - c0) / (t.nsecsElapsed() / 1e9));
            }
            w.close();
        }
        // Without mpv, only the program's own figure is gathered.
        if (!havePeer)
            continue;
        QProcess mpv;
        // A borderless, looping window placed exactly on the monitor's rect, with the user's mpv
        // config ignored, so both sides play the same clip on the same area.
        mpv.start(QStringLiteral("mpv"),
                  {QStringLiteral("--no-config"), QStringLiteral("--gpu-sw=yes"), QStringLiteral("--ao=null"),
                   QStringLiteral("--loop-file=inf"), QStringLiteral("--no-border"), QStringLiteral("--really-quiet"),
                   QStringLiteral("--geometry=%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()),
                   cpuClip});
        // If mpv fails to start, the round keeps its own figure but adds none for mpv.
        if (!mpv.waitForStarted())
            continue;
        // Gives mpv 1.5 s to open and begin playing before it is measured.
        testsupport::serveFor(1500);
        const auto cpuOf = [pid = mpv.processId()] {
            QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!f.open(QIODevice::ReadOnly))
                return 0.0;
            const QByteArray stat = f.readAll();
            // The text after the last ") " starts at stat field 3, because the command name may
            // hold spaces. Indices 11 and 12 are fields 14 and 15, utime and stime, counted in
            // clock ticks, which the _SC_CLK_TCK division turns into seconds. An unreadable or
            // short file gives 0.
            const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            return fields.size() > 12 ? (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK)) : 0.0;
        };
        const double c0 = cpuOf();
        QElapsedTimer t;
        t.start();
        testsupport::serveFor(4000);
        peer.push_back(100.0 * (cpuOf() - c0) / (t.nsecsElapsed() / 1e9));
        // Asks mpv to quit, and waits at most 3 s for it to end.
        mpv.terminate();
        mpv.waitForFinished(3000);
    }
    if (!ours.empty())
        std::printf("CPU while one monitor plays 1080p25 with the default output: median %.0f %% of one core "
                    "(%zu rounds)\n", testsupport::median(ours), ours.size());
    // The ratio divides by at least 0.1, so an mpv median of 0 does not divide by zero.
    if (!peer.empty() && !ours.empty())
        std::printf("mpv --gpu-sw=yes on the same monitor: median %.0f %% of one core; ratio %.2fx\n",
                    testsupport::median(peer), testsupport::median(ours) / std::max(testsupport::median(peer), 0.1));
    else if (!havePeer)
        std::printf("no mpv player installed (apt-get install mpv) to compare with\n");
    return 0;
}
