// The non-blocking start of a file shared by the video show and the video preview.
#include "player/player_start.h"
#include "support/clips.h"
#include "support/testsupport.h"

#include <clocale>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

using testsupport::waitUntil;
using S = TMPVPlayerState;
using O = TPlayerStart::TOutcome;

// Registering both types as metatypes lets QTest data columns and QCOMPARE carry a player state
// and an optional outcome.
Q_DECLARE_METATYPE(S)
Q_DECLARE_METATYPE(std::optional<O>)

class TestPlayerStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void waitOutcome_data();
    void waitOutcome();
    void reportsOfTheCurrentFileOnly();
    void requestOpensOnceAfterTheDelay();
    void cancelDropsTheStart();
    void clipBeginsWithoutBlocking_data();
    void clipBeginsWithoutBlocking();
    void embeddedPlayerDrawsIntoItsPanel_data();
    void embeddedPlayerDrawsIntoItsPanel();

private:
    // Owns the generated clip and the corrupt file for the whole run; by default QTemporaryDir
    // removes its folder when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_clip;
    QString m_bad;
};

void TestPlayerStart::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    // This is set before any player is made in this run; with vo and ao set to null, mpv draws no
    // picture and plays no sound, so the clip tests need no screen or audio device.
    qputenv("VANTRELO_MPV_OPTIONS", "vo=null,ao=null");
    m_clip = testsupport::makeClip(m_dir.path(), "red.mp4", "red", 2);
    m_bad = testsupport::makeCorruptFile(m_dir.path(), "bad.mp4");
    // Only the clip is checked here; the corrupt file is used only by the corrupt-file row of
    // clipBeginsWithoutBlocking.
    QVERIFY(!m_clip.isEmpty());
}

// The rows pin the rule from both sides: an error gives Failed at any elapsed time, and playing,
// paused or ended gives Begun. Loading or no file yet gives nothing, meaning keep waiting, until
// 5000 ms; 4999 still waits and 5000 already times out.
void TestPlayerStart::waitOutcome_data()
{
    QTest::addColumn<S>("state");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<std::optional<O>>("outcome");
    QTest::newRow("loading") << S::mpsLoading << 100 << std::optional<O>();
    QTest::newRow("loading, just in time") << S::mpsLoading << 4999 << std::optional<O>();
    QTest::newRow("loading for 5 s") << S::mpsLoading << 5000 << std::optional<O>(O::TimedOut);
    QTest::newRow("no file yet for 5 s") << S::mpsUnk << 6000 << std::optional<O>(O::TimedOut);
    QTest::newRow("plays") << S::mpsPlay << 0 << std::optional<O>(O::Begun);
    QTest::newRow("paused at once") << S::mpsPause << 20 << std::optional<O>(O::Begun);
    QTest::newRow("ended already") << S::mpsEnd << 20 << std::optional<O>(O::Begun);
    QTest::newRow("failed") << S::mpsErr << 20 << std::optional<O>(O::Failed);
    QTest::newRow("failed late") << S::mpsErr << 9000 << std::optional<O>(O::Failed);
}

void TestPlayerStart::waitOutcome()
{
    QFETCH(S, state);
    QFETCH(int, elapsed);
    QFETCH(std::optional<O>, outcome);
    // WaitOutcome depends only on the state and the milliseconds passed, so the table needs no
    // player; an empty optional means no outcome yet.
    QCOMPARE(TPlayerStart::WaitOutcome(state, elapsed), outcome);
}

// Only the states a file reaches once it has begun count as reports about the current file;
// loading, unknown and error do not, even though an error ends a wait.
void TestPlayerStart::reportsOfTheCurrentFileOnly()
{
    QVERIFY(!TPlayerStart::ReportsCurrentFile(S::mpsUnk));
    QVERIFY(!TPlayerStart::ReportsCurrentFile(S::mpsLoading));
    QVERIFY(!TPlayerStart::ReportsCurrentFile(S::mpsErr));
    QVERIFY(TPlayerStart::ReportsCurrentFile(S::mpsPlay));
    QVERIFY(TPlayerStart::ReportsCurrentFile(S::mpsPause));
    QVERIFY(TPlayerStart::ReportsCurrentFile(S::mpsEnd));
}

void TestPlayerStart::requestOpensOnceAfterTheDelay()
{
    QObject owner;
    int opened = 0;
    QList<O> finished;
    QElapsedTimer clock;
    qint64 openedAfter = -1;
    // The player getter returns null, and the open step only counts its calls and notes when it
    // ran, so the test sees just the timing of the deferred open.
    TPlayerStart start(
        &owner, [] { return nullptr; },
        [&] {
            ++opened;
            openedAfter = clock.elapsed();
        },
        [&](O o) { finished << o; });
    clock.start();
    start.Request();
    start.Request();  // asked for again before it ran: still one start
    QVERIFY(start.Busy());
    QCOMPARE(opened, 0);  // never inside the request
    // The open is deferred, so the test runs the event loop for up to 2000 ms until it happens.
    QVERIFY(waitUntil([&] { return opened > 0; }, 2000));
    // The extra 150 ms gives a second, wrongly queued open time to run before the count is
    // checked.
    QTest::qWait(150);
    QCOMPARE(opened, 1);
    // The 5 ms slack allows for timer precision below kDelayMs; the message prints the measured
    // delay when the check fails.
    QVERIFY2(openedAfter >= TPlayerStart::kDelayMs - 5, qPrintable(QString::number(openedAfter)));
    QVERIFY(finished.isEmpty());  // the open step did not hand anything to wait for
    // Without a player a wait ends at once as failed.
    start.WaitForPlay(0);
    QCOMPARE(finished, QList<O>{O::Failed});
    // Handing over the outcome also ends the start, so Busy is false again.
    QVERIFY(!start.Busy());
}

