// The lock files that keep one copy per user: which locks a start takes over, which refuse it,
// what stands in the way where no lock can be made, a lock that comes back once its folder is
// made again, and a lock another copy took over.
//
// A start's lock is taken by a second process, this test's binary started again (as another
// copy starts): with its clock shifted where a row asks (libfaketime), as an ordinary user
// where a row needs one, and given a few seconds at most: it never hangs.
#include "platform/single_instance.h"

#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <condition_variable>
#include <mutex>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char kChildPath[] = "TST_SINGLE_INSTANCE_LOCK";
constexpr char kChildAsUser[] = "TST_SINGLE_INSTANCE_AS_USER";
constexpr char kChildStale[] = "TST_SINGLE_INSTANCE_STALE";
// An ordinary user for the rows that need one when the test runs as root.
constexpr uid_t kNobody = 65534;

// The second process: takes the lock at the path and says on standard output what it found:
// "made" (the lock names it and refuses a further start), "held", or "blocked <obstacle>
// <error>".
int lockChild(const QString& path)
{
    if (qEnvironmentVariableIsSet(kChildAsUser) && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        return 2;
    const int stale = qEnvironmentVariableIntValue(kChildStale);
    SingleInstanceGuard guard(path, nullptr, stale > 0 ? stale : SingleInstanceGuard::kStaleSeconds);
    if (guard.HeldByAnother()) {
        std::printf("held\n");
    } else if (guard.IsAppAlreadyRunning()) {
        std::printf("blocked %d %d\n", int(guard.Blocked()), guard.Error());
    } else {
        QFile f(path);
        const bool namesUs = f.open(QIODevice::ReadOnly) && f.readLine().trimmed().toLongLong() == qint64(::getpid());
        SingleInstanceGuard second(path);
        std::printf("%s\n", namesUs && second.HeldByAnother() ? "made" : "made, but not as a lock");
    }
    return 0;
}

struct Start {
    int clockShift = 0;     // seconds the second process's clock is ahead (behind when negative)
    bool asUser = false;    // as an ordinary user when the test runs as root
    int staleSeconds = 0;   // another computer's lock is left behind after these; 0: as the program has it
};

// What the second process found; "hangs" when it did not end within 10 s.
QString startCopy(const QString& path, const Start& start = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildPath), path);
    if (start.asUser)
        env.insert(QString::fromLatin1(kChildAsUser), QStringLiteral("1"));
    if (start.staleSeconds > 0)
        env.insert(QString::fromLatin1(kChildStale), QString::number(start.staleSeconds));
    // Only the clock is shifted: the file system's times stay what the file system says.
    env.insert(QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1"));
    // libfaketime comes before the sanitizers' runtime in a sanitizer build.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString self = QCoreApplication::applicationFilePath();
    if (start.clockShift != 0)
        p.start(QStringLiteral("faketime"), {QStringLiteral("-f"), QStringLiteral("%1%2s").arg(start.clockShift > 0 ? "+" : "").arg(start.clockShift), self});
    else
        p.start(self, {});
    if (!p.waitForStarted(10000))
        return QStringLiteral("did not start");
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(3000);
        return QStringLiteral("hangs");
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString blocked(SingleInstanceGuard::Obstacle why, int error = 0)
{
    return QStringLiteral("blocked %1 %2").arg(int(why)).arg(error);
}

// A process id that no process has now: a child that has ended and been reaped.
qint64 deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Seconds since this computer started.
int uptimeSeconds()
{
    QFile f(QStringLiteral("/proc/uptime"));
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().split(' ').value(0).toDouble()) : -1;
}

bool setTime(const QString& path, int ageSeconds)
{
    const timespec t = {std::time(nullptr) - ageSeconds, 0};
    const timespec times[2] = {t, t};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool writeLock(const QString& path, const QByteArray& content, int ageSeconds)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return false;
    f.close();
    return setTime(path, ageSeconds);
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The keepers' renewal period here: a test waits for a renewal, not for the program's period.
constexpr int kShortRenewMs = 200;

enum class Move { AwayAndBack, RestoredFromACopy, Remounted };

enum class Odd { Fifo, ReadOnlyFifo, OthersFifo, Folder, DanglingLink, LinkLoop, Mode000, FolderFull, ReadOnlyFolder };

}  // namespace

