// One running copy per user: a lock file in the user's runtime folder, and one beside the
// settings file for a home shared between computers.
//
// Everything is decided on what the file server answers, never on attributes a client may
// cache (link count, identity): a lock is this copy's when link() made it, or when its content
// names this copy's token (after a link() whose reply may have been lost, at every renewal and
// before every save), wherever its folder has been meanwhile. The content (process id, program,
// host name, machine and boot id, as QLockFile writes them, and the token) tells the rest. A
// running copy holds an flock on its lock file and renews the file's time (Renew); another
// copy's lock is live while
// - a process holds its flock, or
// - it names this computer (host name, machine id and boot id alike) and its process still
//   runs that program (a FUSE file system keeps an flock per name, not per file), or
// - it names another computer, which cannot be asked, and was renewed within the stale period,
//   measured on the clock that stamped it: the lock's time is compared with that of a file
//   this copy has just written in the same folder, never with this computer's clock.
// Any other lock (empty, garbage, a process gone, another computer's that is no longer
// renewed) is stale and taken over. Only a regular file is a lock: a lock path is never
// opened in a way that can wait (a named pipe) or follow a symbolic link.
#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

#include <sys/types.h>

class SingleInstanceGuard {
public:
    // How often a running copy renews its lock, and the age at which another computer's lock
    // counts as left behind.
    static constexpr int kRenewSeconds = 10;
    static constexpr int kStaleSeconds = 120;

    // What keeps a lock from being made when no other copy holds it.
    enum class Obstacle {
        None,
        Folder,        // a folder stands at the path
        SymbolicLink,  // a symbolic link stands at the path (dangling, a loop, or to anything)
        OtherFile,     // a named pipe, a device or a socket stands at the path
        Unopenable,    // a file stands at the path that cannot be opened (Error(): why)
        FolderRefuses  // the folder takes no new file (Error(): why: full, read-only, no access)
    };

    // Told the path and the identity of each file this copy makes for its lock, before the
    // file can appear under that path, so that an early end can remove what is its own.
    using FileMade = void (*)(const QString& path, dev_t device, ino_t inode);

    // `lockPath` empty: "Vantrelo.lock" in the user's runtime folder. Another computer's lock
    // not renewed for `staleSeconds` is left behind.
    explicit SingleInstanceGuard(const QString& lockPath = {}, FileMade fileMade = nullptr,
                                 int staleSeconds = kStaleSeconds);
    // Removes the lock when it is still this copy's.
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when another copy holds the lock, or the lock could not be made at all.
    bool IsAppAlreadyRunning() const { return !m_owned; }
    // True only when another copy holds the lock (not when it could not be made).
    bool HeldByAnother() const { return m_heldByAnother; }
    // Why the lock could not be made while nobody holds it (None when it was made or another
    // copy holds it), and the system's error number behind it where there is one.
    Obstacle Blocked() const { return m_obstacle; }
    int Error() const { return m_error; }
    const QString& LockPath() const { return m_path; }

    enum class Renewal {
        Held,       // this copy's lock is in place, its time renewed
        Waiting,    // no lock is in place now (its folder is gone): made again when it can be
        TakenOver,  // another copy's lock lies at the path: this copy has lost it for good
    };
    // Renews the lock's time, and makes it again when it is gone (its folder was removed and
    // made again). A lock naming this copy is its own wherever its folder has been (moved
    // away and back, restored from a copy, unmounted and mounted again). A guard that could not make its lock at the start tries again. Call it
    // every kRenewSeconds, from one thread at a time; it touches the file system.
    Renewal Renew();
    // Whether what the lock guards may still be written: the lock at the path names this copy,
    // or nothing lies there (gone with its folder, or the folder never took one). Otherwise
    // false, with the host name the lock at the path names in `holder`. Any thread.
    bool StillOurs(QString& holder) const;
    static QString DefaultLockPath();

private:
    enum class Made { Made, Exists, Failed };
    // The lock written under a name of this process's own and linked into place; made in
    // place where the file system has no hard links.
    Made make();
    Made makeInPlace();
    // A new file at `name` with this copy's content, its flock held; -1 with `error`.
    int createLockFile(const QByteArray& name, int& error);
    Made refused(int error);
    // The file at the path judged: Stale (removed, or gone already), Live (another copy's),
    // Blocked (no lock at all: m_obstacle says why).
    enum class Judged { Stale, Live, Blocked };
    Judged judge();
    void keepFd(int fd);

    QString m_path;
    QByteArray m_name;  // the path for the system calls
    FileMade m_fileMade = nullptr;
    int m_staleSeconds;
    const QByteArray m_token;  // in this copy's lock content only
    // The file system's "now": the time of the file just written beside the lock.
    struct timespec m_fsNow {};
    bool m_owned = false;
    bool m_heldByAnother = false;
    Obstacle m_obstacle = Obstacle::None;
    int m_error = 0;
    int m_fd = -1;  // the lock file made last, its flock held; only the renewing thread changes it

    mutable std::mutex m_mutex;  // the state below is read by StillOurs on any thread
    bool m_lost = false;         // another copy has taken the lock over
    QString m_holder;            // the host name that copy's lock names
};

// A running copy's locks, kept on a thread of their own: every kRenewSeconds each is renewed
// there, so a file server that stops answering never stops the thread that drives the shows.
// The owner's thread only hears when a lock was taken over.
class TLockKeeper : public QObject {
    Q_OBJECT
public:
    // Takes the guards over and renews them every `renewMs`.
    explicit TLockKeeper(std::vector<std::unique_ptr<SingleInstanceGuard>> guards, QObject* parent = nullptr,
                         int renewMs = SingleInstanceGuard::kRenewSeconds * 1000);
    // Release(kReleaseWaitMs) unless that was done.
    ~TLockKeeper() override;
    TLockKeeper(const TLockKeeper&) = delete;
    TLockKeeper& operator=(const TLockKeeper&) = delete;

    static constexpr int kReleaseWaitMs = 2000;

    // Ends the renewal and removes the locks that are still this copy's, on the keeper's
    // thread; waits at most `ms`. False when the thread is stuck in the file system: it is
    // left behind (the process should end without it).
    bool Release(int ms = kReleaseWaitMs);

signals:
    // Emitted once per guard, on the owner's thread: another copy, whose lock names `holder`,
    // took the lock of the guard given at `index` over.
    void takenOver(int index, const QString& holder);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    bool m_released = false;
};
