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

}  // namespace testsupport
