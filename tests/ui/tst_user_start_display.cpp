// The program as a user starts it: the real binary with libmpv's default outputs (no
// VANTRELO_MPV_OPTIONS), standard input closed and a fresh home, on a display of its own
// (the Xorg dummy display and Xvfb). It must come up, keep running, and end through its own
// close path on SIGTERM, SIGHUP, SIGINT or the loss of its display, with the last change on
// disk; a signal ignored at its start (nohup, a shell's background job) leaves it running.
// The programs it starts get the session's environment, not the one it set for itself. And
// in process: a video show draws through the default output on its monitor.
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "core/product.h"
#include "player/mpv_player.h"
#include "show/video_show.h"
#include "support/clips.h"
#include "support/desktop_opener.h"
#include "support/main_window_start.h"
#include "support/screen.h"
#include "support/testsupport.h"
#include "support/user_start.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "widgets/data_module.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <csignal>
#include <memory>
#include <unistd.h>

using Json = nlohmann::ordered_json;

namespace {

using testsupport::FreshHome;
using testsupport::howItEnded;
using testsupport::mainWindowOn;
using testsupport::startAsUser;
using testsupport::xdotoolOn;

// A display of the test's own from scripts/virtual-display; the server ends with the object.
class OwnDisplay {
public:
    explicit OwnDisplay(bool xvfb)
    {
        QProcess p;
        p.start(testsupport::sourceDir() + QStringLiteral("/scripts/virtual-display"),
                xvfb ? QStringList{QStringLiteral("--xvfb")} : QStringList{});
        if (!p.waitForFinished(30000))
            return;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            if (line.startsWith("DISPLAY="))
                m_name = QString::fromLatin1(line.mid(8));
            else if (line.startsWith("PID="))
                m_pid = line.mid(4).toInt();
        }
    }
    ~OwnDisplay() { End(); }
    bool Valid() const { return !m_name.isEmpty() && m_pid > 0; }
    QString Name() const { return m_name; }
    void End()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGTERM);
        m_pid = 0;
    }

private:
    QString m_name;
    int m_pid = 0;
};

enum class End { Term, Hup, Int, DisplayGone };

// The desktop an operator works on, on `display` for as long as the object lives: the screen
// scaled to 144 pixels per inch (Xft.dpi, as desktops set it), openbox with its workspaces
// and a panel on every monitor.
class OperatorDesktop {
public:
    explicit OperatorDesktop(const QString& display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        QProcess xrdb;
        xrdb.setProcessEnvironment(env);
        xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-merge"), QStringLiteral("-")});
        xrdb.write("Xft.dpi: 144\n");
        xrdb.closeWriteChannel();
        if (!xrdb.waitForFinished(10000) || xrdb.exitCode() != 0)
            return;
        QProcess wm;
        wm.setProcessEnvironment(env);
        wm.start(testsupport::sourceDir() + QStringLiteral("/scripts/window-manager"), {});
        if (!wm.waitForFinished(30000))
            return;
        for (const QByteArray& line : wm.readAllStandardOutput().split('\n'))
            if (line.startsWith("PIDS="))
                for (const QByteArray& pid : line.mid(5).split(' '))
                    if (pid.toInt() > 0)
                        m_pids << pid.toInt();
    }
    ~OperatorDesktop()
    {
        for (int pid : m_pids)
            ::kill(pid, SIGTERM);
    }
    bool Valid() const { return m_pids.size() == 2; }

private:
    QList<int> m_pids;
};

// The signal mask `name` ("SigBlk:", "SigIgn:", "SigCgt:") of a process's /proc status.
quint64 signalMask(const QByteArray& status, const char* name)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().toULongLong(nullptr, 16);
    return 0;
}

// Whether the process `pid` ignores `sig` now.
bool ignores(qint64 pid, int sig)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return status.open(QIODevice::ReadOnly) && (signalMask(status.readAll(), "SigIgn:") & (quint64(1) << (sig - 1)));
}