Q_DECLARE_METATYPE(Odd)
Q_DECLARE_METATYPE(Move)

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void aLockIsTakenOverOrRefused_data();
    void aLockIsTakenOverOrRefused();
    void anOddFileIsNamedNeverWaitedOn_data();
    void anOddFileIsNamedNeverWaitedOn();
    void aRunningCopysLockRefuses();
    void aFolderOnFuse_data();
    void aFolderOnFuse();
    void aLockIsOursWhereverItsFolderHasBeen_data();
    void aLockIsOursWhereverItsFolderHasBeen();
    void aRemovedLockComesBackWithItsFolder();
    void aLockTakenOverIsNoLongerOurs();
    void theKeeperRenewsAndTellsATakeover();
    void aRenewalStuckInTheFileSystemDoesNotHoldTheEnd();
};

void TestSingleInstance::aLockIsTakenOverOrRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<int>("clockShift");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("staleSeconds");  // 0: as the program has it
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray machine = QSysInfo::machineUniqueId();
    const QByteArray elsewhere = "1234\nvantrelo\nanother-computer\n0123456789abcdef0123456789abcdef\n";
    QTest::newRow("empty") << QByteArray() << 0 << 0 << false << 0;
    QTest::newRow("garbage") << QByteArray("\x01\xff not a lock\n\n", 15) << 0 << 0 << false << 0;
    QTest::newRow("a process id alone") << QByteArray("4242") << 0 << 0 << false << 0;
    QTest::newRow("a dead process of this computer")
        << QByteArray::number(deadPid()) + "\nvantrelo\n" + host + "\n" + machine + "\n" << 0 << 0 << false << 0;
    QTest::newRow("another computer, renewed 10 minutes ago") << elsewhere << 600 << 0 << false << 0;
    QTest::newRow("another computer, renewed 3 minutes ago") << elsewhere << 180 << 0 << false << 0;
    QTest::newRow("another computer, renewed a moment ago") << elsewhere << 1 << 0 << true << 0;
    QTest::newRow("another computer, renewed a minute ago") << elsewhere << 60 << 0 << true << 0;
    // The lock's age is told by the clock that stamped it, not by this computer's.
    QTest::newRow("another computer, renewed a moment ago, clock 150 s ahead") << elsewhere << 1 << 150 << true << 0;
    QTest::newRow("another computer, renewed a moment ago, clock 150 s behind") << elsewhere << 1 << -150 << true << 0;
    QTest::newRow("another computer, renewed 3 minutes ago, clock 150 s behind") << elsewhere << 180 << -150 << false << 0;
    // A cloned disk image: the same machine id on another host, whose process ids mean nothing here.
    QTest::newRow("a clone of this computer, renewed a moment ago")
        << "1\nvantrelo\nclone-of-" + host + "\n" + machine + "\n" << 1 << 0 << true << 0;
    // A process of this computer that runs another program took the process id again.
    QTest::newRow("a process of this computer running another program")
        << "1\nvantrelo\n" + host + "\n" + machine + "\n" << 0 << 0 << false << 0;
    // This computer before it last started, however long the stale period: not renewed since
    // it started. Renewed since, the same names are a clone's.
    const int uptime = uptimeSeconds();
    const QByteArray earlierBoot = "1\nvantrelo\n" + host + "\n" + machine + "\nan-earlier-boot\n";
    QTest::newRow("this computer before its restart") << earlierBoot << uptime + 60 << 0 << false << uptime + 600;
    QTest::newRow("a clone with this computer's names, renewed a moment ago")
        << earlierBoot << 1 << 0 << true << uptime + 600;
}

