// The X11 layer's figures: hot key press to the pointer at the primary monitor's centre
// (the key pressed through XTEST by one long-running xdotool), and the cost of the mouse
// restriction's 200 ms check (barriers kept on the primary monitor, pointer put back).
// Needs an X display (e.g. scripts/virtual-display); starts none itself.
// Usage: bench_platform [--xserver-pid N]
#include "platform/hot_key.h"
#include "platform/pointer_barriers.h"
#include "support/measure.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <vector>

using testsupport::median;

namespace {

long g_serverPid = 0;

QRect PrimaryRect()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect();
}

// The check that the main window's 200 ms timer runs.
void RestrictionCheck(TPointerBarriers& barriers)
{
    const QRect primary = PrimaryRect();
    barriers.SetRect(primary);
    PutCursorInside(primary);
}

void BenchHotKey()
{
    TGlobalHotKey hotKey(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    if (!hotKey.IsRegistered()) {
        std::printf("hot key: Ctrl+Alt+M could not be grabbed (held by another client?)\n");
        return;
    }
    QProcess xdotool;
    xdotool.start("xdotool", {"-"});  // reads its commands line by line from stdin
    if (!xdotool.waitForStarted(5000)) {
        std::printf("hot key: xdotool could not be started\n");
        return;
    }
    const QRect primary = PrimaryRect();
    const QPoint centre(primary.x() + primary.width() / 2, primary.y() + primary.height() / 2);
    QElapsedTimer clock;
    qint64 pressedAt = 0;
    std::vector<double> toActivated;
    std::vector<double> toMoved;
    int missed = 0;
    QEventLoop loop;
    QObject::connect(&hotKey, &TGlobalHotKey::activated, &loop, [&] {
        toActivated.push_back((clock.nsecsElapsed() - pressedAt) / 1e6);
        QCursor::setPos(centre);
        if (QCursor::pos() == centre)  // asks the server: the pointer is there
            toMoved.push_back((clock.nsecsElapsed() - pressedAt) / 1e6);
        loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        ++missed;
        loop.quit();
    });
    clock.start();
    for (int i = 0; i < 60; ++i) {
        QCursor::setPos(primary.x() + 100, primary.y() + 100);
        // A press in the same millisecond as the last release would pass for auto-repeat.
        QThread::msleep(5);
        pressedAt = clock.nsecsElapsed();
        xdotool.write("key --delay 0 ctrl+alt+m\n");
        xdotool.waitForBytesWritten(1000);
        timeout.start(2000);
        loop.exec();
        timeout.stop();
    }
    xdotool.closeWriteChannel();
    xdotool.waitForFinished(5000);
    std::printf("hot key: press written to activated, ms (median of %zu): %.2f\n", toActivated.size(),
                median(toActivated));
    std::printf("hot key: press written to pointer at (%d, %d), ms (median of %zu): %.2f\n", centre.x(), centre.y(),
                toMoved.size(), median(toMoved));
    if (missed)
        std::printf("hot key: %d presses not seen within 2 s\n", missed);
}

void BenchRestriction()
{
    TPointerBarriers barriers;
    if (!barriers.SetRect(PrimaryRect()))
        std::printf("restriction: no pointer barriers on this server; the put-back check alone is measured\n");

    // One check, repeated: the pointer is inside, so it costs one pointer query.
    const double checkUs = testsupport::medianCallUs(2000, [&] { RestrictionCheck(barriers); });
    std::printf("restriction: one check, us (median of 2000): %.1f, at 5 checks/s %.4f %% of a core\n",
                checkUs, checkUs * 5 / 1e6 * 100.0);

    // The 200 ms timer against the same event loop idle, in alternating 5 s rounds.
    constexpr int RoundMs = 5000;
    constexpr int Rounds = 3;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(200);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        RestrictionCheck(barriers);
        ++ticks;
    });
    std::vector<double> programShare;
    std::vector<double> serverShare;
    for (int round = 0; round < Rounds; ++round) {
        const auto idle = testsupport::cpuWhileServing(RoundMs, g_serverPid);
        const auto busy = testsupport::cpuWhileServing(RoundMs, g_serverPid, &timer);
        programShare.push_back((busy.first - idle.first) / (RoundMs / 1000.0) * 100.0);
        if (busy.second >= 0)
            serverShare.push_back((busy.second - idle.second) / (RoundMs / 1000.0) * 100.0);
    }
    std::printf("restriction: 200 ms timer (%d checks), program CPU above the idle loop: %.4f %% of a core"
                " (median of %d rounds of %d s; the timer's own wake-ups included, noisy on a shared machine)\n",
                ticks, median(programShare), Rounds, RoundMs / 1000);
    if (!serverShare.empty())
        std::printf("restriction: X server CPU above idle meanwhile: %.4f %% of a core (clock ticks of 10 ms:"
                    " coarse)\n",
                    median(serverShare));
    else
        std::printf("(pass --xserver-pid N to count the X server's CPU time as well)\n");

    // Putting the barriers up anew, as when the primary monitor changes.
    std::vector<double> rebuilds;
    const QRect primary = PrimaryRect();
    for (int i = 0; i < 200; ++i) {
        const QRect r = (i % 2) ? primary : primary.adjusted(0, 0, -1, 0);
        QElapsedTimer t;
        t.start();
        barriers.SetRect(r);
        rebuilds.push_back(t.nsecsElapsed() / 1e3);
    }
    std::printf("restriction: barriers rebuilt for a new rectangle, us (median of %zu): %.1f\n", rebuilds.size(),
                median(rebuilds));
}

}  // namespace

int main(int argc, char** argv)
{
    if (!testsupport::haveDisplay("bench_platform"))
        return 2;
    g_serverPid = testsupport::xserverPidArgument(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QGuiApplication app(argc, argv);
    BenchHotKey();
    BenchRestriction();
    return 0;
}
