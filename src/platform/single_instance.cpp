#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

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

// The name a lock is written under before it is linked to its own: unique to this computer
// (host name, machine and boot id) and this process, so that no other process, here or on
// another computer sharing the folder, makes or removes the same file.
QByteArray tempName(const QByteArray& lockName, const Identity& me)
{
    QByteArray host = me.host.left(64);
    for (char& c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            c = '_';
    const QByteArray computer =
        QCryptographicHash::hash(me.machine + '\n' + me.boot, QCryptographicHash::Sha1).toHex().left(12);
    return lockName + '.' + host + '-' + computer + '-' + QByteArray::number(qint64(::getpid()));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `name` only when it is still the file open on `fd`.
void unlinkIfSame(const QByteArray& name, int fd)
{
    struct stat mine {}, there {};
    if (::fstat(fd, &mine) == 0 && ::lstat(name.constData(), &there) == 0 && sameFile(mine, there))
        ::unlink(name.constData());
}

// Opens a lock path without ever waiting (a named pipe opens at once) and without following
// a symbolic link; for writing where it may, else for reading.
int openLockPath(const QByteArray& name)
{
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(name.constData(), O_RDWR | kFlags);
    if (fd < 0 && errno != ENOENT && errno != ELOOP)
        fd = ::open(name.constData(), O_RDONLY | kFlags);
    return fd;
}

// A file under this process's temporary name was left by a process of this computer that
// had the same process id and has ended (no process holds its flock): removed. True when
// it is gone.
bool removeLeftover(const QByteArray& temp)
{
    const int fd = openLockPath(temp);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st {};
    const bool leftover = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (leftover)
        unlinkIfSame(temp, fd);
    ::close(fd);
    return leftover;
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QList<QByteArray> lockLines(int fd)
{
    char buf[1024];
    ssize_t n;
    do
        n = ::pread(fd, buf, sizeof buf, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return {};
    return QByteArray(buf, n).split('\n');
}

// The host name the regular file at `name` names; empty when there is none to read.
QString holderAt(const QByteArray& name)
{
    const int fd = openLockPath(name);
    if (fd < 0)
        return {};
    struct stat st {};
    QString host;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        host = QString::fromUtf8(lockLines(fd).value(2).trimmed());
    ::close(fd);
    return host;
}

qint64 secondsSinceBoot()
{
    struct timespec t {};
    return ::clock_gettime(CLOCK_BOOTTIME, &t) == 0 ? qint64(t.tv_sec) : -1;
}

// Whether the lock open on `fd` (its flock taken by us, or `flockTaken` false where the file
// system takes none) belongs to a live copy. `fsNow` is the file system's time of a file just
// written in the lock's folder.
bool heldByLiveCopy(int fd, bool flockTaken, const struct timespec& fsNow)
{
    const QList<QByteArray> lines = lockLines(fd);
    if (lines.isEmpty())
        return false;  // empty or unreadable: no copy can be told from it
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || pid > INT_MAX || lines.size() < 3)
        return false;  // garbage
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return true;
    // Its age on the clock that stamped it (the file server's, for a shared folder).
    const qint64 age = qint64(fsNow.tv_sec) - qint64(st.st_mtim.tv_sec);
    const Identity me = ourIdentity();
    const auto alike = [](const QByteArray& theirs, const QByteArray& ours) {
        return theirs.isEmpty() || ours.isEmpty() || theirs == ours;
    };
    const QByteArray host = lines.value(2).trimmed();
    const QByteArray machine = lines.value(3).trimmed();
    const QByteArray boot = lines.value(4).trimmed();
    // This computer is its host name, machine id and boot id together: a cloned disk image
    // shares the machine id, a computer that started again has a new boot id.
    const bool thisMachine = host == me.host && alike(machine, me.machine);
    if (thisMachine && alike(boot, me.boot)) {
        // Every running copy holds the flock of its lock: one we could take has no holder.
        if (flockTaken)
            return false;
        return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
    }
    // Written on this machine before it last started, and not renewed since: left behind.
    const qint64 uptime = secondsSinceBoot();
    if (thisMachine && uptime >= 0 && age > uptime + SingleInstanceGuard::kRenewSeconds)
        return false;
    // Another computer's copy cannot be asked: it renews its lock while it runs.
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

SingleInstanceGuard::SingleInstanceGuard(const QString& lockPath, FileMade fileMade)
    : m_path(lockPath.isEmpty() ? DefaultLockPath() : lockPath), m_name(QFile::encodeName(m_path)),
      m_fileMade(fileMade)
{
    // A stale lock is taken over; a second try covers a copy that removed the same stale
    // lock at the same moment.
    for (int attempt = 0; attempt < 3; ++attempt) {
        switch (make()) {
        case Made::Made:
            m_owned = true;
            return;
        case Made::Failed:
            return;  // m_obstacle says why
        case Made::Exists:
            break;
        }
        switch (judge()) {
        case Judged::Stale:
            continue;
        case Judged::Live:
            m_heldByAnother = true;
            return;
        case Judged::Blocked:
            return;
        }
    }
    m_heldByAnother = true;
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    const int fd = takeFd();
    if (fd < 0)
        return;
    if (isOurs(fd))
        ::unlink(m_name.constData());
    ::close(fd);
}

void SingleInstanceGuard::setFd(int fd)
{
    struct stat st {};
    ::fstat(fd, &st);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_fd = fd;
    m_device = st.st_dev;
    m_inode = st.st_ino;
}

int SingleInstanceGuard::takeFd()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_fd, -1);
}

SingleInstanceGuard::Made SingleInstanceGuard::make()
{
    const auto refused = [this](int error) {
        m_obstacle = Obstacle::FolderRefuses;
        m_error = error;
        return Made::Failed;
    };
    // The lock appears whole, its flock held: written under a name of this process's own,
    // then linked to its own name, which fails when a lock is there. A file system without
    // hard links gets it made in place.
    const Identity me = ourIdentity();
    const QByteArray temp = tempName(m_name, me);
    constexpr int kCreate = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(temp.constData(), kCreate, 0644);
    if (fd < 0 && errno == EEXIST && removeLeftover(temp))
        fd = ::open(temp.constData(), kCreate, 0644);
    if (fd < 0)
        return refused(errno);
    struct stat made {};
    ::fstat(fd, &made);
    if (m_fileMade) {
        m_fileMade(QFile::decodeName(temp), made.st_dev, made.st_ino);
        m_fileMade(m_path, made.st_dev, made.st_ino);
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!writeAll(fd, lockContent(me))) {
        const int error = errno;
        unlinkIfSame(temp, fd);
        ::close(fd);
        return refused(error);
    }
    struct stat written {};
    ::fstat(fd, &written);
    m_fsNow = written.st_mtim;
    const int linked = ::link(temp.constData(), m_name.constData());
    const int linkError = linked == 0 ? 0 : errno;
    // Whatever link() said (a reply lost on its way from a file server says "failed" for a
    // link that was made): the link count tells whether the lock is ours.
    struct stat after {};
    const bool ours = ::fstat(fd, &after) == 0 && after.st_nlink == 2;
    unlinkIfSame(temp, fd);
    struct stat there {};
    if (ours && ::lstat(m_name.constData(), &there) == 0 && sameFile(after, there)) {
        setFd(fd);
        return Made::Made;
    }
    ::close(fd);
    if (linkError == EEXIST || (linkError == 0 && !ours))
        return Made::Exists;
    if (linkError != EPERM && linkError != ENOSYS && linkError != EOPNOTSUPP)
        return refused(linkError);
    // No hard links here: made in place (for a moment empty, but its flock is taken at once).
    const int direct = ::open(m_name.constData(), kCreate, 0644);
    if (direct < 0)
        return errno == EEXIST ? Made::Exists : refused(errno);
    if (m_fileMade) {
        struct stat st {};
        ::fstat(direct, &st);
        m_fileMade(m_path, st.st_dev, st.st_ino);
    }
    ::flock(direct, LOCK_EX | LOCK_NB);
    if (!writeAll(direct, lockContent(me))) {
        const int error = errno;
        unlinkIfSame(m_name, direct);
        ::close(direct);
        return refused(error);
    }
    setFd(direct);
    return Made::Made;
}

SingleInstanceGuard::Judged SingleInstanceGuard::judge()
{
    const auto blocked = [this](Obstacle why, int error = 0) {
        m_obstacle = why;
        m_error = error;
        return Judged::Blocked;
    };
    const auto byType = [&](mode_t mode, int error) {
        if (S_ISLNK(mode))
            return blocked(Obstacle::SymbolicLink);
        if (S_ISDIR(mode))
            return blocked(Obstacle::Folder);
        if (!S_ISREG(mode))
            return blocked(Obstacle::OtherFile);
        return blocked(Obstacle::Unopenable, error);
    };
    const int fd = openLockPath(m_name);
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        if (::lstat(m_name.constData(), &st) != 0)
            return errno == ENOENT ? Judged::Stale : blocked(Obstacle::Unopenable, error);  // gone: try again
        return byType(st.st_mode, error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        return byType(st.st_mode, error);
    }
    const bool flockTaken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!flockTaken && errno == EWOULDBLOCK) {
        ::close(fd);
        return Judged::Live;  // a running copy holds it
    }
    Judged judged = Judged::Live;
    if (!heldByLiveCopy(fd, flockTaken, m_fsNow)) {
        // Only the file judged: a lock another copy has put there meanwhile stays.
        struct stat there {};
        if (::lstat(m_name.constData(), &there) != 0 || !sameFile(st, there) || ::unlink(m_name.constData()) == 0)
            judged = Judged::Stale;
        else if (errno != ENOENT)
            judged = blocked(Obstacle::Unopenable, errno);  // left behind, but not ours to remove
        else
            judged = Judged::Stale;
    }
    ::close(fd);
    return judged;
}

bool SingleInstanceGuard::isOurs(int fd) const
{
    struct stat mine {}, there {};
    return fd >= 0 && ::fstat(fd, &mine) == 0 && ::lstat(m_name.constData(), &there) == 0 && sameFile(mine, there);
}

SingleInstanceGuard::Renewal SingleInstanceGuard::Renew()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lost)
            return Renewal::TakenOver;
    }
    const auto lost = [this] {
        const QString holder = holderAt(m_name);
        if (const int old = takeFd(); old >= 0)
            ::close(old);
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_lost = true;
        m_holder = holder;
        return Renewal::TakenOver;
    };
    // Only this thread changes m_fd: read without the lock.
    const int fd = m_fd;
    struct stat mine {}, there {};
    if (::lstat(m_name.constData(), &there) == 0) {
        if (fd >= 0 && ::fstat(fd, &mine) == 0 && sameFile(mine, there)) {
            ::futimens(fd, nullptr);  // now, by the file system's clock
            return Renewal::Held;
        }
        // Another copy's lock lies there now: this copy no longer holds one, and never will.
        if (fd >= 0 || m_owned)
            return lost();
        // The folder took no lock at the start; another copy's is there now, or a stale one.
        Made made = make();
        if (made == Made::Exists && judge() == Judged::Stale)
            made = make();
        if (made == Made::Made) {
            m_owned = true;
            return Renewal::Held;
        }
        return made == Made::Exists && ::lstat(m_name.constData(), &there) == 0 && S_ISREG(there.st_mode)
                   ? lost()
                   : Renewal::Waiting;
    }
    if (errno != ENOENT)
        return fd >= 0 ? Renewal::Held : Renewal::Waiting;  // cannot be told now: tried again next time
    // Gone with its folder, or never made: made again once the folder takes it.
    if (const int old = takeFd(); old >= 0)
        ::close(old);
    if (make() != Made::Made)
        return Renewal::Waiting;
    m_owned = true;
    return Renewal::Held;
}

