#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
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

// The lock's lines: process id, program, host name, machine id, boot id and `token`, which
// no other lock has: what tells this copy's lock from any other, wherever its folder has been.
QByteArray lockContent(const Identity& me, const QByteArray& token)
{
    return QByteArray::number(qint64(::getpid())) + '\n' + me.program + '\n' + me.host + '\n' + me.machine + '\n' +
           me.boot + '\n' + token + '\n';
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

// Removes `name` only when it is still the file open on `fd`.
void unlinkIfSame(const QByteArray& name, int fd)
{
    struct stat mine {}, there {};
    if (::fstat(fd, &mine) == 0 && ::lstat(name.constData(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino)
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

// What stands at a lock path, told by opening it and reading what the file server holds,
// never by attributes a client may cache (link count, identity).
struct Found {
    int error = 0;         // why it could not be opened; ENOENT: nothing there
    bool regular = false;  // a regular file, whose content follows
    QByteArray content;
};

Found readLockAt(const QByteArray& name)
{
    Found found;
    const int fd = openLockPath(name);
    if (fd < 0) {
        found.error = errno;
        return found;
    }
    struct stat st {};
    found.regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (found.regular)
        found.content = lockLines(fd).join('\n');
    ::close(fd);
    return found;
}

bool namesToken(const QByteArray& content, const QByteArray& token)
{
    return content.split('\n').value(5).trimmed() == token;
}

QString hostIn(const QByteArray& content)
{
    return QString::fromUtf8(content.split('\n').value(2).trimmed());
}

// Whether process `pid` of this computer runs `program` (as far as the kernel's short name of
// it tells): a process id taken again by another program since is no copy. A flock is not
// proof enough: a FUSE file system takes an flock per name, not per file, so the lock's flock
// is free while its copy holds that of the name it was written under.
bool processRuns(pid_t pid, const QByteArray& program)
{
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    const QByteArray name = firstLine(QStringLiteral("/proc/%1/comm").arg(pid));
    return name.isEmpty() || program.isEmpty() || program.startsWith(name);
}

qint64 secondsSinceBoot()
{
    struct timespec t {};
    return ::clock_gettime(CLOCK_BOOTTIME, &t) == 0 ? qint64(t.tv_sec) : -1;
}

// Whether the lock open on `fd`, holding `lines`, whose flock nobody holds, belongs to a live
// copy. `fsNow` is the file system's time of a file just
// written in the lock's folder.
bool heldByLiveCopy(int fd, const QList<QByteArray>& lines, const struct timespec& fsNow, int staleSeconds)
{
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
    if (thisMachine && alike(boot, me.boot))
        return processRuns(pid_t(pid), lines.value(1).trimmed());
    // Written on this machine before it last started, and not renewed since: left behind.
    const qint64 uptime = secondsSinceBoot();
    if (thisMachine && uptime >= 0 && age > uptime + SingleInstanceGuard::kRenewSeconds)
        return false;
    // Another computer's copy cannot be asked: it renews its lock while it runs.
    return qAbs(age) <= staleSeconds;
}

}  // namespace

QString SingleInstanceGuard::DefaultLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())  // a shared folder: the user's id keeps other users' copies apart
        return QDir::tempPath() + QStringLiteral("/Vantrelo-%1.lock").arg(::getuid());
    return dir + QStringLiteral("/Vantrelo.lock");
}


SingleInstanceGuard::SingleInstanceGuard(const QString& lockPath, FileMade fileMade, int staleSeconds)
    : m_path(lockPath.isEmpty() ? DefaultLockPath() : lockPath), m_name(QFile::encodeName(m_path)),
      m_fileMade(fileMade), m_staleSeconds(staleSeconds),
      m_token(QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
              QByteArray::number(QRandomGenerator::system()->generate64(), 16))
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
    if (m_fd < 0)
        return;
    ::close(m_fd);  // first: a FUSE file system hides a removed name that is still open
    if (namesToken(readLockAt(m_name).content, m_token))
        ::unlink(m_name.constData());
}

