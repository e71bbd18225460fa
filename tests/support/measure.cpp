/*
 * Produces timing and CPU figures for the benchmarks on Linux: wall-clock times and their medians,
 * this process's CPU time from getrusage, and another process's CPU time from its /proc stat file.
 * Event-loop helpers keep the real loop serving while something is measured. cpuWhileServing
 * combines these by reading both CPU clocks around serveFor.
 */
#include "support/measure.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle value: {1, 2, 3, 4} gives 3. An empty list
    // gives 0.
    return values[values.size() / 2];
}

double processCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double timeMs(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double medianCallUs(int runs, const std::function<void()>& f)
{
    std::vector<double> us;
    us.reserve(size_t(std::max(runs, 0)));
    for (int i = 0; i < runs; ++i)
        us.push_back(timeMs(f) * 1000.0);
    return median(std::move(us));
}

double otherProcessCpuSeconds(long pid)
{
    if (pid <= 0)
        return -1;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.read(4096);
    const int close = stat.lastIndexOf(')');  // the command name may hold blanks
    if (close < 0)
        return -1;
    // Scanning starts two bytes past the last ')', at the state letter. Eleven fields are skipped,
    // counting the state, which leaves utime and stime, both counted in clock ticks.
    unsigned long utime = 0;
    unsigned long stime = 0;
    // Fields after the name: state(3) ... utime(14) stime(15).
    if (std::sscanf(stat.constData() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
                    &stime) != 2)
        return -1;
    // Ticks become seconds through sysconf: 250 ticks at 100 per second give 2.5 s.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

bool haveDisplay(const char* benchName)
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    std::fprintf(stderr, "%s: DISPLAY is not set. Start an X display first, e.g.\n"
                         "  eval $(scripts/virtual-display | grep DISPLAY) && export DISPLAY\n", benchName);
    return false;
}

long xserverPidArgument(int argc, char** argv)
{
    // The flag needs a value after it, so a trailing --xserver-pid is ignored; a value that is not
    // a number gives 0 through atol.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--xserver-pid") == 0)
            return std::atol(argv[i + 1]);
    return 0;
}

void serveFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool serveUntil(const std::function<bool()>& done, int everyMs, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer t;
    t.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() >= ms)
            loop.quit();
    });
    poll.start(everyMs);
    // When done already holds, the loop is never entered. The result is tested once more
    // afterwards, so a condition that becomes true right at the deadline still counts.
    if (!done())
        loop.exec();
    return done();
}

std::pair<double, double> cpuWhileServing(int ms, long serverPid, QTimer* timer)
{
    const double cpu0 = processCpuSeconds();
    const double server0 = otherProcessCpuSeconds(serverPid);
    if (timer)
        timer->start();
    serveFor(ms);
    if (timer)
        timer->stop();
    const double server1 = otherProcessCpuSeconds(serverPid);
    // The server figure is -1 when its first reading failed.
    return {processCpuSeconds() - cpu0, server0 >= 0 ? server1 - server0 : -1.0};
}

}  // namespace testsupport
