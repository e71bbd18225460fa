// How long the main thread went without serving its timers.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace testsupport {

// Ticks a precise timer every `intervalMs` and keeps the largest gap between two ticks since
// it was made or last reset.
class Heartbeat : public QObject {
public:
    explicit Heartbeat(int intervalMs = 10);
    void Reset();
    double MaxGapMs() const { return m_maxGap; }

private:
    QTimer m_timer;
    QElapsedTimer m_last;
    double m_maxGap = 0;
};

}  // namespace testsupport
