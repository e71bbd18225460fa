// One running copy per user: a lock file in the user's runtime folder, and one beside the
// settings file for a home shared between computers. A lock left by a crashed copy (its
// process is gone) is taken over.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

class SingleInstanceGuard {
public:
    // `lockPath` empty: "Vantrelo.lock" in the user's runtime folder.
    explicit SingleInstanceGuard(const QString& lockPath = {});
    ~SingleInstanceGuard();
    // True when another copy holds the lock, or the lock could not be made at all.
    bool IsAppAlreadyRunning() const { return !m_owned; }
    // True only when another copy holds the lock (not when the folder refuses a lock file).
    bool HeldByAnother() const { return m_heldByAnother; }
    static QString DefaultLockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_owned = false;
    bool m_heldByAnother = false;
};
