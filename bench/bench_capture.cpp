// Live-view capture cost on the display it is given, for the tiles of its first three
// monitors in a 300-pixel-wide panel, each capture path side by side:
//   full size - the monitor is copied whole and the tile scales it while painting;
//   scaled    - the X server scales it down to the tile's size before the transfer.
// Figures: one capture (ms, and the X server's CPU time for it) and one paint of a tile's
// picture (ms), then three tiles running for some seconds: capture passes per second, CPU
// milliseconds per second of this program and of the X server, CPU per pass (both
// together) and the share of one core that the three tiles cost.
// Needs an X display, e.g. three monitors of one size:
//   scripts/virtual-display --monitors 1920x1080   (or 3840x2160)
// and the server's process id for its CPU time (the PID that script prints).
// Usage: bench_capture [--xserver-pid N] [--seconds S]
#include "core/common.h"
#include "core/lang.h"
#include "core/screens.h"
#include "platform/screen_capture.h"
#include "liveview/monitor_screen.h"
#include "liveview/monitor_views.h"
#include "support/measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// CPU milliseconds of another process (the X server), -1 when unknown.
double ProcessCpuMs(long pid)
{
    if (pid <= 0)
        return -1;
    FILE* f = std::fopen(QStringLiteral("/proc/%1/stat").arg(pid).toLocal8Bit().constData(), "r");
    if (!f)
        return -1;
    char buf[1024] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const char* p = std::strrchr(buf, ')');  // the command name may hold blanks
    if (!p || n == 0)
        return -1;
    unsigned long utime = 0;
    unsigned long stime = 0;
    // Fields after the name: state(3) ... utime(14) stime(15).
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1;
    return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Serves events for `ms` milliseconds the way the program's event loop does (QTest::qWait
// polls every 10 ms, which would delay the tiles' steps and add wake-ups of its own).
void RunEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double CpuMs()
{
    return testsupport::processCpuSeconds() * 1000.0;
}

std::atomic<int> g_grabs{0};

// Counts the captures of the running tiles.
class CountingGrabber final : public TScreenGrabber {
public:
    explicit CountingGrabber(std::unique_ptr<TScreenGrabber> inner) : m_inner(std::move(inner)) {}
    using TScreenGrabber::Grab;
    bool Grab(const QRect& rect, const QSize& size, QImage& target) override
    {
        ++g_grabs;
        return m_inner && m_inner->Grab(rect, size, target);
    }

private:
    std::unique_ptr<TScreenGrabber> m_inner;
};

struct Path {
    CaptureMethod method;
    CaptureScaling scaling;
};

struct Figures {
    double captureMs = -1;
    double captureServerMs = -1;  // the X server's CPU time per capture
    double paintMs = -1;
    QSize delivered;
    double passesPerSecond = -1;
    double cpuMsPerSecond = -1;
    double serverCpuMsPerSecond = -1;
    double cpuMsPerPass = -1;  // program + X server
    double coreShare = -1;     // per cent of one core, program + X server
};

long g_serverPid = 0;
int g_seconds = 5;

// The vertical tile list of every monitor in a panel 300 pixels wide, shown.
struct Panel {
    QScrollArea area;
    TLanguage language;
    TMyMonitorsScreen list;
    explicit Panel(const TfMonitorScreen::GrabberFactory& grabbers = {}) : list(language, ReadMonitorList, grabbers)
    {
        area.resize(300, 1000);
        area.show();
        list.CreateMonitorViews(&area, true);
    }
};

Figures Measure(const Path& path, const QRect& monitor, const QSize& tilePicture, const QSize& viewSize)
{
    Figures f;
    auto grabber = CreateX11Grabber(path.method, path.scaling);
    QImage picture;
    if (!grabber || !grabber->Grab(monitor, tilePicture, picture))
        return f;
    f.delivered = picture.size();
    std::vector<double> grabs;
    const double server0 = ProcessCpuMs(g_serverPid);
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        grabber->Grab(monitor, tilePicture, picture);
        grabs.push_back(t.nsecsElapsed() / 1e6);
    }
    f.captureMs = testsupport::median(grabs);
    if (server0 >= 0)
        f.captureServerMs = (ProcessCpuMs(g_serverPid) - server0) / 200;

    // A tile's picture control, painted synchronously.
    TImage32View view;
    view.resize(viewSize);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        std::fprintf(stderr, "the picture control was not exposed; paint figures may be off\n");
    std::vector<double> paints;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer t;
        t.start();
        view.SetPicture(picture, monitor.center() - monitor.topLeft(), monitor.size());
        view.repaint();
        paints.push_back(t.nsecsElapsed() / 1e6);
    }
    f.paintMs = testsupport::median(paints);
    view.hide();

    // Three tiles capturing.
    {
        Panel panel([path] { return std::make_unique<CountingGrabber>(CreateX11Grabber(path.method, path.scaling)); });
        TMyMonitorsScreen& list = panel.list;
        const int tiles = std::min(3, list.Count());
        for (int i = 0; i < tiles; ++i)
            list.Tile(i)->Start_ScreenUpdate_Task();
        RunEventLoop(500);  // settle
        const double cpu0 = CpuMs();
        const double server0 = ProcessCpuMs(g_serverPid);
        const int grabs0 = g_grabs;
        QElapsedTimer wall;
        wall.start();
        RunEventLoop(g_seconds * 1000);
        const double seconds = wall.elapsed() / 1000.0;
        const double cpu = CpuMs() - cpu0;
        const int passes = g_grabs - grabs0;
        f.cpuMsPerSecond = cpu / seconds;
        f.passesPerSecond = passes / seconds;
        if (server0 >= 0) {
            const double server = ProcessCpuMs(g_serverPid) - server0;
            f.serverCpuMsPerSecond = server / seconds;
            f.coreShare = (cpu + server) / seconds / 10.0;
            if (passes > 0)
                f.cpuMsPerPass = (cpu + server) / passes;
        }
    }
    return f;
}

