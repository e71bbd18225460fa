#include "support/heartbeat.h"

#include <algorithm>

namespace testsupport {

Heartbeat::Heartbeat(int intervalMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_last.isValid())
            m_maxGap = std::max(m_maxGap, double(m_last.nsecsElapsed()) / 1e6);
        m_last.start();
    });
    m_timer.start(intervalMs);
}

void Heartbeat::Reset()
{
    m_maxGap = 0;
    m_last.start();
}

}  // namespace testsupport
