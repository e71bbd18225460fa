/*
 * Runs outside programs for the tests and waits for them with fixed timeouts: xdotool, xrandr, any
 * X client, and this test program itself for a single test function. Most of them count only a
 * normal exit with code 0 as success. The file also polls a condition while serving events, and
 * finds the test data and build folders from paths fixed at build time. It fakes a full disk with
 * a tiny tmpfs. It drives a bindfs FUSE mount whose process can be stopped and resumed with
 * signals, to act like a file server that does not answer.
 */
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

QString testDataDir()
{
    // A non-empty environment value overrides the folder fixed at build time.
    const QByteArray env = qgetenv("VANTRELO_TESTDATA_DIR");
    return env.isEmpty() ? QStringLiteral(VANTRELO_TESTDATA_DIR) : QString::fromLocal8Bit(env);
}

QString binaryDir() { return QStringLiteral(VANTRELO_BINARY_DIR); }
QString sourceDir() { return QStringLiteral(VANTRELO_SOURCE_DIR); }

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // Checks once more after the deadline, so a condition that came true during the last wait
        // still counts. With timeoutMs 0, pred is therefore called twice.
        if (deadline.hasExpired())
            return pred();
        // Each round serves events for up to 5 ms and then sleeps 2 ms, so the program under test
        // gets time to run between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(2);
    }
    return true;
}

std::optional<QByteArray> runX(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return std::nullopt;
    // Closing the write channel gives the program end-of-file, so one that reads all of its
    // standard input (such as xrdb -load -) can finish.
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

QString runTestInOwnProcess(const QString& function, const QProcessEnvironment& env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // QTest runs only the test function named on its command line. The child's output is forwarded
    // to this test's.
    child.start(QCoreApplication::applicationFilePath(), {function});
    if (!child.waitForStarted(5000))
        return QStringLiteral("%1 did not start").arg(function);
    // A child still running after 2 minutes is killed and reaped for up to 5 s, so it does not
    // outlive the test.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(5000);
        return QStringLiteral("%1 did not end within 2 minutes").arg(function);
    }
    if (child.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 crashed").arg(function);
    return child.exitCode() == 0 ? QString() : QStringLiteral("%1 failed").arg(function);
}

bool xrandr(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), args);
    // A program that never started also counts as failed, because waitForFinished is then false.
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning("xrandr %s: %s", qPrintable(args.join(QLatin1Char(' '))), p.readAllStandardError().constData());
    return ok;
}

void addModes(const QString& output, const QStringList& modes)
{
    // Each mode gets its own xrandr call, and its exit status is ignored, so a mode that cannot be
    // added does not keep the others out.
    for (const QString& mode : modes)
        QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--addmode"), output, mode});
}

bool xdotool(const QStringList& args, QByteArray* out)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

bool mountFullFileSystem(const QString& folder, const char* mode)
{
    // The options give tmpfs a 16 KiB limit and the permissions `mode` for its root folder.
    const QByteArray options = QByteArrayLiteral("size=16k,mode=") + mode;
    // mount(2) needs root. Without root nothing is mounted and the filler is never written.
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        return false;
    QFile filler(folder + QStringLiteral("/filler"));
    if (filler.open(QIODevice::WriteOnly)) {
        const QByteArray block(4096, 'x');
        // Writes 4 KiB blocks until a write comes up short or the flush fails, which means the
        // tmpfs is full. The loop has an empty body.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    return true;
}

BindfsMount::BindfsMount(const QString& source, const QString& target) : m_source(source), m_target(target) {}

BindfsMount::~BindfsMount()
{
    // Resumes a stopped bindfs before unmounting, so the process is not left stopped once this
    // object is gone.
    Stall(false);
    Unmount();
}

bool BindfsMount::Stall(bool stalled)
{
    if (!stalled) {
        // With nothing stalled, this counts as resumed. m_stalledPid is cleared even when SIGCONT
        // fails.
        const bool resumed = m_stalledPid == 0 || ::kill(pid_t(m_stalledPid), SIGCONT) == 0;
        m_stalledPid = 0;
        return resumed;
    }
    // The process this object started: its command line names this source and target.
    const QByteArray wanted = QByteArrayLiteral("bindfs") + '\0' + QFile::encodeName(m_source) + '\0' +
                              QFile::encodeName(m_target) + '\0';  // after the program's folder
    // /proc/<pid>/cmdline holds the arguments separated by NULs. For example,
    // /usr/bin/bindfs\0<source>\0<target>\0 ends with the wanted bytes whatever folder the program
    // came from. Entries that are not numbers are skipped. The first matching process that accepts
    // SIGSTOP is remembered.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().endsWith(wanted) &&
            ::kill(pid_t(pid), SIGSTOP) == 0) {
            m_stalledPid = pid;
            return true;
        }
    }
    return false;
}

QString BindfsMount::Lacking()
{
    // A FUSE mount needs read and write access to /dev/fuse.
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("no usable /dev/fuse here");
    if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty())
        return QStringLiteral("bindfs is not installed (scripts/setup installs it)");
    return {};
}

bool BindfsMount::Mount()
{
    if (m_mounted)
        return true;
    QProcess bindfs;
    bindfs.setProcessChannelMode(QProcess::ForwardedChannels);
    bindfs.start(QStringLiteral("bindfs"), {m_source, m_target});  // returns once the mount is up
    // m_mounted is true only when bindfs ended normally with code 0 within 10 s; the existing
    // comment takes that to mean the mount is up.
    m_mounted = bindfs.waitForFinished(10000) && bindfs.exitStatus() == QProcess::NormalExit && bindfs.exitCode() == 0;
    return m_mounted;
}

bool BindfsMount::Unmount()
{
    if (!m_mounted)
        return true;
    QProcess fusermount;
    fusermount.setProcessChannelMode(QProcess::ForwardedChannels);
    // -z detaches lazily, so the mount goes even while something still uses the folder. If
    // fusermount3 fails, m_mounted stays true and Unmount returns false.
    fusermount.start(QStringLiteral("fusermount3"), {QStringLiteral("-u"), QStringLiteral("-z"), m_target});
    m_mounted = !(fusermount.waitForFinished(10000) && fusermount.exitStatus() == QProcess::NormalExit &&
                  fusermount.exitCode() == 0);
    return !m_mounted;
}

}  // namespace testsupport
