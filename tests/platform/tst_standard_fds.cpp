// The standard descriptors are put back on /dev/null when closed, and left alone when open;
// a write to a pipe whose reader is gone fails instead of ending the process.
#include "platform/standard_fds.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True only when fd is a character device with the same device number as /dev/null. Both the fstat
// and the stat must succeed, so a closed descriptor gives false.
bool isDevNull(int fd)
{
    struct stat a {}, b {};
    return ::fstat(fd, &a) == 0 && ::stat("/dev/null", &b) == 0 && S_ISCHR(a.st_mode) && a.st_rdev == b.st_rdev;
}

// Saves descriptors 0-2 on construction and puts them back on destruction.
class SavedStandardFds {
public:
    // Each standard descriptor is copied to a number of at least 10 with close-on-exec, so the
    // copy survives the test closing 0-2 and does not reach child processes. A descriptor that was
    // already closed gives -1, and the destructor then leaves that number alone.
    SavedStandardFds()
    {
        for (int fd = 0; fd <= 2; ++fd)
            m_saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    }
    // dup2 puts the original file back on the standard number before the copy is closed; closing
    // first would lose the only reference to it.
    ~SavedStandardFds()
    {
        for (int fd = 0; fd <= 2; ++fd)
            if (m_saved[fd] >= 0) {
                ::dup2(m_saved[fd], fd);
                ::close(m_saved[fd]);
            }
    }
    // Valid only for fd 0 to 2, the bounds of m_saved.
    int saved(int fd) const { return m_saved[fd]; }

private:
    int m_saved[3] = {-1, -1, -1};
};

}  // namespace

class TestStandardFds : public QObject {
    Q_OBJECT
private slots:
    void closedOnesAreReopened_data();
    void closedOnesAreReopened();
    void aPipeOnStandardInputStays();
    void aWriteToAGoneReaderFailsAndChildrenGetTheDefault();
};

void TestStandardFds::closedOnesAreReopened_data()
{
    QTest::addColumn<QList<int>>("closed");
    QTest::newRow("none") << QList<int>{};
    QTest::newRow("standard input") << QList<int>{0};
    QTest::newRow("standard error") << QList<int>{2};
    QTest::newRow("input and error, output open") << QList<int>{0, 2};
    QTest::newRow("all three") << QList<int>{0, 1, 2};
}

void TestStandardFds::closedOnesAreReopened()
{
    QFETCH(QList<int>, closed);
    // Results are gathered inside the inner scope and checked only after it closes, when the saved
    // descriptors are back in place.
    int opened = 0;
    bool nullOn[3] = {};
    bool sameAsBefore[3] = {};
    {
        SavedStandardFds saved;
        for (int fd : closed)
            ::close(fd);
        // The return value is expected to be the count of descriptors reopened. For the row "input
        // and error, output open" that count is 2, which is closed.size().
        opened = KeepStandardFdsOpen();
        for (int fd = 0; fd <= 2; ++fd) {
            nullOn[fd] = isDevNull(fd);
            struct stat now {}, before {};
            // The saved copy shares the original open file, so an untouched descriptor matches it
            // in both inode and device.
            sameAsBefore[fd] = ::fstat(fd, &now) == 0 && ::fstat(saved.saved(fd), &before) == 0 &&
                               now.st_ino == before.st_ino && now.st_dev == before.st_dev;
        }
        // A new descriptor never takes a standard number.
        const int next = ::open("/dev/null", O_RDONLY);
        // open takes the lowest free number, so a standard number left free would be returned
        // here. Should this check fail, the return still runs the SavedStandardFds destructor.
        QVERIFY(next > 2);
        ::close(next);
    }  // the test's own descriptors are back before anything is reported
    QCOMPARE(opened, closed.size());
    for (int fd = 0; fd <= 2; ++fd) {
        if (closed.contains(fd))
            QVERIFY2(nullOn[fd], qPrintable(QStringLiteral("descriptor %1 is not /dev/null").arg(fd)));
        else
            QVERIFY2(sameAsBefore[fd], qPrintable(QStringLiteral("descriptor %1 was replaced").arg(fd)));
    }
}

void TestStandardFds::aPipeOnStandardInputStays()
{
    int p[2];
    QCOMPARE(::pipe(p), 0);
    int opened = -2;
    bool stillPipe = false;
    {
        SavedStandardFds saved;
        ::dup2(p[0], 0);
        opened = KeepStandardFdsOpen();
        struct stat st {};
        stillPipe = ::fstat(0, &st) == 0 && S_ISFIFO(st.st_mode);
    }
    ::close(p[0]);
    ::close(p[1]);
    QCOMPARE(opened, 0);
    QVERIFY(stillPipe);
}

void TestStandardFds::aWriteToAGoneReaderFailsAndChildrenGetTheDefault()
{
    // With the reader closed below, the write is expected to return -1 with EPIPE rather than
    // raise SIGPIPE.
    KeepWritesToGoneConnectionsFromEndingTheProcess();
    int p[2];
    QCOMPARE(::pipe(p), 0);
    ::close(p[0]);
    errno = 0;
    const ssize_t n = ::write(p[1], "x", 1);  // the default action would end this test here
    const int err = errno;
    ::close(p[1]);
    QCOMPARE(n, ssize_t(-1));
    QCOMPARE(err, EPIPE);

    // A program started from here neither ignores nor catches SIGPIPE.
    QProcess child;
    // cat reads its own /proc/self/status, so the masks describe the child, not this test.
    child.start(QStringLiteral("/bin/cat"), {QStringLiteral("/proc/self/status")});
    QVERIFY(child.waitForFinished(5000));
    const QByteArray status = child.readAllStandardOutput();
    // Reads the hex mask after the field name. A missing field gives all bits set, which makes the
    // checks below fail rather than pass.
    const auto mask = [&](const char* field) {
        for (const QByteArray& line : status.split('\n'))
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().toULongLong(nullptr, 16);
        return ~0ULL;
    };
    // Signal n is bit n-1 in the SigIgn and SigCgt masks.
    const unsigned long long pipeBit = 1ULL << (SIGPIPE - 1);
    QCOMPARE(mask("SigIgn:") & pipeBit, 0ULL);
    QCOMPARE(mask("SigCgt:") & pipeBit, 0ULL);
}

QTEST_GUILESS_MAIN(TestStandardFds)
#include "tst_standard_fds.moc"