void TestSingleInstance::aLockIsTakenOverOrRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);
    QFETCH(int, clockShift);
    QFETCH(bool, refused);
    QFETCH(int, staleSeconds);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/settings.json.lock");
    QVERIFY(writeLock(path, content, ageSeconds));
    const QString found = startCopy(path, {.clockShift = clockShift, .staleSeconds = staleSeconds});
    QCOMPARE(found, refused ? QStringLiteral("held") : QStringLiteral("made"));
    // Each leaves what was there: its own lock goes, another's stays; nothing else is left.
    QCOMPARE(QFile::exists(path), refused);
    QCOMPARE(entriesOf(dir.path()), refused ? QStringList{QStringLiteral("settings.json.lock")} : QStringList{});
}

void TestSingleInstance::anOddFileIsNamedNeverWaitedOn_data()
{
    QTest::addColumn<Odd>("odd");
    QTest::addColumn<QString>("expected");
    using O = SingleInstanceGuard::Obstacle;
    // A named pipe was opened waiting for a writer that never comes.
    QTest::newRow("a named pipe") << Odd::Fifo << blocked(O::OtherFile);
    QTest::newRow("a named pipe the user may only read") << Odd::ReadOnlyFifo << blocked(O::OtherFile);
    QTest::newRow("another user's named pipe") << Odd::OthersFifo << blocked(O::OtherFile);
    QTest::newRow("a folder") << Odd::Folder << blocked(O::Folder);
    QTest::newRow("a dangling symbolic link") << Odd::DanglingLink << blocked(O::SymbolicLink);
    QTest::newRow("a symbolic link loop") << Odd::LinkLoop << blocked(O::SymbolicLink);
    QTest::newRow("the user's own lock file, mode 000") << Odd::Mode000 << blocked(O::Unopenable, EACCES);
    QTest::newRow("a full folder") << Odd::FolderFull << blocked(O::FolderRefuses, ENOSPC);
    QTest::newRow("a folder the user may not write") << Odd::ReadOnlyFolder << blocked(O::FolderRefuses, EACCES);
}