const char* Cell(double v)
{
    static char buf[8][32];
    static int n = 0;
    char* b = buf[n++ % 8];
    if (v < 0)
        std::snprintf(b, 32, "%s", "n/a");
    else
        std::snprintf(b, 32, "%.2f", v);
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_capture: DISPLAY is not set. Start an X display first, e.g.\n"
                             "  scripts/virtual-display --monitors 1920x1080\n"
                             "and export the DISPLAY it prints.\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--xserver-pid") == 0)
            g_serverPid = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0)
            g_seconds = std::max(1, std::atoi(argv[i + 1]));
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);

    const auto first = ScreenAt(0);
    if (!first) {
        std::fprintf(stderr, "bench_capture: no monitor\n");
        return 2;
    }
    const QRect monitor = first->rect;
    std::printf("monitors:");
    for (int i = 0; i < std::min(3, ScreenCount()); ++i)
        if (const auto s = ScreenAt(i))
            std::printf(" %s %dx%d", qPrintable(s->deviceName), s->rect.width(), s->rect.height());
    std::printf("\n");

    // The picture control of the first monitor's tile in a 300-pixel-wide panel.
    QSize viewSize;
    QSize tilePicture;
    {
        Panel panel;
        const TMyMonitorsScreen& list = panel.list;
        QTest::qWait(200);
        for (int i = 0; i < list.Count(); ++i)
            if (list.Tile(i) && list.Tile(i)->FMonitorInfo.deviceName == first->deviceName) {
                viewSize = list.Tile(i)->Image32->size();
                tilePicture = list.Tile(i)->Image32->FittedSize(monitor.size());
            }
    }
    std::printf("tile picture control %dx%d; the monitor fits it at %dx%d\n", viewSize.width(), viewSize.height(),
                tilePicture.width(), tilePicture.height());

    const Path paths[] = {{CaptureMethod::Shm, CaptureScaling::FullSize},
                          {CaptureMethod::GetImage, CaptureScaling::FullSize},
                          {CaptureMethod::Shm, CaptureScaling::Server},
                          {CaptureMethod::GetImage, CaptureScaling::Server}};
    Figures f[4];
    for (int i = 0; i < 4; ++i)
        f[i] = Measure(paths[i], monitor, tilePicture, viewSize);

    std::printf("%-44s %23s %23s\n", "", "full size", "scaled by the X server");
    std::printf("%-44s %11s %11s %11s %11s\n", "", "xcb-shm", "GetImage", "xcb-shm", "GetImage");
    const auto row = [&](const char* label, double Figures::*field) {
        std::printf("%-44s %11s %11s %11s %11s\n", label, Cell(f[0].*field), Cell(f[1].*field), Cell(f[2].*field),
                    Cell(f[3].*field));
    };
    std::printf("%-44s", "picture delivered");
    for (const Figures& x : f)
        std::printf(" %11s", qPrintable(QStringLiteral("%1x%2").arg(x.delivered.width()).arg(x.delivered.height())));
    std::printf("\n");
    row("capture pass, ms (median of 200)", &Figures::captureMs);
    row("capture pass: X server CPU ms (mean of 200)", &Figures::captureServerMs);
    row("tile paint, ms (median of 60)", &Figures::paintMs);
    row("3 tiles: capture passes per second", &Figures::passesPerSecond);
    row("3 tiles: program CPU ms per second", &Figures::cpuMsPerSecond);
    row("3 tiles: X server CPU ms per second", &Figures::serverCpuMsPerSecond);
    row("3 tiles: CPU ms per pass (program + X)", &Figures::cpuMsPerPass);
    row("3 tiles: % of one core (program + X)", &Figures::coreShare);
    if (g_serverPid <= 0)
        std::printf("(pass --xserver-pid N to count the X server's CPU time as well)\n");
    return 0;
}
