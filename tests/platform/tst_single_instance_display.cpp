// Starts the real program twice under one user with its own home.
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using testsupport::binaryDir;

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondStartEndsAndFirstKeepsRunning();
    void crashedFirstDoesNotBlock();
    void aRemovedSettingsFolderGetsItsLockBack();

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

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance_display.moc"
