// How long the main thread went without serving its timers.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace testsupport {

// Ticks a precise timer every `intervalMs` and keeps the largest gap between two ticks since
// it was made or last reset, with the thread's own CPU time within that gap: a gap without
// CPU time is the machine giving the thread no core, one with it is work done on the thread.
class Heartbeat : public QObject {
public:
    explicit Heartbeat(int intervalMs = 10);
    void Reset();
    double MaxGapMs() const { return m_maxGap; }
    // The same, counting the time since the last tick as a gap too.
    double MaxGapSoFarMs() const;
    double MaxGapCpuMs() const { return m_maxGapCpu; }

private:
    QTimer m_timer;
    QElapsedTimer m_last;
    qint64 m_lastCpuNs = 0;
    double m_maxGap = 0;
    double m_maxGapCpu = 0;
};

}  // namespace testsupport
