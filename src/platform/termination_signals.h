// SIGTERM, SIGHUP and SIGINT turned into a Qt signal on the owner's thread, so that a logout,
// a `kill` or Ctrl+C in a terminal end the program through its own close path.
#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Seconds after the first signal at which the process ends even when its close path has
    // not finished (a stuck display connection, a frozen main thread): the default action of
    // SIGALRM, armed from the signal handler itself, so it works whatever the main thread does.
    // A session waits far longer before it kills a program it asked to end; a slow settings
    // server gets this long to take the close's save.
    static constexpr unsigned kForcedEndSeconds = 20;

    // The first lines of main, before any thread exists: installs the handlers and unblocks
    // the signals. A signal ignored when the process started stays ignored (SIGHUP under
    // nohup, SIGINT for a shell's background job): the user asked for it to pass the program by.
    // Until an object delivers them, there is nothing to save: an end signal removes the files
    // named by RemoveOnEarlyEnd and ends the process at once with status 0.
    static void InstallEarly();
    // A file of this process's own (a lock file) that an early end removes while `path` is
    // still the file of this identity; a few paths at most. Naming a path again replaces its
    // identity. Only memory is touched, so it can be named before the file is in place.
    static void RemoveOnEarlyEnd(const QString& path, dev_t device, ino_t inode);
    // While one lives, an early end waits for it to go; it covers in-memory steps only,
    // never a wait on the file system.
    class EarlyEndHold {
    public:
        EarlyEndHold();
        ~EarlyEndHold();
        EarlyEndHold(const EarlyEndHold&) = delete;
        EarlyEndHold& operator=(const EarlyEndHold&) = delete;
    };

    // One object at a time, made on the thread whose loop runs the close path. It delivers
    // nothing before Deliver().
    explicit TTerminationSignals(QObject* parent = nullptr);
    // Calls off the forced end; a signal after this ends the process at once with status 0,
    // and one after the first is ignored as before.
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // From now on (there is something to save) the first signal emits `requested` and arms
    // the forced end; a further signal while the close path runs is ignored, so it neither
    // cuts the save short nor changes the exit status. A signal that came before is not lost:
    // it has ended the process already.
    void Deliver();
    bool Installed() const { return m_notifier != nullptr; }

signals:
    // Emitted once, on the thread that made the object, with the signal's number.
    void requested(int signalNumber);

private:
    void readPipe();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
};