// Waits for the moment at which a signal meets the program still loading: it holds SIGTERM
// back, or its shared libraries are coming in and it does not catch SIGTERM yet. Polled
// closely. False when neither is seen within 5 s. (A signal sent before the program's first
// instruction meets no program at all: that moment is not waited for.)
bool waitWhileLoading(qint64 pid)
{
    const quint64 term = quint64(1) << (SIGTERM - 1);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (!status.open(QIODevice::ReadOnly) || !maps.open(QIODevice::ReadOnly))
            return false;
        const QByteArray st = status.readAll();
        if (signalMask(st, "SigBlk:") & term)
            return true;
        if (maps.readAll().contains("libQt6Core") && !(signalMask(st, "SigCgt:") & term))
            return true;
        ::usleep(100);
    }
    return false;
}

// A settings file with one project of `bytes` or more on the dummy display's monitor DUMMY1:
// video entries of long names (empty files; a video's header is not read at load).
QByteArray seededSettings(const QString& folder, qint64 bytes)
{
    QString dir = folder;
    while (dir.size() < 3600)
        dir += QStringLiteral("/") + QString(200, QLatin1Char('d'));
    QDir().mkpath(dir);
    Json files = Json::array();
    qint64 size = 0;
    for (int i = 0; size < bytes || i < 3; ++i) {
        const QString name = dir + QStringLiteral("/%1.mp4").arg(i, 6, 10, QLatin1Char('0'));
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        files.push_back({{"FileType", 1}, {"FileSelectedForShow", false}, {"FileName", name.toStdString()},
                         {"PauseTime", 0}, {"Checked", true}});
        size += name.size() + 90;
    }
    const Json doc = {{"MainWindow", {{"Left", 100}, {"Top", 80}, {"Width", 1000}, {"Height", 700}}},
                      {"Project_DUMMY1", {{"MonitorDescription", "seeded"}, {"Files", files}}}};
    return QByteArray::fromStdString(doc.dump(2));
}

}  // namespace

Q_DECLARE_METATYPE(End)

class TestUserStartDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startsHoldsAndEndsWithTheChangeSaved_data();
    void startsHoldsAndEndsWithTheChangeSaved();
    void aSecondCopyOnASharedHomeIsRefused();
    void aSecondEndSignalKeepsTheChange_data();
    void aSecondEndSignalKeepsTheChange();
    void anEndSignalRightAfterTheStartEndsCleanly_data();
    void anEndSignalRightAfterTheStartEndsCleanly();
    void aSignalIgnoredAtTheStartLeavesItRunning_data();
    void aSignalIgnoredAtTheStartLeavesItRunning();
    void programsItStartsGetTheSessionsEnvironment_data();
    void programsItStartsGetTheSessionsEnvironment();
    void aVideoShowDrawsThroughTheDefaultOutput();

private:
    // One display for the rows of the signal tables: each row starts and ends its own copy.
    OwnDisplay& sharedDisplay();
    std::unique_ptr<OwnDisplay> m_display;
    QTemporaryDir m_dir;
    TWorkSpacePaths m_paths;  // the work space of the window under test
    TLanguage m_language;     // the language table the window loads
};

void TestUserStartDisplay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(testsupport::binaryDir() + QStringLiteral("/vantrelo")).isExecutable());
}

void TestUserStartDisplay::startsHoldsAndEndsWithTheChangeSaved_data()
{
    QTest::addColumn<bool>("xvfb");
    QTest::addColumn<bool>("desktop");  // openbox with its workspaces and panels, Xft.dpi 144
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("exitCode");
    // A few starts on each kind of display, each ended another way.
    QTest::newRow("Xorg dummy, SIGTERM") << false << false << End::Term << 0;
    QTest::newRow("Xorg dummy, SIGHUP") << false << false << End::Hup << 0;
    QTest::newRow("Xorg dummy, SIGINT") << false << false << End::Int << 0;
    QTest::newRow("Xorg dummy, display gone") << false << false << End::DisplayGone << 1;
    QTest::newRow("Xvfb, SIGTERM") << true << false << End::Term << 0;
    QTest::newRow("Xvfb, SIGHUP") << true << false << End::Hup << 0;
    QTest::newRow("Xvfb, display gone") << true << false << End::DisplayGone << 1;
    QTest::newRow("Xorg dummy, an operator's desktop, SIGTERM") << false << true << End::Term << 0;
}

