// Small helpers for the figures the benchmarks print.
#pragma once

#include <functional>
#include <utility>
#include <vector>

class QTimer;

namespace testsupport {

double median(std::vector<double> values);
// CPU time of the whole process so far (user + system), seconds.
double processCpuSeconds();
// Wall-clock milliseconds that `f` takes.
double timeMs(const std::function<void()>& f);
// Median wall-clock microseconds of `runs` calls of `f`.
double medianCallUs(int runs, const std::function<void()>& f);
// CPU time (user + system) of another process so far, seconds; -1 when it cannot be read.
double otherProcessCpuSeconds(long pid);
// For benches on an X display: false, with a hint on stderr, when DISPLAY is not set.
bool haveDisplay(const char* benchName);
// The number after "--xserver-pid" on the command line, 0 when there is none.
long xserverPidArgument(int argc, char** argv);

// Runs the real event loop for `ms` milliseconds: idle, it sleeps as the program's does.
void serveFor(int ms);
// Runs the event loop until `done` holds (tested every `everyMs`) or `ms` have passed; done().
bool serveUntil(const std::function<bool()>& done, int everyMs, int ms);
// CPU seconds of this process and of process `serverPid` (-1 when it cannot be read) while
// the event loop runs for `ms`, with `timer` (when given) running meanwhile.
std::pair<double, double> cpuWhileServing(int ms, long serverPid, QTimer* timer = nullptr);

}  // namespace testsupport
