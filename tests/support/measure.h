// Small helpers for the figures the benchmarks print.
#pragma once

#include <functional>
#include <vector>

namespace testsupport {

double median(std::vector<double> values);
// CPU time of the whole process so far (user + system), seconds.
double processCpuSeconds();
// Wall-clock milliseconds that `f` takes.
double timeMs(const std::function<void()>& f);
// CPU time (user + system) of another process so far, seconds; -1 when it cannot be read.
double otherProcessCpuSeconds(long pid);
// For benches on an X display: false, with a hint on stderr, when DISPLAY is not set.
bool haveDisplay(const char* benchName);
// The number after "--xserver-pid" on the command line, 0 when there is none.
long xserverPidArgument(int argc, char** argv);

}  // namespace testsupport