void TestUserStartDisplay::startsHoldsAndEndsWithTheChangeSaved()
{
    QFETCH(bool, xvfb);
    QFETCH(bool, desktop);
    QFETCH(End, end);
    QFETCH(int, exitCode);
    OwnDisplay display(xvfb);
    QVERIFY2(display.Valid(), "no display could be started");
    std::unique_ptr<OperatorDesktop> wm;
    if (desktop) {
        wm = std::make_unique<OperatorDesktop>(display.Name());
        QVERIFY2(wm->Valid(), "no window manager could be started");
    }
    FreshHome home;
    QVERIFY(home.dir.isValid());
    QProcess app;
    QElapsedTimer clock;
    clock.start();
    startAsUser(app, home, display.Name(), home.runtime());
    QVERIFY(app.waitForStarted());
    const quint32 win = mainWindowOn(display.Name(), 20000);
    QVERIFY2(win != 0, "the main window did not appear");
    // Every player has started by now; the ones that crashed did so within a few seconds.
    while (clock.elapsed() < 8000 && app.state() == QProcess::Running)
        QTest::qWait(100);
    QVERIFY2(app.state() == QProcess::Running, "the program ended by itself");

    // A change the operator makes, then the end right away: no time for the delayed save.
    QVERIFY(xdotoolOn(display.Name(), {"windowsize", QString::number(win), "1001", "701"}));
    QTest::qWait(300);
    clock.restart();
    switch (end) {
    case End::Term: ::kill(pid_t(app.processId()), SIGTERM); break;
    case End::Hup: ::kill(pid_t(app.processId()), SIGHUP); break;
    case End::Int: ::kill(pid_t(app.processId()), SIGINT); break;
    case End::DisplayGone: display.End(); break;
    }
    const QString ending = howItEnded(app, 3000, exitCode);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
    const Json saved = testsupport::ReadSettingsFile(home.settingsFile());
    QVERIFY2(saved.is_object(), "no settings were written");
    QVERIFY(saved["MainWindow"]["Width"] == Json(1001));
    QVERIFY(saved["MainWindow"]["Height"] == Json(701));
    // A close path that ran to its end leaves no lock behind. After the display's loss the
    // process ends at once, and the next start takes the dead copy's lock over.
    if (end != End::DisplayGone)
        QVERIFY(!QFile::exists(home.settingsFile() + QStringLiteral(".lock")));
}

void TestUserStartDisplay::aSecondCopyOnASharedHomeIsRefused()
{
    OwnDisplay display(false);
    QVERIFY2(display.Valid(), "no display could be started");
    FreshHome home;
    QVERIFY(home.dir.isValid());
    // One home, two runtime folders: two computers sharing the home.
    QProcess first;
    startAsUser(first, home, display.Name(), home.runtime(QStringLiteral("run-a")));
    QVERIFY(first.waitForStarted());
    QVERIFY(mainWindowOn(display.Name(), 20000) != 0);
    QProcess second;
    startAsUser(second, home, display.Name(), home.runtime(QStringLiteral("run-b")));
    QVERIFY(second.waitForStarted());
    QByteArray ids;
    QVERIFY2(testsupport::waitUntil([&] {
        return xdotoolOn(display.Name(), {"search", "--onlyvisible", "--name", "^Vantrelo$"}, &ids) && !ids.trimmed().isEmpty();
    }, 15000), "the second copy said nothing");
    const QString box = QString::fromLatin1(ids.trimmed().split('\n').first());
    QVERIFY(xdotoolOn(display.Name(), {"windowfocus", "--sync", box}));
    QVERIFY(xdotoolOn(display.Name(), {"key", "Return"}));
    QVERIFY2(second.waitForFinished(5000), "the second copy kept running");
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    ::kill(pid_t(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(3000));
    QCOMPARE(first.exitCode(), 0);
}

OwnDisplay& TestUserStartDisplay::sharedDisplay()
{
    if (!m_display)
        m_display = std::make_unique<OwnDisplay>(false);
    return *m_display;
}

void TestUserStartDisplay::aSecondEndSignalKeepsTheChange_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<qint64>("settingsBytes");
    // A logout sends SIGHUP and SIGTERM together; a service manager repeats SIGTERM.
    const std::pair<int, int> pairs[] = {{SIGTERM, SIGTERM}, {SIGTERM, SIGHUP}, {SIGHUP, SIGTERM}};
    for (qint64 bytes : {qint64(0), qint64(10) * 1024 * 1024})
        for (int gap : {0, 50})
            for (auto [a, b] : pairs)
                QTest::addRow("%s+%s, %d ms apart, %s settings", a == SIGTERM ? "TERM" : "HUP",
                              b == SIGTERM ? "TERM" : "HUP", gap, bytes ? "10 MB" : "small")
                    << a << b << gap << bytes;
}