void TestSingleInstance::anOddFileIsNamedNeverWaitedOn()
{
    QFETCH(Odd, odd);
    QFETCH(QString, expected);
    const bool root = ::geteuid() == 0;
    QTemporaryDir dir;
    QString folder = dir.path();
    const QByteArray lock = QFile::encodeName(folder + QStringLiteral("/Vantrelo.lock"));
    // The user's own files; root's stand for another user's.
    const auto owned = [root](const QByteArray& name) { return !root || ::lchown(name.constData(), kNobody, kNobody) == 0; };
    QVERIFY(owned(QFile::encodeName(folder)));
    bool mounted = false;
    switch (odd) {
    case Odd::Fifo:
        QVERIFY(::mkfifo(lock.constData(), 0644) == 0 && owned(lock));
        break;
    case Odd::ReadOnlyFifo:
        QVERIFY(::mkfifo(lock.constData(), 0444) == 0 && owned(lock) && ::chmod(lock.constData(), 0444) == 0);
        break;
    case Odd::OthersFifo:
        if (!root)
            QSKIP("another user's file needs root to be made");
        QVERIFY(::mkfifo(lock.constData(), 0644) == 0);
        break;
    case Odd::Folder:
        QVERIFY(::mkdir(lock.constData(), 0755) == 0 && owned(lock));
        break;
    case Odd::DanglingLink:
        QVERIFY(::symlink("nowhere/at/all", lock.constData()) == 0 && owned(lock));
        break;
    case Odd::LinkLoop:
        QVERIFY(::symlink("Vantrelo.lock", lock.constData()) == 0 && owned(lock));
        break;
    case Odd::Mode000:
        QVERIFY(writeLock(QFile::decodeName(lock), "1\nvantrelo\nsomewhere\n", 600) && owned(lock));
        QVERIFY(::chmod(lock.constData(), 0) == 0);
        break;
    case Odd::FolderFull: {
        // A small file system of its own, filled up.
        if (!testsupport::mountFullFileSystem(folder, "0777"))
            QSKIP("a small file system of its own needs root");
        mounted = true;
        break;
    }
    case Odd::ReadOnlyFolder:
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        if (!root && ::access(QFile::encodeName(folder).constData(), W_OK) == 0)
            QSKIP("this user writes into a read-only folder");
        break;
    }
    const QString found = startCopy(QFile::decodeName(lock), {.asUser = true});
    QStringList left = entriesOf(folder);
    if (mounted) {
        left.removeAll(QStringLiteral("filler"));
        QVERIFY(::umount(QFile::encodeName(folder).constData()) == 0);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(lock.constData(), 0644);
    // Told at once what stands in the way, never that another copy runs.
    QCOMPARE(found, expected);  // "hangs" when it waited
    // What was there stays, and nothing of the start is left beside it.
    QCOMPARE(left, odd == Odd::FolderFull || odd == Odd::ReadOnlyFolder ? QStringList{} : QStringList{QStringLiteral("Vantrelo.lock")});
}

void TestSingleInstance::aRunningCopysLockRefuses()
{
    // A copy of this computer that runs holds its lock, however old the file's time.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Vantrelo.lock");
    SingleInstanceGuard first(path);
    QVERIFY(!first.IsAppAlreadyRunning());
    QVERIFY(setTime(path, 3600));
    QCOMPARE(startCopy(path), QStringLiteral("held"));
    // Renewing puts the file's time to now.
    QCOMPARE(first.Renew(), SingleInstanceGuard::Renewal::Held);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(qAbs(qint64(std::time(nullptr)) - qint64(st.st_mtime)) < 60);
}

void TestSingleInstance::aFolderOnFuse_data()
{
    QTest::addColumn<bool>("running");  // a copy holds the lock already
    QTest::newRow("a lone copy") << false;
    QTest::newRow("beside a running copy") << true;
}

void TestSingleInstance::aFolderOnFuse()
{
    // A settings folder on FUSE with its default options, whose client caches attributes
    // (link count, identity) for a second: a lone copy makes its lock and refuses a second
    // one (the child checks that itself); a running copy refuses it.
    QFETCH(bool, running);
    if (const QString lacking = testsupport::BindfsMount::Lacking(); !lacking.isEmpty())
        QSKIP(qPrintable(lacking));
    QTemporaryDir dir;
    const QString share = dir.path() + QStringLiteral("/share");
    const QString folder = dir.path() + QStringLiteral("/Settings");
    QVERIFY(QDir().mkpath(share) && QDir().mkpath(folder));
    testsupport::BindfsMount mount(share, folder);
    QVERIFY(mount.Mount());
    const QString path = folder + QStringLiteral("/settings.json.lock");
    std::unique_ptr<SingleInstanceGuard> first;
    if (running) {
        first = std::make_unique<SingleInstanceGuard>(path);
        QVERIFY(!first->IsAppAlreadyRunning());
    }
    QCOMPARE(startCopy(path), running ? QStringLiteral("held") : QStringLiteral("made"));
    first.reset();
    // Nothing is left (FUSE removes a file once the close of its last user has reached it).
    QVERIFY2(testsupport::waitUntil([&] { return entriesOf(share).isEmpty(); }, 5000),
             qPrintable(entriesOf(share).join(QLatin1Char(' '))));
}

void TestSingleInstance::aLockIsOursWhereverItsFolderHasBeen_data()
{
    QTest::addColumn<Move>("move");
    QTest::newRow("moved away and back") << Move::AwayAndBack;
    QTest::newRow("restored from a copy") << Move::RestoredFromACopy;
    QTest::newRow("its share unmounted and mounted again") << Move::Remounted;
}

void TestSingleInstance::aLockIsOursWhereverItsFolderHasBeen()
{
    // While the folder is away no lock can be made; once it is back, the lock that names
    // this copy is its own, renewed, and refuses another copy.
    QFETCH(Move, move);
    QTemporaryDir dir;
    const QString share = dir.path() + QStringLiteral("/share");
    QString top = dir.path() + QStringLiteral("/mounted");
    QVERIFY(QDir().mkpath(share + QStringLiteral("/Settings")) && QDir().mkpath(top));
    testsupport::BindfsMount mount(share, top);
    if (move == Move::Remounted) {
        if (const QString lacking = testsupport::BindfsMount::Lacking(); !lacking.isEmpty())
            QSKIP(qPrintable(lacking));
        QVERIFY(mount.Mount());
    } else {
        top = share;
    }
    const QString folder = top + QStringLiteral("/Settings");
    const QString away = dir.path() + QStringLiteral("/away");
    const QString path = folder + QStringLiteral("/settings.json.lock");
    SingleInstanceGuard guard(path);
    QVERIFY(!guard.IsAppAlreadyRunning());
    QVERIFY(setTime(path, 60));
    switch (move) {
    case Move::AwayAndBack:
        QVERIFY(QDir().rename(folder, away));
        QCOMPARE(guard.Renew(), SingleInstanceGuard::Renewal::Waiting);
        QVERIFY(QDir().rename(away, folder));
        break;
    case Move::RestoredFromACopy:
        QVERIFY(QDir().mkpath(away) && QFile::copy(path, away + QStringLiteral("/settings.json.lock")));
        QVERIFY(QDir(folder).removeRecursively());
        QCOMPARE(guard.Renew(), SingleInstanceGuard::Renewal::Waiting);
        QVERIFY(QDir().mkpath(folder) && QFile::copy(away + QStringLiteral("/settings.json.lock"), path));
        break;
    case Move::Remounted:
        QVERIFY(mount.Unmount());
        QCOMPARE(guard.Renew(), SingleInstanceGuard::Renewal::Waiting);
        QVERIFY(mount.Mount());
        break;
    }
    QCOMPARE(guard.Renew(), SingleInstanceGuard::Renewal::Held);
    QString holder;
    QVERIFY(guard.StillOurs(holder));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(qAbs(qint64(std::time(nullptr)) - qint64(st.st_mtime)) < 30);  // renewed
    QCOMPARE(startCopy(path), QStringLiteral("held"));
}

void TestSingleInstance::aRemovedLockComesBackWithItsFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Settings");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/settings.json.lock");
    SingleInstanceGuard guard(path);
    QVERIFY(!guard.IsAppAlreadyRunning());
    QVERIFY(QDir(folder).removeRecursively());
    QCOMPARE(guard.Renew(), SingleInstanceGuard::Renewal::Waiting);  // nowhere to put it yet
    QString holder;
    QVERIFY(guard.StillOurs(holder));  // nobody else holds it meanwhile
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(guard.Renew(), SingleInstanceGuard::Renewal::Held);
    QVERIFY(guard.StillOurs(holder));
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("settings.json.lock")});
    QCOMPARE(startCopy(path), QStringLiteral("held"));
}

