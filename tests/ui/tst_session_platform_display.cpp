// The real program started from a desktop session that asks Qt programs for another platform
// (a Wayland desktop sets QT_QPA_PLATFORM for all of them): with an X display it runs on X11
// as always; with none it says so in plain words and ends, without Qt's abort.
#include "support/testsupport.h"
#include "support/user_start.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>

class TestSessionPlatformDisplay : public QObject {
    Q_OBJECT
private slots:
    void runsOnX11WhateverTheSessionAsks_data();
    void runsOnX11WhateverTheSessionAsks();
    void withoutAnXDisplaySaysWhatItNeeds_data();
    void withoutAnXDisplaySaysWhatItNeeds();
};

namespace {

testsupport::UserSession sessionAsking(const QString& platform)
{
    testsupport::UserSession session;
    session.env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    session.env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    return session;
}

}  // namespace

void TestSessionPlatformDisplay::runsOnX11WhateverTheSessionAsks_data()
{
    QTest::addColumn<QString>("platform");
    QTest::newRow("wayland") << QStringLiteral("wayland");
    QTest::newRow("wayland;xcb") << QStringLiteral("wayland;xcb");
    QTest::newRow("eglfs") << QStringLiteral("eglfs");
}

void TestSessionPlatformDisplay::runsOnX11WhateverTheSessionAsks()
{
    QFETCH(QString, platform);
    const QString display = qEnvironmentVariable("DISPLAY");
    QVERIFY(!display.isEmpty());
    testsupport::FreshHome home;
    QVERIFY(home.dir.isValid());
    QProcess app;
    testsupport::startAsUser(app, home, display, home.runtime(), sessionAsking(platform));
    QVERIFY(app.waitForStarted());
    const quint32 win = testsupport::mainWindowOn(display, 20000);
    if (win == 0)
        app.kill();
    QVERIFY2(win != 0, "the main window did not appear");
    QTest::qWait(500);
    QCOMPARE(app.state(), QProcess::Running);
    ::kill(pid_t(app.processId()), SIGTERM);
    const QString ending = testsupport::howItEnded(app, 5000, 0);
    QVERIFY2(ending.isEmpty(), qPrintable(ending));
}

void TestSessionPlatformDisplay::withoutAnXDisplaySaysWhatItNeeds_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("found");  // what the message says was found
    QTest::newRow("no DISPLAY, wayland") << QString() << QStringLiteral("wayland")
                                         << QStringLiteral("no X display is set (DISPLAY is empty)");
    QTest::newRow("no DISPLAY, nothing asked") << QString() << QString()
                                               << QStringLiteral("no X display is set (DISPLAY is empty)");
    QTest::newRow("a DISPLAY without a server, xcb") << QStringLiteral(":987") << QStringLiteral("xcb")
                                                     << QStringLiteral("the X display :987 cannot be opened");
}

void TestSessionPlatformDisplay::withoutAnXDisplaySaysWhatItNeeds()
{
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QFETCH(QString, found);
    testsupport::FreshHome home;
    QVERIFY(home.dir.isValid());
    testsupport::UserSession session = sessionAsking(platform);
    if (platform.isEmpty())
        session.env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    session.env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-vantrelo-test"));
    session.readStandardError = true;
    QProcess app;
    testsupport::startAsUser(app, home, display, home.runtime(), session);
    QVERIFY(app.waitForStarted());
    const bool ended = app.waitForFinished(10000);
    if (!ended)
        app.kill();
    QVERIFY2(ended, "the program kept running without a display");
    const QString err = QString::fromLocal8Bit(app.readAllStandardError());
    QVERIFY2(app.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("crashed: ") + err));
    QVERIFY(app.exitCode() != 0);
    QVERIFY2(err.contains(QStringLiteral("Vantrelo needs an X11 display or XWayland: ") + found + QLatin1Char('.')),
             qPrintable(err));
    // The session is a Wayland one, but whether it runs XWayland is not known here.
    QVERIFY2(!err.contains(QStringLiteral("offers no XWayland")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("platform plugin")), qPrintable(err));
    // Nothing was started that a later start would have to clean up after.
    QVERIFY(!QFile::exists(home.settingsFile() + QStringLiteral(".lock")));
}

QTEST_MAIN(TestSessionPlatformDisplay)
#include "tst_session_platform_display.moc"