void TestUserStartDisplay::aSecondEndSignalKeepsTheChange()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, gapMs);
    QFETCH(qint64, settingsBytes);
    OwnDisplay& display = sharedDisplay();
    QVERIFY2(display.Valid(), "no display could be started");
    FreshHome home;
    QVERIFY(home.dir.isValid());
    QDir().mkpath(QFileInfo(home.settingsFile()).path());
    if (settingsBytes > 0) {
        QFile f(home.settingsFile());
        const QByteArray text = seededSettings(home.dir.path() + QStringLiteral("/clips"), settingsBytes);
        QVERIFY(!text.isEmpty());
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
    }
    QProcess app;
    startAsUser(app, home, display.Name(), home.runtime());
    QVERIFY(app.waitForStarted());
    const quint32 win = mainWindowOn(display.Name(), 20000);
    QVERIFY2(win != 0, "the main window did not appear");
    // A first change reaches the disk by the autosave once the projects are loaded (one made
    // before is not saved): made again every few seconds until it is there.
    QElapsedTimer sinceChange;
    int width = 1001;
    QVERIFY2(testsupport::waitUntil([&] {
        if (!sinceChange.isValid() || sinceChange.elapsed() > 4000) {
            width = width == 1001 ? 1002 : 1001;
            xdotoolOn(display.Name(), {"windowsize", QString::number(win), QString::number(width), "701"});
            sinceChange.start();
        }
        const Json saved = testsupport::ReadSettingsFile(home.settingsFile());
        return saved.is_object() && saved["MainWindow"]["Height"] == Json(701);
    }, 40000), "the first change was not saved");
    // The change that only the close path saves, then two end signals.
    QVERIFY(xdotoolOn(display.Name(), {"windowsize", QString::number(win), "1003", "703"}));
    QTest::qWait(300);
    ::kill(pid_t(app.processId()), first);
    if (gapMs > 0)
        QThread::msleep(gapMs);
    ::kill(pid_t(app.processId()), second);
    const QString ending = howItEnded(app, 5000, 0);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
    const Json saved = testsupport::ReadSettingsFile(home.settingsFile());
    QVERIFY2(saved.is_object(), "the settings are unreadable");
    QVERIFY(saved["MainWindow"]["Width"] == Json(1003));
    QVERIFY(saved["MainWindow"]["Height"] == Json(703));
    if (settingsBytes > 0)
        QVERIFY(QFileInfo(home.settingsFile()).size() >= settingsBytes);
    QVERIFY(!QFile::exists(home.settingsFile() + QStringLiteral(".lock")));
}