void TestSingleInstance::aLockTakenOverIsNoLongerOurs()
{
    // While this copy slept, a copy on another computer found its lock old and put its own
    // in its place.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/settings.json.lock");
    auto guard = std::make_unique<SingleInstanceGuard>(path);
    QVERIFY(!guard->IsAppAlreadyRunning());
    QString holder;
    QVERIFY(guard->StillOurs(holder));
    QVERIFY(QFile::remove(path));
    const QByteArray theirs = "1234\nvantrelo\nthe-other-computer\n0123456789abcdef0123456789abcdef\n";
    QVERIFY(writeLock(path, theirs, 0));
    // A write asks before it replaces the file; the renewal notices it too, and for good.
    QVERIFY(!guard->StillOurs(holder));
    QCOMPARE(holder, QStringLiteral("the-other-computer"));
    QCOMPARE(guard->Renew(), SingleInstanceGuard::Renewal::TakenOver);
    holder.clear();
    QVERIFY(QFile::remove(path));  // even with nothing there now
    QVERIFY(!guard->StillOurs(holder));
    QCOMPARE(holder, QStringLiteral("the-other-computer"));
    QCOMPARE(guard->Renew(), SingleInstanceGuard::Renewal::TakenOver);
    QVERIFY(!QFile::exists(path));  // it makes none again
    // Its end leaves the other copy's lock.
    QVERIFY(writeLock(path, theirs, 0));
    guard.reset();
    QVERIFY(QFile::exists(path));
}

