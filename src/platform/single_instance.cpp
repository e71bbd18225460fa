#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Who this copy is, in the lock file's lines.
struct Identity {
    QByteArray program;
    QByteArray host;
    QByteArray machine;
    QByteArray boot;
};

QByteArray firstLine(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readLine(256).trimmed();
}

Identity ourIdentity()
{
    return {QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), -1)),
            QSysInfo::machineHostName().toUtf8(), QSysInfo::machineUniqueId(),
            firstLine(QStringLiteral("/proc/sys/kernel/random/boot_id"))};
}

QByteArray lockContent(const Identity& me)
{
    return QByteArray::number(qint64(::getpid())) + '\n' + me.program + '\n' + me.host + '\n' + me.machine + '\n' +
           me.boot + '\n';
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Whether the lock open on `fd` (its flock taken by us, or `flockTaken` false where the file
// system takes none) belongs to a live copy.
bool heldByLiveCopy(int fd, bool flockTaken)
{
    char buf[1024];
    ssize_t n;
    do
        n = ::pread(fd, buf, sizeof buf, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;  // empty or unreadable: no copy can be told from it
    const QList<QByteArray> lines = QByteArray(buf, n).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || pid > INT_MAX || lines.size() < 3)
        return false;  // garbage
    const Identity me = ourIdentity();
    const QByteArray host = lines.value(2).trimmed();
    const QByteArray machine = lines.value(3).trimmed();
    const bool thisComputer = !machine.isEmpty() && !me.machine.isEmpty() ? machine == me.machine : host == me.host;
    if (thisComputer) {
        // Every running copy holds the flock of its lock: one we could take has no holder.
        if (flockTaken)
            return false;
        const QByteArray boot = lines.value(4).trimmed();
        if (!boot.isEmpty() && !me.boot.isEmpty() && boot != me.boot)
            return false;  // written before this computer last started
        return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
    }
    // Another computer's copy cannot be asked: it renews its lock while it runs.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return true;
    const qint64 age = qint64(std::time(nullptr)) - qint64(st.st_mtime);
    return qAbs(age) <= SingleInstanceGuard::kStaleSeconds;
}

}  // namespace

QString SingleInstanceGuard::DefaultLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())  // a shared folder: the user's id keeps other users' copies apart
        return QDir::tempPath() + QStringLiteral("/Vantrelo-%1.lock").arg(::getuid());
    return dir + QStringLiteral("/Vantrelo.lock");
}

SingleInstanceGuard::SingleInstanceGuard(const QString& lockPath)
    : m_path(lockPath.isEmpty() ? DefaultLockPath() : lockPath), m_name(QFile::encodeName(m_path))
{
    // A stale lock is taken over; a second try covers a copy that removed the same stale
    // lock at the same moment.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Made made = make();
        if (made == Made::Made) {
            m_owned = true;
            return;
        }
        if (made == Made::Failed)
            return;  // the folder takes no lock file: nobody else holds one either
        if (!removeIfStale()) {
            m_heldByAnother = true;
            return;
        }
    }
    m_heldByAnother = true;
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_fd < 0)
        return;
    if (isOurs())
        ::unlink(m_name.constData());
    ::close(m_fd);
}

SingleInstanceGuard::Made SingleInstanceGuard::make()
{
    // The lock appears whole, its flock held: written under another name, then linked to
    // its own, which fails when a lock is there. A file system without hard links gets it
    // made in place.
    const QByteArray temp = m_name + '.' + QByteArray::number(qint64(::getpid()));
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return Made::Failed;
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!writeAll(fd, lockContent(ourIdentity()))) {
        ::unlink(temp.constData());
        ::close(fd);
        return Made::Failed;
    }
    int linked = ::link(temp.constData(), m_name.constData());
    const int linkError = errno;
    ::unlink(temp.constData());
    if (linked != 0 && linkError != EEXIST) {
        // No hard links here: made in place (for a moment empty, but its flock is taken at once).
        ::close(fd);
        const int direct = ::open(m_name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (direct < 0)
            return errno == EEXIST ? Made::Exists : Made::Failed;
        ::flock(direct, LOCK_EX | LOCK_NB);
        if (!writeAll(direct, lockContent(ourIdentity()))) {
            ::unlink(m_name.constData());
            ::close(direct);
            return Made::Failed;
        }
        m_fd = direct;
        return Made::Made;
    }
    if (linked != 0) {
        ::close(fd);
        return Made::Exists;
    }
    m_fd = fd;
    return Made::Made;
}

bool SingleInstanceGuard::removeIfStale()
{
    int fd = ::open(m_name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(m_name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;  // gone meanwhile: try again
    bool flockTaken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!flockTaken && errno == EWOULDBLOCK) {
        ::close(fd);
        return false;  // a running copy holds it
    }
    bool removed = false;
    if (!heldByLiveCopy(fd, flockTaken)) {
        // Only the file judged: a lock another copy has put there meanwhile stays.
        struct stat mine {}, there {};
        removed = ::fstat(fd, &mine) == 0 &&
                  (::stat(m_name.constData(), &there) != 0 || !sameFile(mine, there) ||
                   ::unlink(m_name.constData()) == 0);
    }
    ::close(fd);
    return removed;
}

bool SingleInstanceGuard::isOurs() const
{
    struct stat mine {}, there {};
    return m_fd >= 0 && ::fstat(m_fd, &mine) == 0 && ::stat(m_name.constData(), &there) == 0 && sameFile(mine, there);
}

bool SingleInstanceGuard::Renew()
{
    if (!m_owned)
        return false;
    if (isOurs()) {
        ::futimens(m_fd, nullptr);  // now, by the file system's clock
        return true;
    }
    struct stat there {};
    if (::stat(m_name.constData(), &there) == 0) {
        // Another copy's lock lies there now: this copy no longer holds one.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_owned = false;
        return false;
    }
    // Gone with its folder: made again once the folder is back.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return make() == Made::Made;
}