void TestUserStartDisplay::anEndSignalRightAfterTheStartEndsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("ignoredAtStart");  // SIGINT: a shell's background job; SIGHUP: nohup
    QTest::addColumn<bool>("goesOn");         // the signal was ignored at the start: it stays so
    // While the program's libraries load, and once it has its handlers but no window yet.
    QTest::newRow("SIGTERM at once") << SIGTERM << 0 << SIGINT << false;
    QTest::newRow("SIGHUP at once") << SIGHUP << 0 << SIGINT << false;
    QTest::newRow("SIGINT at once, SIGINT ignored") << SIGINT << 0 << SIGINT << true;
    QTest::newRow("SIGTERM 20 ms later") << SIGTERM << 20 << SIGINT << false;
    QTest::newRow("SIGINT 20 ms later, SIGINT ignored") << SIGINT << 20 << SIGINT << true;
    QTest::newRow("SIGTERM at once under nohup") << SIGTERM << 0 << SIGHUP << false;
    QTest::newRow("SIGHUP at once under nohup") << SIGHUP << 0 << SIGHUP << true;
    QTest::newRow("SIGHUP 20 ms later under nohup") << SIGHUP << 20 << SIGHUP << true;
}

void TestUserStartDisplay::anEndSignalRightAfterTheStartEndsCleanly()
{
    QFETCH(int, signalNumber);
    QFETCH(int, delayMs);
    QFETCH(int, ignoredAtStart);
    QFETCH(bool, goesOn);
    OwnDisplay& display = sharedDisplay();
    QVERIFY2(display.Valid(), "no display could be started");
    FreshHome home;
    QVERIFY(home.dir.isValid());
    QDir().mkpath(QFileInfo(home.settingsFile()).path());
    const QByteArray seeded = seededSettings(home.dir.path() + QStringLiteral("/clips"), 2000);
    {
        QFile f(home.settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(seeded) == seeded.size());
    }
    const QString runtime = home.runtime();
    QProcess app;
    startAsUser(app, home, display.Name(), runtime,
                {.env = {}, .sigintIgnored = ignoredAtStart == SIGINT, .sighupIgnored = ignoredAtStart == SIGHUP});
    QVERIFY(app.waitForStarted());
    // "At once": while the program's libraries load.
    QVERIFY2(waitWhileLoading(app.processId()), "the program was not seen loading");
    if (delayMs > 0)
        QThread::msleep(delayMs);
    ::kill(pid_t(app.processId()), signalNumber);
    if (goesOn) {
        // The signal passed it by: the window comes up, the signal stays ignored, and SIGTERM
        // still ends the program cleanly.
        const quint32 win = mainWindowOn(display.Name(), 20000);
        if (win == 0)
            app.kill();
        QVERIFY2(win != 0, "the main window did not appear");
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(ignores(app.processId(), signalNumber));
        ::kill(pid_t(app.processId()), SIGTERM);
    }
    const QString ending = howItEnded(app, goesOn ? 5000 : 3000, 0);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
    QVERIFY(!QFile::exists(runtime + QStringLiteral("/Vantrelo.lock")));
    QVERIFY(!QFile::exists(home.settingsFile() + QStringLiteral(".lock")));
    if (goesOn)
        return;  // the close path may have written the settings anew
    QFile f(home.settingsFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == seeded);
}

void TestUserStartDisplay::aSignalIgnoredAtTheStartLeavesItRunning_data()
{
    QTest::addColumn<int>("ignoredAtStart");
    QTest::newRow("nohup, SIGHUP") << SIGHUP;
    QTest::newRow("a shell's background job, SIGINT") << SIGINT;
}

