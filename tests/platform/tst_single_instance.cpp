// The lock files that keep one copy per user: which locks a start takes over, which refuse it,
// and a lock that comes back once its folder is made again.
#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process id that no process has now: a child that has ended and been reaped.
qint64 deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

bool writeLock(const QString& path, const QByteArray& content, int ageSeconds)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return false;
    f.close();
    const timespec t = {std::time(nullptr) - ageSeconds, 0};
    const timespec times[2] = {t, t};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void aLockIsTakenOverOrRefused_data();
    void aLockIsTakenOverOrRefused();
    void aRunningCopysLockRefuses();
    void aRemovedLockComesBackWithItsFolder();
};

void TestSingleInstance::aLockIsTakenOverOrRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("refused");
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray elsewhere = "1234\nvantrelo\nanother-computer\n0123456789abcdef0123456789abcdef\n";
    QTest::newRow("empty") << QByteArray() << 0 << false;
    QTest::newRow("garbage") << QByteArray("\x01\xff not a lock\n\n", 15) << 0 << false;
    QTest::newRow("a process id alone") << QByteArray("4242") << 0 << false;
    QTest::newRow("a dead process of this computer")
        << QByteArray::number(deadPid()) + "\nvantrelo\n" + host + "\n" + QSysInfo::machineUniqueId() + "\n" << 0 << false;
    QTest::newRow("another computer, renewed 10 minutes ago") << elsewhere << 600 << false;
    QTest::newRow("another computer, renewed 3 minutes ago") << elsewhere << 180 << false;
    QTest::newRow("another computer, renewed a moment ago") << elsewhere << 1 << true;
    QTest::newRow("another computer, renewed a minute ago") << elsewhere << 60 << true;
}

void TestSingleInstance::aLockIsTakenOverOrRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/settings.json.lock");
    QVERIFY(writeLock(path, content, ageSeconds));
    {
        SingleInstanceGuard guard(path);
        QCOMPARE(guard.HeldByAnother(), refused);
        QCOMPARE(guard.IsAppAlreadyRunning(), refused);
        if (!refused) {
            // Taken over: the lock names this process now, and it refuses the next start.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readLine().trimmed().toLongLong(), qint64(::getpid()));
            SingleInstanceGuard second(path);
            QVERIFY(second.HeldByAnother());
        }
    }
    // Each leaves what was there: its own lock goes, another's stays.
    QCOMPARE(QFile::exists(path), refused);
}

void TestSingleInstance::aRunningCopysLockRefuses()
{
    // A copy of this computer that runs holds its lock, however old the file's time.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Vantrelo.lock");
    SingleInstanceGuard first(path);
    QVERIFY(!first.IsAppAlreadyRunning());
    const timespec old = {std::time(nullptr) - 3600, 0};
    const timespec times[2] = {old, old};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    SingleInstanceGuard second(path);
    QVERIFY(second.HeldByAnother());
    // Renewing puts the file's time to now.
    QVERIFY(first.Renew());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(qAbs(qint64(std::time(nullptr)) - qint64(st.st_mtime)) < 60);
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
    QVERIFY(!guard.Renew());  // nowhere to put it yet
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(guard.Renew());
    QVERIFY(QFile::exists(path));
    SingleInstanceGuard second(path);
    QVERIFY(second.HeldByAnother());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