bool SingleInstanceGuard::StillOurs(QString& holder) const
{
    dev_t device = 0;
    ino_t inode = 0;
    bool held = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lost) {
            holder = m_holder;
            return false;
        }
        device = m_device;
        inode = m_inode;
        held = m_fd >= 0;
    }
    struct stat there {};
    if (::lstat(m_name.constData(), &there) != 0)
        return true;  // nothing there (or nothing to be told now): nobody else is seen holding it
    if (held && there.st_dev == device && there.st_ino == inode)
        return true;
    holder = holderAt(m_name);
    return false;
}

struct TLockKeeper::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool done = false;
    QPointer<TLockKeeper> owner;  // told while !stop, under the mutex
    std::vector<std::unique_ptr<SingleInstanceGuard>> guards;
};

TLockKeeper::TLockKeeper(std::vector<std::unique_ptr<SingleInstanceGuard>> guards, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->guards = std::move(guards);
    m_shared->owner = this;
    std::thread([shared = m_shared] {
        std::vector<bool> told(shared->guards.size(), false);
        std::unique_lock<std::mutex> lock(shared->mutex);
        while (!shared->wake.wait_for(lock, std::chrono::seconds(SingleInstanceGuard::kRenewSeconds),
                                      [&] { return shared->stop; })) {
            lock.unlock();
            for (size_t i = 0; i < shared->guards.size(); ++i) {
                SingleInstanceGuard& guard = *shared->guards[i];
                if (told[i] || guard.Renew() != SingleInstanceGuard::Renewal::TakenOver)
                    continue;
                told[i] = true;
                QString holder;
                guard.StillOurs(holder);
                const std::lock_guard<std::mutex> tell(shared->mutex);
                if (!shared->stop && shared->owner)
                    QMetaObject::invokeMethod(shared->owner, [owner = shared->owner, i, holder] {
                        if (owner)
                            emit owner->takenOver(int(i), holder);
                    }, Qt::QueuedConnection);
            }
            lock.lock();
        }
        lock.unlock();
        shared->guards.clear();  // each removes its lock when it is still this copy's
        lock.lock();
        shared->done = true;
        shared->wake.notify_all();
    }).detach();
}

TLockKeeper::~TLockKeeper()
{
    if (!m_released)
        Release();
}

bool TLockKeeper::Release(int ms)
{
    m_released = true;
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->stop = true;
    m_shared->owner = nullptr;
    m_shared->wake.notify_all();
    return m_shared->wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_shared->done; });
}
