// One running copy per user: a lock file in the user's runtime folder. A lock left by a
// crashed copy (its process is gone) is taken over.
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
    static QString DefaultLockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_owned = false;
};
