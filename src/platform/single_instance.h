// One running copy per user: a lock file in the user's runtime folder, and one beside the
// settings file for a home shared between computers.
//
// The lock's content (process id, program, host name, machine and boot id, as QLockFile
// writes it) is information, never the proof. A running copy holds an flock on its lock file
// and renews the file's time (Renew); a lock is another copy's while
// - a process holds its flock, or
// - it names this computer and its process still runs (where the file system takes no flock), or
// - it names another computer, which cannot be asked, and was renewed within kStaleSeconds.
// Any other lock (empty, garbage, a process gone, another computer's that is no longer
// renewed) is stale and taken over.
#pragma once

#include <QString>

#include <sys/types.h>

class SingleInstanceGuard {
public:
    // How often a running copy renews its lock, and the age at which another computer's lock
    // counts as left behind.
    static constexpr int kRenewSeconds = 10;
    static constexpr int kStaleSeconds = 120;

    // `lockPath` empty: "Vantrelo.lock" in the user's runtime folder.
    explicit SingleInstanceGuard(const QString& lockPath = {});
    // Removes the lock when it is still this copy's.
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when another copy holds the lock, or the lock could not be made at all.
    bool IsAppAlreadyRunning() const { return !m_owned; }
    // True only when another copy holds the lock (not when the folder refuses a lock file).
    bool HeldByAnother() const { return m_heldByAnother; }
    const QString& LockPath() const { return m_path; }
    // Renews the lock's time, and makes it again when it is gone (its folder was removed and
    // made again). False when this copy does not hold it now. Call it every kRenewSeconds.
    bool Renew();
    static QString DefaultLockPath();

private:
    enum class Made { Made, Exists, Failed };
    Made make();
    // The lock that lies at the path is stale and was removed (or is gone already).
    bool removeIfStale();
    bool isOurs() const;

    QString m_path;
    QByteArray m_name;  // the path for the system calls
    int m_fd = -1;      // the open lock file, its flock held; -1 while this copy holds none
    bool m_owned = false;
    bool m_heldByAnother = false;
};