void SingleInstanceGuard::keepFd(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

int SingleInstanceGuard::createLockFile(const QByteArray& name, int& error)
{
    constexpr int kCreate = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    const int fd = ::open(name.constData(), kCreate, 0644);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat made {};
    ::fstat(fd, &made);
    if (m_fileMade) {
        m_fileMade(QFile::decodeName(name), made.st_dev, made.st_ino);
        if (name != m_name)
            m_fileMade(m_path, made.st_dev, made.st_ino);
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!writeAll(fd, lockContent(ourIdentity(), m_token))) {
        error = errno;
        unlinkIfSame(name, fd);
        ::close(fd);
        return -1;
    }
    struct stat written {};
    ::fstat(fd, &written);
    m_fsNow = written.st_mtim;
    return fd;
}

SingleInstanceGuard::Made SingleInstanceGuard::refused(int error)
{
    m_obstacle = Obstacle::FolderRefuses;
    m_error = error;
    return Made::Failed;
}

SingleInstanceGuard::Made SingleInstanceGuard::make()
{
    // The lock appears whole, its flock held: written under a name of this process's own,
    // then linked to its own name, which fails when a lock is there. A file system without
    // hard links gets it made in place.
    const QByteArray temp = tempName(m_name, ourIdentity());
    int error = 0;
    int fd = createLockFile(temp, error);
    if (fd < 0 && error == EEXIST && removeLeftover(temp))
        fd = createLockFile(temp, error);
    if (fd < 0)
        return refused(error);
    const int linkError = ::link(temp.constData(), m_name.constData()) == 0 ? 0 : errno;
    // A link() that succeeded made the lock. A failure can be a reply lost on its way from
    // a file server after the link was made: then the lock there is ours by its content.
    const bool noLinks = linkError == EPERM || linkError == ENOSYS || linkError == EOPNOTSUPP;
    const bool ours = linkError == 0 || (!noLinks && namesToken(readLockAt(m_name).content, m_token));
    // A FUSE file system keeps an flock per name, and hides a removed name that is still
    // open: the flock is held on the lock's own name, the temporary one closed first.
    int own = ours ? openLockPath(m_name) : -1;
    if (own >= 0)
        ::flock(own, LOCK_EX | LOCK_NB);
    else if (ours)
        own = std::exchange(fd, -1);
    if (fd >= 0)
        ::close(fd);
    ::unlink(temp.constData());
    if (ours) {
        keepFd(own);
        return Made::Made;
    }
    if (noLinks)
        return makeInPlace();
    return linkError == EEXIST ? Made::Exists : refused(linkError);
}

SingleInstanceGuard::Made SingleInstanceGuard::makeInPlace()
{
    // For a moment empty, but its flock is taken at once.
    int error = 0;
    const int fd = createLockFile(m_name, error);
    if (fd < 0)
        return error == EEXIST ? Made::Exists : refused(error);
    keepFd(fd);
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
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return Judged::Live;  // a running copy holds it
    }
    const QList<QByteArray> lines = lockLines(fd);
    Judged judged = Judged::Live;
    if (!heldByLiveCopy(fd, lines, m_fsNow, m_staleSeconds)) {
        // Only the lock judged, told by its content: one another copy has put there meanwhile stays.
        judged = Judged::Stale;
        const Found there = readLockAt(m_name);
        if (there.error == 0 && there.content == lines.join('\n') && ::unlink(m_name.constData()) != 0 &&
            errno != ENOENT)
            judged = blocked(Obstacle::Unopenable, errno);  // left behind, but not ours to remove
    }
    ::close(fd);
    return judged;
}

SingleInstanceGuard::Renewal SingleInstanceGuard::Renew()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lost)
            return Renewal::TakenOver;
    }
    const Found found = readLockAt(m_name);
    if (found.error == 0 && found.regular && namesToken(found.content, m_token)) {
        // This copy's, wherever its folder has been meanwhile.
        ::utimensat(AT_FDCWD, m_name.constData(), nullptr, AT_SYMLINK_NOFOLLOW);  // now, by the file system's clock
        return Renewal::Held;
    }
    if (found.error == ENOENT) {
        // Gone with its folder, or never made: made again once the folder takes it.
        if (make() != Made::Made)
            return Renewal::Waiting;
        m_owned = true;
        return Renewal::Held;
    }
    if (found.error != 0 || !found.regular)
        return m_owned ? Renewal::Held : Renewal::Waiting;  // cannot be told now: tried again next time
    if (!m_owned) {
        // The folder took no lock at the start; another copy's is there now, or a stale one.
        const Judged judged = judge();
        const Made made = judged == Judged::Stale ? make() : Made::Exists;
        if (made == Made::Made) {
            m_owned = true;
            return Renewal::Held;
        }
        if (made == Made::Failed || judged == Judged::Blocked)
            return Renewal::Waiting;  // a stale lock it may not remove, or a folder that takes none
    }
    // Another copy's lock lies there now: this copy no longer holds one, and never will.
    const QString holder = hostIn(readLockAt(m_name).content);
    keepFd(-1);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_lost = true;
    m_holder = holder;
    return Renewal::TakenOver;
}

bool SingleInstanceGuard::StillOurs(QString& holder) const
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lost) {
            holder = m_holder;
            return false;
        }
    }
    const Found found = readLockAt(m_name);
    if (found.error != 0 || !found.regular || namesToken(found.content, m_token))
        return true;  // this copy's, or nothing there (or nothing to be told now): nobody else is seen holding it
    holder = hostIn(found.content);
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

TLockKeeper::TLockKeeper(std::vector<std::unique_ptr<SingleInstanceGuard>> guards, QObject* parent, int renewMs)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->guards = std::move(guards);
    m_shared->owner = this;
    std::thread([shared = m_shared, renewMs] {
        std::vector<bool> told(shared->guards.size(), false);
        std::unique_lock<std::mutex> lock(shared->mutex);
        while (!shared->wake.wait_for(lock, std::chrono::milliseconds(renewMs), [&] { return shared->stop; })) {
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
