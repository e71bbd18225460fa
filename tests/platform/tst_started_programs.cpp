// Programs started for the operator: they get the environment the process started with, not
// what it set for itself afterwards (the X11 platform, Qt's scaling off, the scale factors
// removed), their arguments travel one by one without a shell, and a program that cannot be
// found is reported. The desktop's opener is a stand-in that records what it gets.
#include "platform/device_pixels.h"
#include "platform/started_programs.h"
#include "support/desktop_opener.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <unistd.h>

using testsupport::waitUntil;

namespace {

// What a desktop session gives the process at its start; main() starts the test again with
// these in its environment. An environment is bytes: names and values need not be UTF-8.
struct StartVariable {
    const char* tag;
    const char* name;
    const char* value;
};
constexpr StartVariable kStartedWith[] = {
    {"QT_QPA_PLATFORM", "QT_QPA_PLATFORM", "wayland;xcb"},
    {"QT_SCALE_FACTOR", "QT_SCALE_FACTOR", "1.5"},
    {"QT_SCREEN_SCALE_FACTORS", "QT_SCREEN_SCALE_FACTORS", "DP-1=2;HDMI-1=1.25"},
    {"QT_ENABLE_HIGHDPI_SCALING", "QT_ENABLE_HIGHDPI_SCALING", "1"},
    {"QT_AUTO_SCREEN_SCALE_FACTOR", "QT_AUTO_SCREEN_SCALE_FACTOR", "1"},
    {"ordinary", "VANTRELO_TEST_ORDINARY", "a b 'c' $d"},
    {"Latin-1 value", "VANTRELO_TEST_LATIN1", "caf\xe9 \xff\xfe"},
    {"Latin-1 name, cut UTF-8 value", "VANTRELO_TEST_\xc9T\xc9", "\xd0\x97\xd0"},
};
constexpr auto kNotAtStart = "VANTRELO_TEST_NOT_AT_START";
constexpr auto kRestarted = "VANTRELO_TEST_STARTED_WITH_THE_TABLE";

}  // namespace

class TestStartedPrograms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void startedProgramsGetTheStartEnvironment_data();
    void startedProgramsGetTheStartEnvironment();
    void linksTravelAsOneArgument_data();
    void linksTravelAsOneArgument();
    void argumentsReachTheProgramVerbatim_data();
    void argumentsReachTheProgramVerbatim();
    void aProgramThatIsNotThereIsReported();

private:
    testsupport::FakeDesktopOpener m_opener;
    QByteArrayList m_received;  // what the opener got, after the process changed its own
};

void TestStartedPrograms::initTestCase()
{
    QVERIFY(m_opener.isValid());
    QVERIFY(qEnvironmentVariableIsSet(kRestarted));
    // The process changes its environment as the program's start does, and more.
    qputenv("QT_QPA_PLATFORM", "xcb");
    CountInDevicePixels();
    QVERIFY(!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
    qputenv("VANTRELO_TEST_ORDINARY", "changed");
    qputenv(kNotAtStart, "set later");
    QVERIFY(OpenWithDesktop(QUrl(QStringLiteral("https://example.org/"))));
    QVERIFY(waitUntil([&] { return !m_opener.urls().isEmpty(); }, 10000));
    m_received = m_opener.lastEnvironment();
}

void TestStartedPrograms::init()
{
    m_opener.clear();  // what an earlier test or row asked for
}

void TestStartedPrograms::startedProgramsGetTheStartEnvironment_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    for (const StartVariable& v : kStartedWith)
        QTest::newRow(v.tag) << QByteArray(v.name) << true << QByteArray(v.value);
    QTest::newRow(kNotAtStart) << QByteArray(kNotAtStart) << false << QByteArray();
}

void TestStartedPrograms::startedProgramsGetTheStartEnvironment()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QVERIFY(!m_received.isEmpty());
    const std::optional<QByteArray> received = testsupport::EnvironmentValue(m_received, name);
    QCOMPARE(received.has_value(), set);
    QCOMPARE(received.value_or(QByteArray()), value);
}

void TestStartedPrograms::linksTravelAsOneArgument_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("web link with shell characters")
        << QUrl(QStringLiteral("https://example.org/a b/'x';$(id)&y=\"1\""));
    QTest::newRow("mail with a subject")
        << QUrl(QStringLiteral("mailto:support@example.org?subject=Vantrelo [2024.11.17]"));
    QTest::newRow("folder with Cyrillic, blanks and quotes")
        << QUrl::fromLocalFile(QDir::tempPath() + QString::fromUtf8("/Папка \"Зал\" 1"));
}

void TestStartedPrograms::linksTravelAsOneArgument()
{
    QFETCH(QUrl, url);
    QVERIFY(OpenWithDesktop(url));
    QVERIFY(waitUntil([&] { return !m_opener.urls().isEmpty(); }, 10000));
    const QList<QUrl> asked = m_opener.urls();
    QCOMPARE(asked.size(), 1);
    // Fully encoded, as a browser or mail program takes it: no blank splits it anywhere.
    const QString got = asked.first().toString(QUrl::FullyEncoded);
    QCOMPARE(got, url.toString(QUrl::FullyEncoded));
    QVERIFY(!got.contains(QLatin1Char(' ')));
}

void TestStartedPrograms::argumentsReachTheProgramVerbatim_data()
{
    // What a shell would run if an argument went through one; %1 is a file it would make.
    QTest::addColumn<QString>("argument");
    QTest::newRow("command substitution") << QStringLiteral("/srv/show/$(touch %1)");
    QTest::newRow("backticks") << QStringLiteral("/srv/show/`touch %1`");
    QTest::newRow("command separator") << QStringLiteral("/srv/show;touch %1;x");
}

void TestStartedPrograms::argumentsReachTheProgramVerbatim()
{
    QFETCH(QString, argument);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ran = dir.filePath(QStringLiteral("SHELL-RAN"));
    const QString given = argument.arg(ran);
    QVERIFY(StartProgram(QStringLiteral("xdg-open"), {given}));
    QVERIFY(waitUntil([&] { return !m_opener.arguments().isEmpty(); }, 10000));
    QCOMPARE(m_opener.arguments(), QByteArrayList{given.toLocal8Bit()});
    QVERIFY(!QFile::exists(ran));
}

void TestStartedPrograms::aProgramThatIsNotThereIsReported()
{
    QTemporaryDir emptyBin;
    QVERIFY(emptyBin.isValid());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    const bool opened = OpenWithDesktop(QUrl(QStringLiteral("https://example.org/")));
    qputenv("PATH", path);
    QVERIFY(!opened);
    QVERIFY(!StartProgram(QStringLiteral("vantrelo-no-such-program"), {}));
    QVERIFY(!OpenWithDesktop(QUrl()));
    QVERIFY(m_opener.urlsSoFar().isEmpty());
}

int main(int argc, char** argv)
{
    // The table's variables belong to the environment the process starts with: the test runs
    // again with them.
    if (!qEnvironmentVariableIsSet(kRestarted)) {
        for (const StartVariable& v : kStartedWith)
            ::setenv(v.name, v.value, 1);
        ::unsetenv(kNotAtStart);
        ::setenv(kRestarted, "1", 1);
        ::execv("/proc/self/exe", argv);
        return 127;
    }
    QCoreApplication app(argc, argv);
    TestStartedPrograms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_started_programs.moc"
