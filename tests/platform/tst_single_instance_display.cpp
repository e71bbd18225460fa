// Starts the real program twice under one user with its own home; a copy whose settings
// lock another copy took over while it was stopped; odd files where the locks go.
#include "core/lang.h"
#include "platform/single_instance.h"
#include "support/desktop.h"
#include "support/main_window_start.h"
#include "support/testsupport.h"
#include "support/user_start.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::binaryDir;
using testsupport::FreshHome;
using testsupport::howItEnded;
using testsupport::startAsUser;
using testsupport::xdotoolOn;
using Json = nlohmann::ordered_json;

namespace {

QString display()
{
    return qEnvironmentVariable("DISPLAY");
}

// The visible window of process `pid` whose name matches `name`; 0 when none shows within `ms`.
quint32 windowOf(qint64 pid, const QString& name, int ms)
{
    quint32 win = 0;
    testsupport::waitUntil([&] {
        QByteArray ids;
        if (xdotoolOn(display(), {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", name}, &ids))
            win = ids.trimmed().split('\n').first().toUInt();
        return win != 0;
    }, ms);
    return win;
}

QByteArray readAll(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Resizes `win` every few seconds until the settings file holds that size (the autosave
// writes a change a moment after it is made, once the projects are loaded).
bool saveSize(const QString& settingsFile, quint32 win, int width, int height)
{
    QElapsedTimer sinceChange;
    int w = width;
    return testsupport::waitUntil([&] {
        if (!sinceChange.isValid() || sinceChange.elapsed() > 4000) {
            w = w == width ? width + 1 : width;
            xdotoolOn(display(), {"windowsize", QString::number(win), QString::number(w), QString::number(height)});
            sinceChange.start();
        }
        const Json saved = testsupport::ReadSettingsFile(settingsFile);
        return saved.is_object() && saved["MainWindow"]["Height"] == Json(height);
    }, 40000);
}

// Starts a copy as a user does, with the runtime folder "run-a" and its standard error read,
// and lets it save a change of its main window (1001x701). Its main window; 0 when it did
// not show, or did not save.
quint32 startWithAChangeSaved(QProcess& app, const FreshHome& home)
{
    startAsUser(app, home, display(), home.runtime(QStringLiteral("run-a")),
                {.env = {}, .sigintIgnored = false, .readStandardError = true});
    const quint32 win = app.waitForStarted() ? windowOf(app.processId(), QStringLiteral("^Vantrelo v\\."), 20000) : 0;
    return win != 0 && saveSize(home.settingsFile(), win, 1001, 701) ? win : 0;
}

enum class Move { None, AwayAndBack, RestoredFromACopy, Remounted };

// Presses Enter on the notice of `app` until it ends; false when it does not end.
bool confirmNotice(QProcess& app)
{
    const quint32 box = windowOf(app.processId(), QStringLiteral("^Vantrelo$"), 20000);
    for (int i = 0; box != 0 && i < 40 && !app.waitForFinished(250); ++i) {
        xdotoolOn(display(), {"windowfocus", QString::number(box)});
        xdotoolOn(display(), {"key", "Return"});
    }
    return app.state() == QProcess::NotRunning;
}

enum class Odd { ReadOnlyFifo, Folder, DanglingLink, LinkLoop, Mode000, FolderFull, ReadOnlyFolder };

}  // namespace

Q_DECLARE_METATYPE(Odd)
Q_DECLARE_METATYPE(Move)

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartEndsAndFirstKeepsRunning();
    void crashedFirstDoesNotBlock();
    void aRemovedSettingsFolderGetsItsLockBack();
    void aCopyWhoseLockWasTakenOverWritesNothingMore_data();
    void aCopyWhoseLockWasTakenOverWritesNothingMore();
    void theSettingsFolderOnFuseOrMoved_data();
    void theSettingsFolderOnFuseOrMoved();
    void aSlowSettingsServerGetsTheEndsSave();
    void anOddFileAtALockPath_data();
    void anOddFileAtALockPath();

private:
    QProcessEnvironment envFor(const QTemporaryDir& home) const;
    static bool xdotool(const QStringList& args, QByteArray* out = nullptr);
};

QProcessEnvironment TestSingleInstance::envFor(const QTemporaryDir& home) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    env.remove("XDG_DOCUMENTS_DIR");
    env.remove("QT_QPA_PLATFORM");
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}

bool TestSingleInstance::xdotool(const QStringList& args, QByteArray* out)
{
    QProcess p;
    p.start("xdotool", args);
    if (!p.waitForFinished(10000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void TestSingleInstance::secondStartEndsAndFirstKeepsRunning()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString exe = binaryDir() + "/vantrelo";

    QProcess first;
    first.setProcessEnvironment(envFor(home));
    first.start(exe, {});
    QVERIFY(first.waitForStarted());
    QByteArray ids;
    QVERIFY2(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vantrelo v\\.2024\\.11\\.17$"}, &ids),
             "the main window did not appear");

    QProcess second;
    second.setProcessEnvironment(envFor(home));
    QElapsedTimer t;
    t.start();
    second.start(exe, {});
    QVERIFY(second.waitForStarted());
    // The notice appears as a window captioned "Vantrelo"; confirm it with Enter.
    QVERIFY2(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vantrelo$"}, &ids),
             "the notice did not appear");
    const QByteArray box = ids.split('\n').first();
    // Without a window manager focus may land late: press Enter until the box is gone.
    for (int i = 0; i < 20 && second.state() != QProcess::NotRunning; ++i) {
        xdotool({"windowfocus", box});
        xdotool({"key", "Return"});
        second.waitForFinished(250);
    }
    QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(5000));
    QVERIFY(t.elapsed() < 5000 + 2000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    const QString ws = home.path() + "/Documents/Vantrelo/WorkSpace/";
    const QString wsHome = home.path() + "/Vantrelo/WorkSpace/";
    const QString base = QDir(ws).exists() ? ws : wsHome;
    QVERIFY2(QDir(base + "Settings").exists(), qPrintable(base));
    QVERIFY(QDir(base + "Log").exists());

    first.terminate();
    QVERIFY(first.waitForFinished(5000));
}

void TestSingleInstance::crashedFirstDoesNotBlock()
{
    QTemporaryDir home;
    const QString exe = binaryDir() + "/vantrelo";
    QProcess first;
    first.setProcessEnvironment(envFor(home));
    first.start(exe, {});
    QVERIFY(first.waitForStarted());
    QVERIFY(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vantrelo v\\.2024\\.11\\.17$"}));
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(5000));

    QProcess next;
    next.setProcessEnvironment(envFor(home));
    next.start(exe, {});
    QVERIFY(next.waitForStarted());
    // It opens its main window instead of the notice.
    QVERIFY(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vantrelo v\\.2024\\.11\\.17$"}));
    QCOMPARE(next.state(), QProcess::Running);
    next.terminate();
    QVERIFY(next.waitForFinished(5000));
}

void TestSingleInstance::aRemovedSettingsFolderGetsItsLockBack()
{
    // Two computers sharing the home: two runtime folders, one settings folder.
    QTemporaryDir home;
    const QString exe = binaryDir() + "/vantrelo";
    QProcess first;
    first.setProcessEnvironment(envFor(home));
    first.start(exe, {});
    QVERIFY(first.waitForStarted());
    QVERIFY(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vantrelo v\\.2024\\.11\\.17$"}));
    const QString settings = home.path() + "/Documents/Vantrelo/WorkSpace/Settings";
    QVERIFY(QFile::exists(settings + "/settings.json.lock"));
    QVERIFY(QDir(settings).removeRecursively());
    QVERIFY(QDir().mkpath(settings));
    // The running copy puts its lock back at its next renewal.
    QVERIFY2(testsupport::waitUntil([&] { return QFile::exists(settings + "/settings.json.lock"); }, 30000),
             "the lock did not come back");

    QProcessEnvironment other = envFor(home);
    other.insert("XDG_RUNTIME_DIR", home.path() + "/run-b");
    QDir().mkpath(home.path() + "/run-b");
    QFile::setPermissions(home.path() + "/run-b", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess second;
    second.setProcessEnvironment(other);
    second.start(exe, {});
    QVERIFY(second.waitForStarted());
    QByteArray ids;
    QVERIFY2(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vantrelo$"}, &ids), "the notice did not appear");
    const QByteArray box = ids.split('\n').first();
    for (int i = 0; i < 20 && second.state() != QProcess::NotRunning; ++i) {
        xdotool({"windowfocus", box});
        xdotool({"key", "Return"});
        second.waitForFinished(250);
    }
    QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(5000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    QVERIFY(first.waitForFinished(5000));
    QCOMPARE(first.exitCode(), 0);
}

void TestSingleInstance::aCopyWhoseLockWasTakenOverWritesNothingMore_data()
{
    QTest::addColumn<bool>("bEndsFirst");     // B saves and closes before A continues
    QTest::addColumn<bool>("closedAtOnce");   // A's operator closes it as it continues
    QTest::newRow("B runs when A continues") << false << false;
    QTest::newRow("B has saved and closed when A continues") << true << false;
    QTest::newRow("B has saved and closed, A closed at once") << true << true;
}

void TestSingleInstance::aCopyWhoseLockWasTakenOverWritesNothingMore()
{
    QFETCH(bool, bEndsFirst);
    QFETCH(bool, closedAtOnce);
    TLanguage language;
    language.LoadBuiltin();
    FreshHome home;
    QVERIFY(home.dir.isValid());
    const QString settings = home.settingsFile();
    const QString lock = settings + QStringLiteral(".lock");
    // Copy A, on a laptop that shares the home: a change saved.
    QProcess a;
    const quint32 winA = startWithAChangeSaved(a, home);
    QVERIFY2(winA != 0, "A did not start, or did not save its change");
    // One more change, and the laptop sleeps before it is written (or, for the close, with
    // nothing waiting: the close's own save is the one that finds the takeover).
    if (!closedAtOnce) {
        QVERIFY(xdotoolOn(display(), {"windowsize", QString::number(winA), "1003", "703"}));
        QTest::qWait(200);
    }
    ::kill(pid_t(a.processId()), SIGSTOP);
    // Meanwhile the file server forgot the sleeper's flock, and its lock, not renewed for
    // three minutes, is stale for copy B.
    QByteArray content = readAll(lock);
    QList<QByteArray> lines = content.split('\n');
    QVERIFY(lines.size() >= 5);
    lines[2] = "a-sleeping-laptop";
    QVERIFY(QFile::remove(lock));
    {
        QFile f(lock);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines.join('\n'));
    }
    const timespec old = {std::time(nullptr) - 180, 0};
    const timespec times[2] = {old, old};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), times, 0), 0);
    // Copy B takes the settings over and saves a change of its own.
    QProcess b;
    startAsUser(b, home, display(), home.runtime(QStringLiteral("run-b")));
    QVERIFY(b.waitForStarted());
    const quint32 winB = windowOf(b.processId(), QStringLiteral("^Vantrelo v\\."), 20000);
    QVERIFY2(winB != 0, "B's main window did not appear");
    QVERIFY2(saveSize(settings, winB, 1111, 711), "B's change was not saved");
    QVERIFY(readAll(lock).startsWith(QByteArray::number(b.processId()) + '\n'));
    if (bEndsFirst) {
        ::kill(pid_t(b.processId()), SIGTERM);
        const QString endedB = howItEnded(b, 10000, 0);
        QVERIFY2(endedB.isEmpty(), qPrintable(endedB));
        QVERIFY(!QFile::exists(lock));
    }
    const QByteArray bs = readAll(settings);
    // A wakes up: it says who holds the projects now (the computer, where a lock names
    // one), and writes nothing more.
    ::kill(pid_t(a.processId()), SIGCONT);
    const QString notice = bEndsFirst ? language.Text(LangText::SettingsWrittenByAnother)
                                      : language.Text(LangText::SettingsTakenOver).arg(QSysInfo::machineHostName());
    QVERIFY(!notice.isEmpty());
    QString errA;
    const auto toldA = [&] {
        errA += QString::fromLocal8Bit(a.readAllStandardError());
        return errA.contains(notice);
    };
    if (closedAtOnce) {
        // The operator closes A and confirms: the close's save finds the file another
        // copy's, and the notice shows before the program ends.
        QVERIFY(testsupport::sendDeleteWindow(winA, display()));
        const quint32 question = windowOf(a.processId(), QStringLiteral("^Vantrelo$"), 20000);
        QVERIFY2(question != 0, "no close question");
        QVERIFY(xdotoolOn(display(), {"windowfocus", "--sync", QString::number(question)}));
        QVERIFY(xdotoolOn(display(), {"key", "Tab", "Return"}));  // from the default Cancel to OK
    }
    QVERIFY2(testsupport::waitUntil(toldA, 3 * 10000), qPrintable(errA));
    const quint32 box = windowOf(a.processId(), QStringLiteral("^Vantrelo$"), 10000);
    QVERIFY2(box != 0, "A shows no notice");
    QCOMPARE(a.state(), QProcess::Running);
    if (closedAtOnce) {
        QVERIFY(!a.waitForFinished(1000));  // it waits for the operator
        for (int i = 0; i < 20 && !a.waitForFinished(250); ++i) {
            const quint32 shown = windowOf(a.processId(), QStringLiteral("^Vantrelo$"), 1000);
            xdotoolOn(display(), {"windowfocus", QString::number(shown)});
            xdotoolOn(display(), {"key", "Return"});
        }
    } else {
        // A change in A now is not written either, nor at its end.
        QVERIFY(xdotoolOn(display(), {"windowsize", QString::number(winA), "1005", "705"}));
        ::kill(pid_t(a.processId()), SIGTERM);
    }
    const QString endedA = howItEnded(a, 10000, 0);
    QVERIFY2(endedA.isEmpty(), qPrintable(endedA));
    QVERIFY(readAll(settings) == bs);
    errA += QString::fromLocal8Bit(a.readAllStandardError());
    QCOMPARE(errA.count(notice), 1);  // told once
    if (bEndsFirst)
        return;
    // B's lock stays B's.
    QVERIFY(readAll(lock).startsWith(QByteArray::number(b.processId()) + '\n'));
    QCOMPARE(b.state(), QProcess::Running);
    ::kill(pid_t(b.processId()), SIGTERM);
    const QString endedB = howItEnded(b, 10000, 0);
    QVERIFY2(endedB.isEmpty(), qPrintable(endedB));
}

void TestSingleInstance::theSettingsFolderOnFuseOrMoved_data()
{
    QTest::addColumn<bool>("onFuse");  // the work space on bindfs with its default options
    QTest::addColumn<Move>("move");    // what happens to the settings folder while the copy runs
    QTest::newRow("on FUSE: a lone copy starts, a second is refused") << true << Move::None;
    QTest::newRow("moved away and back") << false << Move::AwayAndBack;
    QTest::newRow("restored from a copy") << false << Move::RestoredFromACopy;
    QTest::newRow("on FUSE: unmounted and mounted again") << true << Move::Remounted;
}

void TestSingleInstance::theSettingsFolderOnFuseOrMoved()
{
    // The copy's lock and file are its own wherever the folder has been: no notice, and the
    // next change is saved. Two copies sharing the folder still exclude each other.
    QFETCH(bool, onFuse);
    QFETCH(Move, move);
    TLanguage language;
    language.LoadBuiltin();
    FreshHome home;
    QVERIFY(home.dir.isValid());
    const QString settings = home.settingsFile();
    const QString folder = QFileInfo(settings).path();
    const QString workSpace = QFileInfo(folder).path();
    const QString share = home.dir.path() + QStringLiteral("/share");
    const QString away = home.dir.path() + QStringLiteral("/away");
    QVERIFY(QDir().mkpath(workSpace) && QDir().mkpath(share));
    testsupport::BindfsMount mount(share, workSpace);
    if (onFuse) {
        if (const QString lacking = testsupport::BindfsMount::Lacking(); !lacking.isEmpty())
            QSKIP(qPrintable(lacking));
        QVERIFY(mount.Mount());
    }
    QProcess a;
    const quint32 win = startWithAChangeSaved(a, home);
    QVERIFY2(win != 0, "the program did not start, or did not save its change");
    // Long enough for a renewal of the lock to find the folder gone.
    const int renewal = (SingleInstanceGuard::kRenewSeconds + 3) * 1000;
    switch (move) {
    case Move::None: {
        // Another computer sharing the home: its own runtime folder, the same settings lock.
        QProcess b;
        startAsUser(b, home, display(), home.runtime(QStringLiteral("run-b")), {.env = {}, .sigintIgnored = false, .readStandardError = true});
        QVERIFY(b.waitForStarted());
        QVERIFY2(confirmNotice(b), "the second copy did not end");
        QCOMPARE(b.exitCode(), 0);
        QVERIFY(QString::fromLocal8Bit(b.readAllStandardError()).contains(QStringLiteral("currently running")));
        break;
    }
    case Move::AwayAndBack:
        QVERIFY(QDir().rename(folder, away));
        QTest::qWait(renewal);
        QVERIFY(QDir().rename(away, folder));
        break;
    case Move::RestoredFromACopy:
        QVERIFY(QDir().mkpath(away));
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::copy(folder + QLatin1Char('/') + name, away + QLatin1Char('/') + name));
        QVERIFY(QDir(folder).removeRecursively());
        QTest::qWait(renewal);
        QVERIFY(QDir().rename(away, folder));
        break;
    case Move::Remounted:
        QVERIFY(mount.Unmount());
        QTest::qWait(renewal);
        QVERIFY(mount.Mount());
        break;
    }
    QVERIFY2(saveSize(settings, win, 1002, 702), "the next change was not saved");
    ::kill(pid_t(a.processId()), SIGTERM);
    const QString ended = howItEnded(a, 10000, 0);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    const QString err = QString::fromLocal8Bit(a.readAllStandardError());
    QVERIFY2(!err.contains(language.Text(LangText::SettingsTakenOver).section(QStringLiteral("%1"), 0, 0)) &&
                 !err.contains(language.Text(LangText::SettingsWrittenByAnother)),
             qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("cannot be saved")), qPrintable(err));
    QVERIFY(!QFile::exists(settings + QStringLiteral(".lock")));  // its lock went with it
}

void TestSingleInstance::aSlowSettingsServerGetsTheEndsSave()
{
    // The session ends the program while its settings server does not answer for 6 s: the
    // close waits for it, saves the last change and ends with status 0.
    if (const QString lacking = testsupport::BindfsMount::Lacking(); !lacking.isEmpty())
        QSKIP(qPrintable(lacking));
    FreshHome home;
    QVERIFY(home.dir.isValid());
    const QString settings = home.settingsFile();
    const QString workSpace = QFileInfo(QFileInfo(settings).path()).path();
    const QString share = home.dir.path() + QStringLiteral("/share");
    QVERIFY(QDir().mkpath(workSpace) && QDir().mkpath(share));
    testsupport::BindfsMount mount(share, workSpace);
    QVERIFY(mount.Mount());
    QProcess a;
    const quint32 win = startWithAChangeSaved(a, home);
    QVERIFY2(win != 0, "the program did not start, or did not save its change");
    QVERIFY(xdotoolOn(display(), {"windowsize", QString::number(win), "1003", "703"}));
    QTest::qWait(300);
    QVERIFY(mount.Stall(true));
    ::kill(pid_t(a.processId()), SIGTERM);
    QVERIFY(!a.waitForFinished(6000));
    QVERIFY(mount.Stall(false));
    const QString ended = howItEnded(a, 20000, 0);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    const Json saved = testsupport::ReadSettingsFile(settings);
    QVERIFY(saved.is_object());
    QVERIFY(saved["MainWindow"]["Height"] == Json(703));
    QVERIFY(!QFile::exists(settings + QStringLiteral(".lock")));
}

void TestSingleInstance::anOddFileAtALockPath_data()
{
    QTest::addColumn<bool>("runtimeLock");  // else the lock beside the settings file
    QTest::addColumn<Odd>("odd");
    QTest::addColumn<int>("reason");  // the language text of the reason; 0: the program starts
    QTest::addColumn<int>("error");   // the system's error named in it
    for (bool runtime : {true, false}) {
        const char* at = runtime ? "runtime folder" : "settings folder";
        QTest::addRow("%s: a named pipe the user may only read", at) << runtime << Odd::ReadOnlyFifo << LangText::LockIsOtherFile << 0;
        QTest::addRow("%s: a folder", at) << runtime << Odd::Folder << LangText::LockIsFolder << 0;
        QTest::addRow("%s: a dangling symbolic link", at) << runtime << Odd::DanglingLink << LangText::LockIsSymbolicLink << 0;
        QTest::addRow("%s: a symbolic link loop", at) << runtime << Odd::LinkLoop << LangText::LockIsSymbolicLink << 0;
        QTest::addRow("%s: the user's own lock, mode 000", at) << runtime << Odd::Mode000 << LangText::LockUnopenable << EACCES;
    }
    // A folder that takes no new file: the runtime folder's lock is the one lock of this
    // computer, and the start stops; a settings folder that takes none cannot take the
    // settings either, and the start goes on.
    QTest::newRow("runtime folder: full") << true << Odd::FolderFull << LangText::LockFolderRefuses << ENOSPC;
    QTest::newRow("settings folder: not writable") << false << Odd::ReadOnlyFolder << 0 << 0;
}

void TestSingleInstance::anOddFileAtALockPath()
{
    QFETCH(bool, runtimeLock);
    QFETCH(Odd, odd);
    QFETCH(int, reason);
    QFETCH(int, error);
    TLanguage language;
    language.LoadBuiltin();
    FreshHome home;
    QVERIFY(home.dir.isValid());
    const QString runtime = home.runtime();
    const QString folder = runtimeLock ? runtime : QFileInfo(home.settingsFile()).path();
    const QString lock = runtimeLock ? runtime + QStringLiteral("/Vantrelo.lock") : home.settingsFile() + QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(lock);
    QVERIFY(QDir().mkpath(folder));
    bool mounted = false;
    switch (odd) {
    case Odd::ReadOnlyFifo: QVERIFY(::mkfifo(name.constData(), 0444) == 0); break;
    case Odd::Folder: QVERIFY(QDir().mkpath(lock)); break;
    case Odd::DanglingLink: QVERIFY(::symlink("nowhere/at/all", name.constData()) == 0); break;
    case Odd::LinkLoop: QVERIFY(::symlink(QFile::encodeName(QFileInfo(lock).fileName()).constData(), name.constData()) == 0); break;
    case Odd::Mode000: {
        QFile f(lock);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("1\nvantrelo\nsomewhere\n") > 0);
        break;
    }
    case Odd::FolderFull: {
        if (!testsupport::mountFullFileSystem(folder, "0700"))
            QSKIP("a small file system of its own needs root");
        mounted = true;
        break;
    }
    case Odd::ReadOnlyFolder: break;
    }
    QVERIFY(testsupport::GiveToOrdinaryUser(home.dir.path()));
    if (odd == Odd::Mode000)
        QVERIFY(::chmod(name.constData(), 0) == 0);
    if (odd == Odd::ReadOnlyFolder)
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
    const auto cleanup = qScopeGuard([&] {
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        ::chmod(name.constData(), 0644);
        if (mounted)
            ::umount(QFile::encodeName(folder).constData());
    });
    QProcess app;
    QElapsedTimer clock;
    clock.start();
    startAsUser(app, home, display(), runtime, {.env = {}, .sigintIgnored = false, .readStandardError = true, .ordinaryUser = true});
    QVERIFY(app.waitForStarted());
    if (reason == 0) {
        QVERIFY2(windowOf(app.processId(), QStringLiteral("^Vantrelo v\\."), 20000) != 0, "the program did not start");
        ::kill(pid_t(app.processId()), SIGTERM);
        const QString ended = howItEnded(app, 5000, 0);
        QVERIFY2(ended.isEmpty(), qPrintable(ended));
        return;
    }
    // Told at once what stands in the way, never that another copy runs.
    QString why = language.Text(reason);
    if (error != 0)
        why = why.arg(qt_error_string(error));
    const QString expected = language.Text(LangText::LockCannotBeMade).arg(lock, why);
    QString err;
    const bool told = testsupport::waitUntil([&] {
        err += QString::fromLocal8Bit(app.readAllStandardError());
        return err.contains(expected) || app.state() != QProcess::Running;
    }, 10000);
    QVERIFY2(told && err.contains(expected), qPrintable(err));
    QVERIFY2(clock.elapsed() < 10000, "the start was not refused at once");
    QVERIFY(!err.contains(QStringLiteral("currently running")));
    const quint32 box = windowOf(app.processId(), QStringLiteral("^Vantrelo$"), 10000);
    QVERIFY2(box != 0, "no notice");
    // Confirmed with Enter, it ends with status 0.
    for (int i = 0; i < 20 && !app.waitForFinished(250); ++i) {
        xdotoolOn(display(), {"windowfocus", QString::number(box)});
        xdotoolOn(display(), {"key", "Return"});
    }
    QCOMPARE(app.state(), QProcess::NotRunning);
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    // No main window came up, and what stood there stays.
    QVERIFY(QFileInfo::exists(lock) || QFileInfo(lock).isSymLink() || odd == Odd::FolderFull || odd == Odd::ReadOnlyFolder);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance_display.moc"