void TestSingleInstance::theKeeperRenewsAndTellsATakeover()
{
    QTemporaryDir dir;
    const QString runtime = dir.path() + QStringLiteral("/Vantrelo.lock");
    const QString settings = dir.path() + QStringLiteral("/settings.json.lock");
    std::vector<std::unique_ptr<SingleInstanceGuard>> guards;
    guards.push_back(std::make_unique<SingleInstanceGuard>(runtime));
    guards.push_back(std::make_unique<SingleInstanceGuard>(settings));
    QVERIFY(!guards[0]->IsAppAlreadyRunning() && !guards[1]->IsAppAlreadyRunning());
    QVERIFY(setTime(runtime, 3600));
    TLockKeeper keeper(std::move(guards), nullptr, kShortRenewMs);
    QList<QPair<int, QString>> told;
    QList<QThread*> threads;
    connect(&keeper, &TLockKeeper::takenOver, this, [&](int index, const QString& holder) {
        told << qMakePair(index, holder);
        threads << QThread::currentThread();
    });
    // Another computer's copy takes the settings over.
    QVERIFY(QFile::remove(settings));
    QVERIFY(writeLock(settings, "1234\nvantrelo\nthe-other-computer\n0123456789abcdef0123456789abcdef\n", 0));
    QVERIFY(testsupport::waitUntil([&] { return !told.isEmpty(); }, 10000));
    // Heard once, on the owner's thread; the other lock was renewed meanwhile.
    QCOMPARE(told, (QList<QPair<int, QString>>{qMakePair(1, QStringLiteral("the-other-computer"))}));
    QCOMPARE(threads, QList<QThread*>{QThread::currentThread()});
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(runtime).constData(), &st), 0);
    QVERIFY(qAbs(qint64(std::time(nullptr)) - qint64(st.st_mtime)) < 60);
    // The end removes this copy's own lock only.
    QVERIFY(keeper.Release());
    QVERIFY(!QFile::exists(runtime));
    QVERIFY(QFile::exists(settings));
}

namespace {

// A file system that stops answering while the keeper makes a lock again: the keeper's thread
// waits in the step that names the new file until the test lets it go on.
struct StuckFileSystem {
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& answer()
    {
        static std::condition_variable c;
        return c;
    }
    static bool& stuck()
    {
        static bool s = false;
        return s;
    }
    static void fileMade(const QString&, dev_t, ino_t)
    {
        std::unique_lock<std::mutex> lock(mutex());
        answer().wait(lock, [] { return !stuck(); });
    }
    static void set(bool on)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex());
            stuck() = on;
        }
        answer().notify_all();
    }
};

}  // namespace

void TestSingleInstance::aRenewalStuckInTheFileSystemDoesNotHoldTheEnd()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Settings");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/settings.json.lock");
    std::vector<std::unique_ptr<SingleInstanceGuard>> guards;
    guards.push_back(std::make_unique<SingleInstanceGuard>(path, &StuckFileSystem::fileMade));
    QVERIFY(!guards[0]->IsAppAlreadyRunning());
    auto keeper = std::make_unique<TLockKeeper>(std::move(guards), nullptr, kShortRenewMs);
    // The lock is gone with its folder; the next renewal makes it again and gets stuck.
    StuckFileSystem::set(true);
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    // Stuck with its file half made.
    QVERIFY(testsupport::waitUntil([&] { return entriesOf(folder).size() == 1; }, 10000));
    QVERIFY(!QFile::exists(path));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!keeper->Release(500));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    keeper.reset();
    // The file system answers again: the thread left behind ends, and takes its lock along.
    StuckFileSystem::set(false);
    QVERIFY(testsupport::waitUntil([&] { return entriesOf(folder).isEmpty(); }, 5000));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kChildPath))
        return lockChild(qEnvironmentVariable(kChildPath));
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
