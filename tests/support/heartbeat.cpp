/*
 * Measures how long the thread goes without its precise timer firing. Each tick times the gap
 * since the previous tick and, when that gap is the largest so far, keeps the thread CPU time
 * spent within it. Reset restarts both clocks, so gaps from before it are dropped.
 */
#include "support/heartbeat.h"

#include <time.h>

#include <algorithm>

namespace testsupport {

namespace {

// CPU time of the calling thread so far, ns.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

Heartbeat::Heartbeat(int intervalMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const qint64 cpu = threadCpuNs();
        // The first tick has no earlier tick to measure from, so it only starts the clocks.
        if (m_last.isValid()) {
            const double gap = double(m_last.nsecsElapsed()) / 1e6;
            if (gap > m_maxGap) {
                m_maxGap = gap;
                m_maxGapCpu = double(cpu - m_lastCpuNs) / 1e6;
            }
        }
        m_lastCpuNs = cpu;
        m_last.start();
    });
    m_timer.start(intervalMs);
}

void Heartbeat::Reset()
{
    m_maxGap = 0;
    m_maxGapCpu = 0;
    m_last.start();
    m_lastCpuNs = threadCpuNs();
}

double Heartbeat::MaxGapSoFarMs() const
{
    // An unfinished gap counts too: with a largest gap of 12 ms and the last tick 40 ms ago, this
    // gives 40.
    return m_last.isValid() ? std::max(m_maxGap, double(m_last.nsecsElapsed()) / 1e6) : m_maxGap;
}

}  // namespace testsupport
