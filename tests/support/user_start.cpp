/*
 * Starts the program under test the way a user's session would: a fresh temporary home, a trimmed
 * environment, standard input closed, and chosen signals ignored. When the test runs as root, the
 * program can run as uid and gid 65534 instead. programFor picks a program path that user can
 * reach, linking or copying the binaries into the home when the build folder is closed to others.
 * GiveToOrdinaryUser must hand the home to that user before the start. howItEnded, xdotoolOn and
 * mainWindowOn then watch the started process and its window on the given display.
 */
#include "support/user_start.h"

#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {
// Used as both the uid and the gid, when ownership is changed and when rights are dropped.
constexpr uid_t kOrdinaryUser = 65534;  // nobody

// Whether any user may reach `folder`: every folder on its way lets others pass.
bool reachableByOthers(const QString& folder)
{
    // Walks from `folder` up to the root. Every level must be statable and carry the
    // others-execute bit, otherwise the answer is false.
    for (QDir d(folder);; ) {
        struct stat st {};
        if (::stat(QFile::encodeName(d.absolutePath()).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (d.isRoot())
            return true;
        d.cdUp();
    }
}

// The program as the ordinary user can start it. A checkout in a private folder (a clone
// made in `mktemp -d`) keeps that user from the build folder: the launcher and the program
// are then linked (copied where no link can be made) into a folder of the home, side by side
// as the launcher wants them.
QString programFor(const FreshHome& home, bool ordinary)
{
    const QString built = binaryDir();
    // Copies are needed only when a root test starts the ordinary user and the build folder is
    // closed to others; in every other case the built program is used where it is.
    if (!ordinary || ::geteuid() != 0 || reachableByOthers(built))
        return built + QStringLiteral("/vantrelo");
    const QString bin = home.dir.path() + QStringLiteral("/.program");
    QDir().mkpath(bin);
    ::chmod(QFile::encodeName(bin).constData(), 0755);
    // Both binaries go into the same folder. One that is already there is kept. A hard link is
    // tried first; where link fails, for example across file systems, the file is copied.
    for (const char* name : {"vantrelo", "vantrelo-app"}) {
        const QString from = built + QLatin1Char('/') + QLatin1String(name);
        const QString to = bin + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(to) &&
            ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            QFile::copy(from, to);
    }
    return bin + QStringLiteral("/vantrelo");
}
}  // namespace

bool GiveToOrdinaryUser(const QString& path)
{
    if (::geteuid() != 0)
        return true;
    // lchown changes links themselves, not their targets. Every entry is tried even after one
    // fails, and done is true only when all of them succeeded.
    bool done = ::lchown(QFile::encodeName(path).constData(), kOrdinaryUser, kOrdinaryUser) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        done = ::lchown(QFile::encodeName(it.next()).constData(), kOrdinaryUser, kOrdinaryUser) == 0 && done;
    return done;
}

QString FreshHome::settingsFile() const
{
    return dir.path() + QStringLiteral("/Documents/Vantrelo/WorkSpace/Settings/settings.json");
}

QString FreshHome::runtime(const QString& name) const
{
    const QString path = dir.path() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    // Owner-only access, as XDG_RUNTIME_DIR needs. mkpath also succeeds when the folder exists
    // already.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void startAsUser(QProcess& app, const FreshHome& home, const QString& display, const QString& runtime,
                 const UserSession& session)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes variables the test's own environment may carry, so the program sees only what
    // UserSession::env adds.
    for (const char* name : {"VANTRELO_MPV_OPTIONS", "QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING", "XDG_DOCUMENTS_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (display.isEmpty())
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), display);
    // The session's variables go in last, so they override HOME, XDG_RUNTIME_DIR and DISPLAY when
    // they name them.
    env.insert(session.env);
    app.setProcessEnvironment(env);
    // The modifier runs in the child between fork and exec. It captures plain values by copy.
    app.setChildProcessModifier([sigint = session.sigintIgnored, sighup = session.sighupIgnored,
                                 ordinary = session.ordinaryUser] {
        ::close(0);
        if (sigint)
            ::signal(SIGINT, SIG_IGN);
        if (sighup)
            ::signal(SIGHUP, SIG_IGN);
        // Drops the supplementary groups first, then the gid, then the uid, because once the uid
        // is dropped the process can no longer change its groups. Any failure ends the child with
        // 127 before exec, so the program never starts with root's rights.
        if (ordinary && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0))
            ::_exit(127);
    });
    // With SeparateChannels the test reads both outputs. Otherwise the test reads standard output,
    // and standard error goes to the test's own.
    app.setProcessChannelMode(session.readStandardError ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    app.start(programFor(home, session.ordinaryUser), {});
}

QString howItEnded(QProcess& app, int ms, int exitCode)
{
    // waitForFinished says false for a process that has ended already.
    if (app.state() != QProcess::NotRunning && !app.waitForFinished(ms)) {
        // After the kill, the process is reaped for up to 3 s.
        app.kill();
        app.waitForFinished(3000);
        return QStringLiteral("the program did not end within %1 ms").arg(ms);
    }
    if (app.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("ended by signal %1").arg(app.exitCode());
    if (app.exitCode() != exitCode)
        return QStringLiteral("ended with status %1, not %2").arg(app.exitCode()).arg(exitCode);
    return {};
}

bool xdotoolOn(const QString& display, const QStringList& args, QByteArray* out)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    // The output is taken even when xdotool failed; the return value still reports the failure.
    if (!p.waitForFinished(10000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

quint32 mainWindowOn(const QString& display, int ms)
{
    quint32 win = 0;
    waitUntil([&] {
        QByteArray ids;
        // Looks for visible windows whose name matches the pattern and takes the first id xdotool
        // prints. Output that is not a number gives 0, so polling goes on.
        if (xdotoolOn(display, {"search", "--onlyvisible", "--name", "^Vantrelo v\\."}, &ids) && !ids.trimmed().isEmpty())
            win = ids.trimmed().split('\n').first().toUInt();
        return win != 0;
    }, ms);
    return win;
}

}  // namespace testsupport
