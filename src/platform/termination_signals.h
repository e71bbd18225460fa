// SIGTERM, SIGHUP and SIGINT turned into a Qt signal on the owner's thread, so that a logout,
// a `kill` or Ctrl+C in a terminal end the program through its own close path.
#pragma once

#include <QObject>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Seconds after the first signal at which the process ends even when its close path has
    // not finished (a stuck display connection, a frozen main thread): the default action of
    // SIGALRM, armed from the signal handler itself, so it works whatever the main thread does.
    static constexpr unsigned kForcedEndSeconds = 3;

    // Installs the handlers; one object at a time. A second signal while the first is being
    // handled ends the process at once.
    explicit TTerminationSignals(QObject* parent = nullptr);
    // Puts the default actions back and calls off the forced end.
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    bool Installed() const { return m_notifier != nullptr; }

signals:
    // Emitted once, on the thread that made the object, with the signal's number.
    void requested(int signalNumber);

private:
    void readPipe();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};