void TestPlayerStart::cancelDropsTheStart()
{
    int opened = 0;
    // A null owner is accepted here; Cancel comes straight after Request, before the delay runs
    // out.
    TPlayerStart start(nullptr, [] { return nullptr; }, [&] { ++opened; }, [](O) {});
    start.Request();
    start.Cancel();
    QVERIFY(!start.Busy());
    // Waiting 150 ms would let a start that survived the cancel reach its open step, which would
    // raise the count.
    QTest::qWait(150);
    QCOMPARE(opened, 0);
}

void TestPlayerStart::clipBeginsWithoutBlocking_data()
{
    QTest::addColumn<bool>("good");
    QTest::addColumn<O>("outcome");
    QTest::newRow("clip") << true << O::Begun;
    QTest::newRow("corrupt file") << false << O::Failed;
}

void TestPlayerStart::clipBeginsWithoutBlocking()
{
    QFETCH(bool, good);
    QFETCH(O, outcome);
    TMPVBasePlayer player;
    // InitPlayer returning 0 is taken as success before any file is opened.
    QCOMPARE(player.InitPlayer("0", {}, {}, {}, 0.5), 0);
    QList<O> finished;
    qint64 longestOpenStep = 0;
    TPlayerStart* startPtr = nullptr;
    // The open step calls WaitForPlay on the start itself, but the lambda is built before the
    // object exists, so it reaches the start through startPtr.
    TPlayerStart start(
        nullptr, [&] { return &player; },
        [&] {
            QElapsedTimer t;
            t.start();
            const int r = player.OpenFile(good ? m_clip : m_bad);
            startPtr->WaitForPlay(r);
            longestOpenStep = std::max(longestOpenStep, t.elapsed());
        },
        [&](O o) { finished << o; });
    // This must happen before Request, because the open step dereferences startPtr when it runs.
    startPtr = &start;
    start.Request();
    // Up to 8000 ms is allowed for mpv to either begin the clip or fail on the corrupt file.
    QVERIFY(waitUntil([&] { return !finished.isEmpty(); }, 8000));
    QCOMPARE(finished, QList<O>{outcome});
    // The whole open step, OpenFile and WaitForPlay included, must return within 1000 ms, so the
    // wait for play is not spent inside the step.
    QVERIFY2(longestOpenStep < 1000, qPrintable(QString::number(longestOpenStep)));
    QVERIFY(!start.Busy());
    // Once the outcome is seen, a good clip is either playing or has already reached its end.
    if (good)
        QVERIFY(player.GetState() == S::mpsPlay || player.GetState() == S::mpsEnd);
}

void TestPlayerStart::embeddedPlayerDrawsIntoItsPanel_data()
{
    QTest::addColumn<QString>("configDir");  // as given; empty: the folder beside the program
    QTest::newRow("default folder") << QString();
    QTest::newRow("work space") << QStringLiteral("/nonexistent/Рабочая папка/WorkSpace/mpv");
}

void TestPlayerStart::embeddedPlayerDrawsIntoItsPanel()
{
    QFETCH(QString, configDir);
    QWidget panel;  // outlives the player, as in the windows
    // A native window makes winId a real window handle, which the player must get as its wid
    // property.
    panel.setAttribute(Qt::WA_NativeWindow);
    // The counter is atomic because the position handler may be called on the player's event
    // thread, whose running is checked below.
    std::atomic<int> reports{0};
    std::unique_ptr<TMPVBasePlayer> player =
        CreateEmbeddedPlayer(panel, configDir, [&](TMPVBasePlayer*, double, double) { ++reports; });
    QVERIFY(player && player->HasHandle() && player->EventThreadRunning());
    // Each read starts from "unread", so a property that cannot be read fails the comparison
    // instead of passing as an empty string.
    const auto text = [&](const char* name) {
        QString v = QStringLiteral("unread");
        player->GetPropertyString(QString::fromLatin1(name), v);
        return v;
    };
    QCOMPARE(text("wid"), QString::number(quintptr(panel.winId())));
    // An empty folder given to CreateEmbeddedPlayer must turn into DefaultConfigDir; a given path,
    // even one that does not exist, must come through unchanged.
    QCOMPARE(text("config-dir"), configDir.isEmpty() ? TMPVBasePlayer::DefaultConfigDir() : configDir);
    QCOMPARE(text("osc"), QString("no"));
    QCOMPARE(text("sub-visibility"), QString("no"));
    QCOMPARE(text("secondary-sub-visibility"), QString("no"));
    QCOMPARE(player->OpenFile(m_clip), 0);
    QVERIFY(waitUntil([&] { return reports.load() > 0; }, 5000));  // the handler was handed over
    player.reset();
}

QTEST_MAIN(TestPlayerStart)
#include "tst_player_start.moc"