void TestUserStartDisplay::aSignalIgnoredAtTheStartLeavesItRunning()
{
    QFETCH(int, ignoredAtStart);
    OwnDisplay& display = sharedDisplay();
    QVERIFY2(display.Valid(), "no display could be started");
    FreshHome home;
    QVERIFY(home.dir.isValid());
    const QString runtime = home.runtime();
    QProcess app;
    startAsUser(app, home, display.Name(), runtime,
                {.env = {}, .sigintIgnored = ignoredAtStart == SIGINT, .sighupIgnored = ignoredAtStart == SIGHUP});
    QVERIFY(app.waitForStarted());
    const quint32 win = mainWindowOn(display.Name(), 20000);
    QVERIFY2(win != 0, "the main window did not appear");
    // The projects are loaded by now: from here on an end signal runs the close path.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 8000 && app.state() == QProcess::Running)
        QTest::qWait(100);
    QVERIFY2(app.state() == QProcess::Running, "the program ended by itself");
    QVERIFY(ignores(app.processId(), ignoredAtStart));

    // The terminal closes (SIGHUP) or Ctrl+C reaches the shell's job (SIGINT): a close path
    // would have ended the program within these seconds.
    QVERIFY(xdotoolOn(display.Name(), {"windowsize", QString::number(win), "1001", "701"}));
    ::kill(pid_t(app.processId()), ignoredAtStart);
    QVERIFY2(!app.waitForFinished(6000),
             "the ignored signal ended the program");
    QVERIFY(mainWindowOn(display.Name(), 1000) == win);

    // SIGTERM still ends it cleanly, with the change on disk and the locks gone.
    ::kill(pid_t(app.processId()), SIGTERM);
    const QString ending = howItEnded(app, 5000, 0);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
    const Json saved = testsupport::ReadSettingsFile(home.settingsFile());
    QVERIFY2(saved.is_object(), "no settings were written");
    QVERIFY(saved["MainWindow"]["Width"] == Json(1001));
    QVERIFY(!QFile::exists(runtime + QStringLiteral("/Vantrelo.lock")));
    QVERIFY(!QFile::exists(home.settingsFile() + QStringLiteral(".lock")));
}

void TestUserStartDisplay::programsItStartsGetTheSessionsEnvironment_data()
{
    QTest::addColumn<QString>("platform");
    // A Wayland desktop with scale factors for Qt programs, as KDE and others set them.
    QTest::newRow("wayland") << QStringLiteral("wayland");
    QTest::newRow("wayland;xcb") << QStringLiteral("wayland;xcb");
}

void TestUserStartDisplay::programsItStartsGetTheSessionsEnvironment()
{
    QFETCH(QString, platform);
    OwnDisplay& display = sharedDisplay();
    QVERIFY2(display.Valid(), "no display could be started");
    testsupport::FakeDesktopOpener opener;
    QVERIFY(opener.isValid());
    FreshHome home;
    QVERIFY(home.dir.isValid());
    testsupport::UserSession session;
    const QList<std::pair<QString, QString>> given = {
        {QStringLiteral("QT_QPA_PLATFORM"), platform},
        {QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5")},
        {QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("DUMMY0=2;DUMMY1=1.25")},
        {QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("1")},
        {QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"), QStringLiteral("1")},
        {QStringLiteral("VANTRELO_TEST_ORDINARY"), QStringLiteral("a b 'c'")},
    };
    for (const auto& [name, value] : given)
        session.env.insert(name, value);
    const QString notGiven = QStringLiteral("QT_DEVICE_PIXEL_RATIO");
    QVERIFY(!QProcessEnvironment::systemEnvironment().contains(notGiven));
    session.env.insert(QStringLiteral("PATH"), opener.folder() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    // A session's environment is bytes: a name and a value that are not UTF-8, passed on from
    // this process's own environment, which keeps them as they are.
    const QByteArray oddName = "VANTRELO_TEST_\xc9T\xc9";
    const QByteArray oddValue = "caf\xe9 \xff";
    qputenv(oddName.constData(), oddValue);
    QProcess app;
    startAsUser(app, home, display.Name(), home.runtime(), session);
    qunsetenv(oddName.constData());
    QVERIFY(app.waitForStarted());
    const quint32 win = mainWindowOn(display.Name(), 20000);
    if (win == 0)
        app.kill();
    QVERIFY2(win != 0, "the main window did not appear");

    // Help > Program website from the keyboard, as an operator without a mouse does: Alt to
    // the menu bar, Left to the last menu, Down to its first item. Again where a key went
    // before the window could take it.
    const QString id = QString::number(win);
    const bool asked = testsupport::waitUntil([&] {
        xdotoolOn(display.Name(), {"key", "Escape", "Escape"});
        xdotoolOn(display.Name(), {"windowfocus", "--sync", id});
        xdotoolOn(display.Name(), {"key", "--delay", "200", "alt", "Left", "Down", "Return"});
        return testsupport::waitUntil([&] { return !opener.urls().isEmpty(); }, 3000);
    }, 20000);
    ::kill(pid_t(app.processId()), SIGTERM);
    const QString ending = howItEnded(app, 5000, 0);
    QVERIFY2(asked, "the menu item opened nothing");
    QCOMPARE(opener.urls(), QList<QUrl>{QUrl(QLatin1String(kProductPage))});
    QVERIFY2(ending.isEmpty(), qPrintable(ending));

    const QByteArrayList received = opener.lastEnvironment();
    QStringList differ;
    for (const auto& [name, value] : given) {
        const QString got = QString::fromLocal8Bit(
            testsupport::EnvironmentValue(received, name.toLocal8Bit()).value_or(QByteArrayLiteral("(not set)")));
        if (got != value)
            differ << QStringLiteral("%1=%2 given, %3 received").arg(name, value, got);
    }
    if (testsupport::EnvironmentValue(received, oddName) != oddValue)
        differ << QStringLiteral("the name and value that are not UTF-8 did not arrive unchanged");
    if (testsupport::EnvironmentValue(received, notGiven.toLocal8Bit()))
        differ << notGiven + QStringLiteral(" not given, received");
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QStringLiteral("; "))));
}

