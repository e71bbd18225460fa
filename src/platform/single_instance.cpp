#include "platform/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

QString SingleInstanceGuard::DefaultLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())  // a shared folder: the user's id keeps other users' copies apart
        return QDir::tempPath() + QStringLiteral("/Vantrelo-%1.lock").arg(::getuid());
    return dir + QStringLiteral("/Vantrelo.lock");
}

SingleInstanceGuard::SingleInstanceGuard(const QString& lockPath)
    : m_lock(std::make_unique<QLockFile>(lockPath.isEmpty() ? DefaultLockPath() : lockPath))
{
    // Never treat a live holder's lock as stale by age: the first copy may run for weeks.
    // A holder whose process is gone is still detected and its lock taken over.
    m_lock->setStaleLockTime(0);
    m_owned = m_lock->tryLock(0);
    m_heldByAnother = !m_owned && m_lock->error() == QLockFile::LockFailedError;
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_owned)
        m_lock->unlock();
}
