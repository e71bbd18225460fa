// The main window's chrome on a real X display: a place switch (Ctrl+Alt+arrow) until every
// tile of the new panel captures again and until each shows a new picture; Ctrl+Alt+M
// pressed through XTEST (one long-running xdotool) until the pointer stands at the
// primary's centre; the CPU that the mouse restriction's 200 ms timer costs.
// Needs an X display with three monitors (scripts/virtual-display); starts none itself.
// Usage: bench_chrome [--xserver-pid N]
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "platform/hot_key.h"
#include "liveview/monitor_screen.h"
#include "liveview/monitor_views.h"
#include "ui/main_window.h"
#include "widgets/data_module.h"

#include "support/measure.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

using testsupport::median;

namespace {

long g_serverPid = 0;

// The tiles of one panel.
std::vector<TfMonitorScreen*> Tiles(const TfMain& w, bool vertical)
{
    const TMyMonitorsScreen* list = w.LiveViewList(vertical);
    return list ? list->Tiles() : std::vector<TfMonitorScreen*>();
}

// Serves events until `done` holds or `ms` pass; the time it took, -1 on time-out.
double ServeUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return t.nsecsElapsed() / 1e6;
}

void BenchPlaceSwitch(TfMain& w)
{
    std::vector<double> toRunning;
    std::vector<double> toPicture;
    int lost = 0;
    for (int i = 0; i < 20; ++i) {
        const int place = (i % 2) ? 2 : 3;
        const std::vector<TfMonitorScreen*> tiles = Tiles(w, place <= 2);
        std::vector<qint64> shown;
        for (const TfMonitorScreen* t : tiles)
            shown.push_back(t->Image32->Picture().cacheKey());
        QElapsedTimer clock;
        clock.start();
        w.SetMonitorsViewerPlace(place);
        double runningAt = 0;
        const double running = ServeUntil(
            [&] {
                for (const TfMonitorScreen* t : tiles)
                    if (t->IsStopSet() || !t->IsCaptureRunning())
                        return false;
                runningAt = clock.nsecsElapsed() / 1e6;
                return true;
            },
            5000);
        const double picture = ServeUntil(
            [&] {
                for (size_t k = 0; k < tiles.size(); ++k)
                    if (tiles[k]->Image32->Picture().cacheKey() == shown[k])
                        return false;
                return true;
            },
            5000);
        if (running < 0 || picture < 0) {
            ++lost;
            continue;
        }
        toRunning.push_back(runningAt);
        toPicture.push_back(clock.nsecsElapsed() / 1e6);
        ServeUntil([] { return false; }, 300);  // the relayout nudge and a settled panel
    }
    std::printf("place switch: to every tile of the new panel capturing (the switch itself), ms (median of %zu): %.2f\n",
                toRunning.size(), median(toRunning));
    std::printf("place switch: to a new picture in every tile, ms (median of %zu): %.1f\n", toPicture.size(),
                median(toPicture));
    if (lost)
        std::printf("place switch: %d switches did not complete within 5 s\n", lost);
}

void BenchHotKey(TfMain& w)
{
    if (!w.HotKey()) {
        std::printf("hot key: Ctrl+Alt+M is held by another client; not measured\n");
        return;
    }
    QProcess xdotool;
    xdotool.start("xdotool", {"-"});  // reads its commands line by line
    if (!xdotool.waitForStarted(5000)) {
        std::printf("hot key: xdotool could not be started\n");
        return;
    }
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const QPoint centre(primary.x() + primary.width() / 2, primary.y() + primary.height() / 2);
    QElapsedTimer clock;
    clock.start();
    qint64 pressedAt = 0;
    std::vector<double> toMoved;
    int missed = 0;
    QEventLoop loop;
    // Connected after the window's own handler: the pointer has been moved when this runs.
    const auto c = QObject::connect(w.HotKey(), &TGlobalHotKey::activated, &loop, [&] {
        if (QCursor::pos() == centre)  // asks the server
            toMoved.push_back((clock.nsecsElapsed() - pressedAt) / 1e6);
        loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        ++missed;
        loop.quit();
    });
    for (int i = 0; i < 40; ++i) {
        QCursor::setPos(primary.x() + 2500 % primary.width(), primary.y() + 100);
        QThread::msleep(5);  // a press in the millisecond of the last release passes for auto-repeat
        pressedAt = clock.nsecsElapsed();
        xdotool.write("key --delay 0 ctrl+alt+m\n");
        xdotool.waitForBytesWritten(1000);
        timeout.start(2000);
        loop.exec();
        timeout.stop();
    }
    QObject::disconnect(c);
    xdotool.closeWriteChannel();
    xdotool.waitForFinished(5000);
    std::printf("hot key: press written to the pointer at (%d, %d), ms (median of %zu): %.2f\n", centre.x(),
                centre.y(), toMoved.size(), median(toMoved));
    if (missed)
        std::printf("hot key: %d presses not seen within 2 s\n", missed);
}