void TestUserStartDisplay::aVideoShowDrawsThroughTheDefaultOutput()
{
    // The display has no sound card; the video output is libmpv's default.
    qputenv("VANTRELO_MPV_OPTIONS", "ao=null");
    const QString clip = testsupport::makeClip(m_dir.path(), QStringLiteral("red.mp4"), QStringLiteral("0xDC1E1E"), 6,
                                               QSize(320, 240));
    if (clip.isEmpty())
        QSKIP("ffmpeg could not make a clip");
    m_paths.Program_WorkSpaceSettingsFN = m_dir.path() + QStringLiteral("/Settings/settings.json");
    QDir().mkpath(m_dir.path() + QStringLiteral("/Settings"));
    const Json seeded = {{"MainWindow", {{"Left", 100}, {"Top", 80}, {"Width", 1100}, {"Height", 700}}},
                         {"Project_DUMMY1", {{"Files", Json::array({{{"FileType", 1}, {"FileName", clip.toStdString()}}})}}}};
    QVERIFY(testsupport::WriteSettingsFile(m_paths, QByteArray::fromStdString(seeded.dump())));
    TDM dm;
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(m_paths, &dm, m_language);
    QVERIFY(w);
    const TProjectTabData set = w->SetOf(QStringLiteral("DUMMY1"));
    QVERIFY(set.DataObject);
    for (int k = 0; k < w->SetCount(); ++k)
        if (w->Set(k).DataString == set.DataString)
            w->TabsProject->setCurrentIndex(k);
    QTest::mouseClick(set.DataObject->btnShow_VideoLoop, Qt::LeftButton);
    TfVideoShow* show = set.DataObject2;
    QVERIFY(testsupport::waitUntil([&] { return show->isVisible(); }, 5000));
    const QRect monitor = show->geometry();
    const bool red = testsupport::waitUntil(
        [&] { return testsupport::shareOf(testsupport::grabScreen(monitor), qRgb(0xDC, 0x1E, 0x1E)) > 0.5; }, 10000);
    QString voName;
    if (show->FPlayer)
        show->FPlayer->GetPropertyString(QStringLiteral("current-vo"), voName);
    w.reset();
    QVERIFY2(red, "the monitor does not show the video");
    QCOMPARE(voName, QStringLiteral("gpu"));
}

QTEST_MAIN(TestUserStartDisplay)
#include "tst_user_start_display.moc"
