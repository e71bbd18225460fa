// Live-view capture cost: milliseconds per capture of one 1920x1080 monitor, per paint of
// its tile on the main thread, and the program's CPU time per second while three tiles
// run, for MIT-SHM and for plain GetImage side by side.
// Needs an X display (e.g. scripts/virtual-display); starts none itself.
// Usage: bench_capture [--xserver-pid N]
#include "core/common.h"
#include "core/screens.h"
#include "platform/screen_capture.h"
#include "show/monitor_screen.h"
#include "show/monitor_views.h"
#include "support/measure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

struct Figures {
    double captureMs = -1;
    double paintMs = -1;
    double cpuMsPerSecond = -1;
    double serverCpuMsPerSecond = -1;
};

long g_serverPid = 0;

Figures Measure(CaptureMethod method, const QRect& monitor)
{
    Figures f;
    auto grabber = CreateX11Grabber(method);
    QImage picture;
    if (!grabber || !grabber->Grab(monitor, picture))
        return f;
    std::vector<double> grabs;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer t;
        t.start();
        grabber->Grab(monitor, picture);
        grabs.push_back(t.nsecsElapsed() / 1e6);
    }
    f.captureMs = testsupport::median(grabs);

    // A tile's picture control at a typical panel width, painted synchronously.
    TImage32View view;
    view.resize(300, 169);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        std::fprintf(stderr, "the picture control was not exposed; paint figures may be off\n");
    std::vector<double> paints;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer t;
        t.start();
        view.SetPicture(picture, QPoint(960, 540));
        view.repaint();
        paints.push_back(t.nsecsElapsed() / 1e6);
    }
    f.paintMs = testsupport::median(paints);
    view.hide();

    // Three tiles capturing for three seconds.
    TfMonitorScreen::SetGrabberFactory([method] { return CreateX11Grabber(method); });
    {
        QScrollArea area;
        area.resize(300, 900);
        area.show();
        TMyMonitorsScreen list;
        list.FillMonitorNames();
        list.CreateMonitorViews(&area, true);
        const int tiles = std::min(3, list.Count());
        for (int i = 0; i < tiles; ++i)
            list.Tile(i)->Start_ScreenUpdate_Task();
        QTest::qWait(500);  // settle
        const double cpu0 = CpuMs();
        const double server0 = ProcessCpuMs(g_serverPid);
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(3000);
        const double seconds = wall.elapsed() / 1000.0;
        f.cpuMsPerSecond = (CpuMs() - cpu0) / seconds;
        if (server0 >= 0)
            f.serverCpuMsPerSecond = (ProcessCpuMs(g_serverPid) - server0) / seconds;
    }
    TfMonitorScreen::SetGrabberFactory({});
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_capture: DISPLAY is not set. Start an X display first, e.g.\n"
                             "  eval $(scripts/virtual-display | grep DISPLAY) && export DISPLAY\n");
        return 2;
    }
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--xserver-pid") == 0)
            g_serverPid = std::atol(argv[i + 1]);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);

    QRect monitor;
    for (int i = 0; i < ScreenCount(); ++i)
        if (const auto s = ScreenAt(i); s && s->rect.size() == QSize(1920, 1080))
            monitor = s->rect;
    if (monitor.isNull()) {
        monitor = ScreenAt(0) ? ScreenAt(0)->rect : QRect();
        std::printf("no 1920x1080 monitor; measuring %dx%d\n", monitor.width(), monitor.height());
    }
    std::printf("monitors: %d; capture of %dx%d at %d,%d\n", ScreenCount(), monitor.width(), monitor.height(),
                monitor.x(), monitor.y());
    const Figures shm = Measure(CaptureMethod::Shm, monitor);
    const Figures plain = Measure(CaptureMethod::GetImage, monitor);
    const auto cell = [](double v) {
        static char buf[4][32];
        static int n = 0;
        char* b = buf[n++ % 4];
        if (v < 0)
            std::snprintf(b, 32, "%s", "n/a");
        else
            std::snprintf(b, 32, "%.2f", v);
        return b;
    };
    std::printf("%-36s %12s %12s\n", "", "xcb-shm", "GetImage");
    std::printf("%-36s %12s %12s\n", "capture pass, ms (median of 60)", cell(shm.captureMs), cell(plain.captureMs));
    std::printf("%-36s %12s %12s\n", "tile paint, ms (median of 60)", cell(shm.paintMs), cell(plain.paintMs));
    std::printf("%-36s %12s %12s\n", "3 tiles: CPU ms per second", cell(shm.cpuMsPerSecond),
                cell(plain.cpuMsPerSecond));
    std::printf("%-36s %12s %12s\n", "3 tiles: X server CPU ms per second", cell(shm.serverCpuMsPerSecond),
                cell(plain.serverCpuMsPerSecond));
    if (g_serverPid <= 0)
        std::printf("(pass --xserver-pid N to count the X server's CPU time as well)\n");
    return 0;
}