void BenchRestriction(TfMain& w)
{
    // The tiles stay still meanwhile: their capture would drown the timer's cost.
    w.ToggleMonitorsViewer();
    w.chkMouseOnlyPrimary->setChecked(true);
    QCursor::setPos(960, 540);

    const double tickUs = testsupport::medianCallUs(2000, [&] { w.TimerMouseRestrictionTimer(); });
    std::printf("restriction: one timer tick, us (median of 2000): %.1f, at 5 ticks/s %.4f %% of a core\n",
                tickUs, tickUs * 5 / 1e6 * 100.0);

    // The window's event loop with the box ticked against the same loop with it cleared.
    constexpr int RoundMs = 5000;
    constexpr int Rounds = 5;
    std::vector<double> programShare;
    std::vector<double> serverShare;
    for (int round = 0; round < Rounds; ++round) {
        w.chkMouseOnlyPrimary->setChecked(false);
        const auto idle = testsupport::cpuWhileServing(RoundMs, g_serverPid);
        w.chkMouseOnlyPrimary->setChecked(true);
        const auto busy = testsupport::cpuWhileServing(RoundMs, g_serverPid);
        programShare.push_back((busy.first - idle.first) / (RoundMs / 1000.0) * 100.0);
        if (busy.second >= 0)
            serverShare.push_back((busy.second - idle.second) / (RoundMs / 1000.0) * 100.0);
    }
    w.chkMouseOnlyPrimary->setChecked(false);
    std::printf("restriction: box ticked, program CPU above the idle window: %.4f %% of a core (median of %d"
                " rounds of %d s; noisy on a shared machine)\n",
                median(programShare), Rounds, RoundMs / 1000);
    if (!serverShare.empty())
        std::printf("restriction: X server CPU above idle meanwhile: %.4f %% of a core (10 ms clock ticks)\n",
                    median(serverShare));
    else
        std::printf("(pass --xserver-pid N to count the X server's CPU time as well)\n");
    w.ToggleMonitorsViewer();
}

}  // namespace

int main(int argc, char** argv)
{
    if (!testsupport::haveDisplay("bench_chrome"))
        return 2;
    g_serverPid = testsupport::xserverPidArgument(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // no sound card; the default video output
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    TDM dm;
    TWorkSpacePaths paths;
    paths.Program_WorkSpaceSettingsFN = dir.filePath(QStringLiteral("settings.json"));
    {
        QFile f(paths.Program_WorkSpaceSettingsFN);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(R"({"MainWindow": {"Left": 100, "Top": 80, "Width": 1100, "Height": 700, "ShowMonitorsPlace": 2}})");
    }
    TLanguage language;
    auto w = std::make_unique<TfMain>(paths, &dm, language);
    w->show();
    if (ServeUntil([&] { return w->FReady; }, 20000) < 0) {
        std::printf("the main window did not finish its first showing\n");
        return 1;
    }
    ServeUntil([] { return false; }, 1000);
    BenchPlaceSwitch(*w);
    BenchHotKey(*w);
    BenchRestriction(*w);
    return 0;
}
