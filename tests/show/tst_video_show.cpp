// The video show window with a real player (video and audio to "null") on the offscreen
// platform: end test, restarts, loops, failed starts, closing and progress messages.
#include "core/screens.h"
#include "fake_project.h"
#include "support/clips.h"
#include "support/testsupport.h"

#include <clocale>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

using testsupport::waitUntil;

namespace {

// A server on the loopback address that takes connections and never answers.
class SilentServer {
public:
    // Binds to the loopback address with port 0 (the value-initialised sockaddr leaves it zero),
    // so the kernel picks a free port, and getsockname reads it back. If any step fails, m_port
    // stays 0, which the test checks through Port() > 0.
    SilentServer()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // listen lets the kernel complete connections and queue up to 8 of them. Nothing here ever
        // calls accept, so a client's connection succeeds but no byte ever comes back.
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_fd, 8) != 0
            || getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    ~SilentServer()
    {
        // The fd is closed whenever socket() succeeded, even if a later step such as bind failed.
        if (m_fd >= 0)
            close(m_fd);
    }
    int Port() const { return m_port; }
    // A client has connected (and waits for an answer that never comes).
    bool Connected() const
    {
        // A listening socket becomes readable when a finished connection waits in its queue.
        // Because nothing accepts it, it stays readable from then on. The zero timeout makes this
        // a non-blocking check. With m_fd at -1, poll ignores the entry and returns 0, so this
        // gives false.
        pollfd p{m_fd, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }

private:
    // -1 means no socket: socket() failed or was never created.
    int m_fd = -1;
    // 0 means setup failed at some step; otherwise it holds the port the kernel chose.
    int m_port = 0;
};

}  // namespace

// Most cases build a TfVideoShow against a FakeProject, record starts with StartRecorder, and
// judge by which files were attempted and loaded and where playback stood.
class TestVideoShow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void endTest_data();
    void endTest();
    void progressPairIsResetAndDropsReportsOfTheOldFile();
    void formDefaultsAndLayout();
    void playerWithoutItsOutputIsReported_data();
    void playerWithoutItsOutputIsReported();
    void anOutputThatFailsLaterIsReportedOnceAndTheVideoPlays_data();
    void anOutputThatFailsLaterIsReportedOnceAndTheVideoPlays();
    void missingMonitorKeepsWindowHidden();
    void singleVideoRepeats_data();
    void singleVideoRepeats();
    void loopStepsThroughExistingVideosAndWraps();
    void shortAndUnmeasurableVideosEnd_data();
    void shortAndUnmeasurableVideosEnd();
    void fileThatStaysLoadingDoesNotHoldUpALoop_data();
    void fileThatStaysLoadingDoesNotHoldUpALoop();
    void corruptVideoInLoopIsPassedOver();
    void failedStartsAreNotRetriedInATightLoop_data();
    void failedStartsAreNotRetriedInATightLoop();
    void chosenSpeedHoldsForEveryStart();
    void requestSetsWhatItGivesAndKeepsTheRest_data();
    void requestSetsWhatItGivesAndKeepsTheRest();
    void closeStopsHidesControlsAndNextShowStartsFromTheBeginning();
    void progressMessagesAreCoalesced();
    void destroyingDuringPlaybackIsQuick();

private:
    // Sets the fields the show buttons set, calls StartPlay, then shows the window on monitor 1 of
    // the given project.
    void showOn(TfVideoShow& w, FakeProject& project, const QString& file, bool loop);
    // Holds every generated clip for the whole run; it is deleted with the test object.
    QTemporaryDir m_dir;
    // Paths filled once by initTestCase and shared by all cases; an empty path means the clip
    // could not be made.
    QString m_a, m_b, m_c3, m_bad, m_bad2, m_short, m_raw;
};

void TestVideoShow::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    // Set before any player is created, so every player in this run takes these options.
    qputenv("VANTRELO_MPV_OPTIONS", "vo=null,ao=null");
    QVERIFY(m_dir.isValid());
    m_a = testsupport::makeClip(m_dir.path(), "a.mp4", "red", 1);
    m_b = testsupport::makeClip(m_dir.path(), "b.mp4", "blue", 1);
    m_c3 = testsupport::makeClip(m_dir.path(), "c3.mp4", "green", 3);
    m_bad = testsupport::makeCorruptFile(m_dir.path(), "bad.mp4");
    m_bad2 = testsupport::makeCorruptFile(m_dir.path(), "bad2.mp4");
    m_short = testsupport::makeClip(m_dir.path(), "short10fps.mp4", "red", 2, QSize(64, 48), 10);
    m_raw = testsupport::makeRawStream(m_dir.path(), "raw", "blue", 2);
    // The makers return an empty path on failure, so these checks stop the run early instead of
    // letting later cases time out on missing files.
    QVERIFY2(!m_short.isEmpty() && !m_raw.isEmpty(), "ffmpeg could not make the short clips");
    QVERIFY2(!m_a.isEmpty() && !m_b.isEmpty() && !m_c3.isEmpty(), "ffmpeg could not make the test clips");
}

void TestVideoShow::showOn(TfVideoShow& w, FakeProject& project, const QString& file, bool loop)
{
    w.MonitorNum = 1;
    w.ParentMonitorProject = &project;
    w.FFileName = file;
    w.FLoop = loop;
    w.StartPlay();  // as the show buttons do before showing: nothing happens yet
    // If this check fails, only this helper returns; QTest still records the failure for the
    // calling test.
    QVERIFY(!w.TimerStartPlay->isActive());
    w.show();
}

// The rows pin down the end test case by case. On the 59.5 s clip, 58.5 leaves exactly 1.0 s and
// ends, while 58.4 leaves 1.1 s and does not. On the 3 s clip, 2.0 ends but 1.9 does not. The 2 s
// clip does not end even at 1.96 until the player reports its end. A zero or negative total never
// ends unless the player says so.
void TestVideoShow::endTest_data()
{
    QTest::addColumn<double>("cur");
    QTest::addColumn<double>("total");
    QTest::addColumn<bool>("playerAtEnd");
    QTest::addColumn<bool>("ended");
    QTest::newRow("59.5 s at 58.4") << 58.4 << 59.5 << false << false;
    QTest::newRow("59.5 s at 58.5: one second left") << 58.5 << 59.5 << false << true;
    QTest::newRow("59.5 s at 58.6") << 58.6 << 59.5 << false << true;
    QTest::newRow("3 s at 1.9") << 1.9 << 3.0 << false << false;
    QTest::newRow("3 s at 2.0") << 2.0 << 3.0 << false << true;
    QTest::newRow("2 s plays to its end") << 1.5 << 2.0 << false << false;
    QTest::newRow("2 s at its last frame") << 1.96 << 2.0 << false << false;
    QTest::newRow("2 s, player at the end") << 1.96 << 2.0 << true << true;
    QTest::newRow("1 s just started") << 0.0 << 1.0 << false << false;
    QTest::newRow("unknown duration") << 500.0 << 0.0 << false << false;
    QTest::newRow("duration not read") << 500.0 << -1.0 << false << false;
    QTest::newRow("zero duration, player at the end") << 0.0 << 0.0 << true << true;
    QTest::newRow("new file before its first report") << 0.0 << 0.0 << false << false;
}

void TestVideoShow::endTest()
{
    QFETCH(double, cur);
    QFETCH(double, total);
    QFETCH(bool, playerAtEnd);
    QFETCH(bool, ended);
    // FileEnded is static, so these rows need no window or player.
    QCOMPARE(TVideoProgress::FileEnded(cur, total, playerAtEnd), ended);
}

// A report carries the ticket from Current() at the time it began. After Reset(), a report holding
// an older ticket is refused and leaves both values at zero.
void TestVideoShow::progressPairIsResetAndDropsReportsOfTheOldFile()
{
    TVideoProgress p;
    QCOMPARE(p.TotalSec(), 0.0);
    QVERIFY(p.Report(p.Current(), 58.5, 59.5));
    QCOMPARE(p.CurSec(), 58.5);
    QCOMPARE(p.TotalSec(), 59.5);
    QVERIFY(TVideoProgress::FileEnded(p.CurSec(), p.TotalSec(), false));

    // A report of the old file that began before the new file was opened.
    const auto oldTicket = p.Current();
    p.Reset();
    QVERIFY(!p.Report(oldTicket, 59.0, 59.5));
    QCOMPARE(p.CurSec(), 0.0);
    QCOMPARE(p.TotalSec(), 0.0);
    QVERIFY(!TVideoProgress::FileEnded(p.CurSec(), p.TotalSec(), false));
    // A negative total from the player, meaning no duration yet, is accepted as a report but
    // leaves TotalSec at 0.
    QVERIFY(p.Report(p.Current(), 0.04, -1));  // duration not known yet
    QCOMPARE(p.TotalSec(), 0.0);
    // Many resets (the generation wraps) keep working; large values are held.
    for (int i = 0; i < 300; ++i)
        p.Reset();
    // 36000.25 s is ten hours in; it must come back exactly, not rounded.
    QVERIFY(p.Report(p.Current(), 36000.25, 36001));
    QCOMPARE(p.CurSec(), 36000.25);
    QCOMPARE(p.TotalSec(), 36001.0);
}

void TestVideoShow::formDefaultsAndLayout()
{
    // Default-constructed: no player yet, single-video mode, normal speed, no rotation.
    TfVideoShow w;
    QVERIFY(!w.FShown);
    QVERIFY(!w.FLoop);
    QCOMPARE(w.FSpeed, 1.0);
    QCOMPARE(w.FRotate, 0);
    QVERIFY(w.FAudioDevice.isEmpty());
    QVERIFY(!w.FMute);
    QVERIFY(!w.FPlayer);
    QVERIFY(w.isWindow() && !w.parentWidget());
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.findChild<QWidget*>("PanelVideoMPV"), w.PanelVideoMPV);
    // The video panel needs its own native window so the player can draw into it.
    QVERIFY(w.PanelVideoMPV->testAttribute(Qt::WA_NativeWindow));
    QCOMPARE(w.TimerStartPlay->interval(), 50);
    QCOMPARE(w.TimerShowStatus->interval(), 100);
    QVERIFY(!w.TimerStartPlay->isActive() && !w.TimerShowStatus->isActive());
    // CreatePlayer can be called before the first show; the second call below must keep the same
    // player.
    w.CreatePlayer();
    TMPVBasePlayer* first = w.FPlayer.get();
    QVERIFY(first && first->HasHandle());
    w.CreatePlayer();
    QCOMPARE(w.FPlayer.get(), first);  // made once, reused
    QString osc, configDir;
    // Reading the options back shows the player was set up with the on-screen controller off and
    // the default config directory.
    first->GetPropertyString("osc", osc);
    QCOMPARE(osc, QString("no"));
    first->GetPropertyString("config-dir", configDir);
    QCOMPARE(configDir, TMPVBasePlayer::DefaultConfigDir());
}

void TestVideoShow::playerWithoutItsOutputIsReported_data()
{
    testsupport::addPlayerOutputRows();
}

void TestVideoShow::playerWithoutItsOutputIsReported()
{
    QFETCH(QByteArray, config);
    QTemporaryDir dir;
    QVERIFY(dir.isValid() && testsupport::writePlayerConfig(dir.path() + "/mpv", config));
    // The constructor argument is the player's config directory; the mpv.conf written into it for
    // this row decides how the output fails.
    TfVideoShow w(dir.path() + "/mpv");
    QStringList told;
    connect(&w, &TfVideoShow::PlayerWithoutVideo, this, [&](const QString& reason) { told << reason; });
    w.CreatePlayer();
    w.CreatePlayer();  // made once: told once
    testsupport::checkPlayerOutputReports(w.FPlayer.get(), told);
}

void TestVideoShow::anOutputThatFailsLaterIsReportedOnceAndTheVideoPlays_data()
{
    QTest::addColumn<QByteArray>("config");
    // mpv.conf puts the output off: the player starts, and the output fails when the file
    // needs it (or, with the window forced, once the player brings it up).
    QTest::newRow("no window until a file") << QByteArray("vo=doesnotexist\nforce-window=no\n");
    QTest::newRow("window forced") << QByteArray("vo=doesnotexist\nforce-window=yes\n");
}

void TestVideoShow::anOutputThatFailsLaterIsReportedOnceAndTheVideoPlays()
{
    QFETCH(QByteArray, config);
    QTemporaryDir dir;
    QVERIFY(dir.isValid() && testsupport::writePlayerConfig(dir.path() + "/mpv", config));
    FakeProject project;
    TfVideoShow w(dir.path() + "/mpv");
    QStringList told;
    connect(&w, &TfVideoShow::PlayerWithoutVideo, this, [&](const QString& reason) { told << reason; });
    StartRecorder rec(w);
    showOn(w, project, m_c3, false);
    // The single video plays to its end and starts again, twice.
    QVERIFY(waitUntil([&] { return rec.DecidedAt().size() >= 2; }, 20000));
    // Every restart was decided at least 1.5 s into the 3 s clip, so playback kept running after
    // the output failure.
    for (const QPointF& at : rec.DecidedAt())
        QVERIFY2(at.x() >= 1.5, qPrintable(QStringLiteral("restarted at %1 of %2 s").arg(at.x()).arg(at.y())));
    QVERIFY(w.FPlayer->StartedWithoutVideo());
    // One report in total, even though the clip was started several times.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains("doesnotexist"), qPrintable(told.first()));
}

void TestVideoShow::missingMonitorKeepsWindowHidden()
{
    FakeProject project;
    TfVideoShow w;
    StartRecorder rec(w);
    w.ParentMonitorProject = &project;
    w.FFileName = m_a;
    // Monitors 7 and -1 do not exist: show() must leave the window hidden rather than place it
    // anywhere.
    for (const int monitor : {7, -1}) {
        w.MonitorNum = monitor;
        w.show();
        QVERIFY(!w.isVisible());
    }
    // Gives the start timer time to fire if it had wrongly been armed.
    QTest::qWait(200);
    QVERIFY(!w.FShown);
    QVERIFY(!project.controlsVisible);
    QVERIFY(rec.Attempts().isEmpty());
    // Once the monitor is there, the same window shows and starts.
    w.MonitorNum = 1;
    w.show();
    QVERIFY(w.isVisible());
    // Once shown, the window covers exactly the rect of screen 1.
    QCOMPARE(w.geometry(), ScreenAt(1)->rect);
    QVERIFY(waitUntil([&] { return rec.Loaded().size() == 1; }, 5000));
    w.close();
}

void TestVideoShow::singleVideoRepeats_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("minPos");
    QTest::addColumn<double>("maxPos");
    // A 3 s clip starts again once at most one second is left, well before its end; a 1 s
    // clip plays to its last frame (0.96 s at 25 frames per second).
    QTest::newRow("3 s") << "c3" << 3.0 << 2.0 << 2.8;
    // For a 1 s clip at 25 fps, the last frame is at 0.96 s, which lies between 0.9 and 1.0.
    QTest::newRow("1 s") << "a" << 1.0 << 0.9 << 1.0;
}

void TestVideoShow::singleVideoRepeats()
{
    QFETCH(QString, clip);
    QFETCH(double, duration);
    QFETCH(double, minPos);
    QFETCH(double, maxPos);
    // Only two clip names appear in the rows, so anything other than "c3" means clip a.
    const QString file = clip == "c3" ? m_c3 : m_a;
    FakeProject project;
    TfVideoShow w;
    StartRecorder rec(w);
    showOn(w, project, file, false);
    QVERIFY(project.controlsVisible);
    // Three loads means the single clip was restarted at least twice.
    QVERIFY(waitUntil([&] { return rec.Loaded().size() >= 3; }, 10000));
    QVERIFY(rec.Loaded().count(file) == rec.Loaded().size());
    // Judged by where playback stood when the end test restarted it, not by the clock, which
    // a loaded machine stretches.
    const QList<QPointF> decided = rec.DecidedAt();
    QVERIFY(decided.size() >= 2);
    for (const QPointF& at : decided) {
        const QString text = QStringLiteral("restarted at %1 of %2 s").arg(at.x()).arg(at.y());
        // The total seen at each restart must match the clip's length to within 0.1 s.
        QVERIFY2(qAbs(at.y() - duration) < 0.1, qPrintable(text));
        QVERIFY2(at.x() >= minPos && at.x() <= maxPos, qPrintable(text));
    }
    // Progress reached the project as posted messages while it played.
    QVERIFY(project.progressEvents > 0);
}

void TestVideoShow::loopStepsThroughExistingVideosAndWraps()
{
    FakeProject project;
    // The third entry does not exist on disk.
    project.files = {m_a, m_b, m_dir.path() + "/missing.mp4"};
    TfVideoShow w;
    StartRecorder rec(w);
    showOn(w, project, m_a, true);
    QVERIFY(waitUntil([&] { return rec.Loaded().size() >= 3; }, 10000));
    QCOMPARE(rec.Loaded().mid(0, 3), (QStringList{m_a, m_b, m_a}));
    // Attempts match loads, so the missing file was skipped without even being tried, and the list
    // wrapped back to a.
    QCOMPARE(rec.Attempts().mid(0, 3), (QStringList{m_a, m_b, m_a}));
}

void TestVideoShow::shortAndUnmeasurableVideosEnd_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loop");
    // 2 s at 10 frames per second: the last frame is at 1.9 s and never a second before
    // the end by whole seconds; a raw stream has no duration. libmpv's end tells.
    QTest::newRow("2 s at 10 fps, single") << "short" << false;
    QTest::newRow("2 s at 10 fps, loop") << "short" << true;
    QTest::newRow("raw stream, single") << "raw" << false;
    QTest::newRow("raw stream, loop") << "raw" << true;
}

void TestVideoShow::shortAndUnmeasurableVideosEnd()
{
    QFETCH(QString, kind);
    QFETCH(bool, loop);
    const QString clip = kind == "short" ? m_short : m_raw;
    FakeProject project;
    project.files = {clip, m_a};
    TfVideoShow w;
    StartRecorder rec(w);
    showOn(w, project, clip, loop);
    QVERIFY2(waitUntil([&] { return rec.Loaded().size() >= 3; }, 15000), qPrintable(rec.Loaded().join(' ')));
    // In single mode the same clip restarts each time, which proves the player's own end signal
    // was used. A loop must go on to m_a and come back.
    const QStringList expected = loop ? QStringList{clip, m_a, clip} : QStringList{clip, clip, clip};
    QCOMPARE(rec.Loaded().mid(0, 3), expected);
}

void TestVideoShow::fileThatStaysLoadingDoesNotHoldUpALoop_data()
{
    QTest::addColumn<bool>("loop");
    QTest::newRow("loop goes on") << true;
    QTest::newRow("single video keeps waiting") << false;
}

void TestVideoShow::fileThatStaysLoadingDoesNotHoldUpALoop()
{
    QFETCH(bool, loop);
    // A list that points at a network file whose server takes the connection and never
    // answers: the player stays in its loading state.
    SilentServer silent;
    QVERIFY(silent.Port() > 0);
    const QString stalls = m_dir.filePath("stalls.mp4");
    {
        QFile f(stalls);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // An M3U list saved under an .mp4 name. The player follows it to the silent server and
        // waits there for a reply.
        f.write(QStringLiteral("#EXTM3U\nhttp://127.0.0.1:%1/clip.mp4\n").arg(silent.Port()).toUtf8());
    }
    FakeProject project;
    project.files = {stalls, m_a};
    TfVideoShow w;
    StartRecorder rec(w);
    showOn(w, project, stalls, loop);
    // Once the connection is made, the player is stuck opening the file.
    QVERIFY(waitUntil([&] { return silent.Connected(); }, 5000));
    QCOMPARE(w.FPlayer->GetState(), TMPVPlayerState::mpsLoading);
    if (loop) {
        // After the start's time limit the loop plays the next file, and comes back.
        QVERIFY(waitUntil([&] { return rec.Loaded().contains(m_a) && rec.Attempts().size() >= 3; }, 15000));
        QCOMPARE(rec.Attempts().mid(0, 3), (QStringList{stalls, m_a, stalls}));
    } else {
        // The single video is not given up on: after 6.5 s it has still had only one attempt, is
        // still loading, and the status timer keeps running.
        QTest::qWait(6500);
        QCOMPARE(rec.Attempts(), QStringList{stalls});
        QCOMPARE(w.FPlayer->GetState(), TMPVPlayerState::mpsLoading);
        QVERIFY(w.TimerShowStatus->isActive());
    }
}

void TestVideoShow::corruptVideoInLoopIsPassedOver()
{
    FakeProject project;
    project.files = {m_a, m_bad, m_b};
    TfVideoShow w;
    StartRecorder rec(w);
    showOn(w, project, m_a, true);
    QVERIFY(waitUntil([&] { return rec.Loaded().size() >= 3; }, 10000));
    QCOMPARE(rec.Loaded().mid(0, 3), (QStringList{m_a, m_b, m_a}));
    // The corrupt file was tried but never loaded, and the loop went straight on to b.
    QCOMPARE(rec.Attempts().mid(0, 4), (QStringList{m_a, m_bad, m_b, m_a}));
}

void TestVideoShow::failedStartsAreNotRetriedInATightLoop_data()
{
    QTest::addColumn<bool>("loop");
    QTest::addColumn<int>("minAttempts");
    QTest::addColumn<int>("maxAttempts");
    // Over 3.5 s: a single video is tried once; a loop of failing videos goes on to the next
    // at once, then at most once a second.
    QTest::newRow("single") << false << 1 << 1;
    // Three attempts at least: bad, bad2 and bad again. Six at most rules out a tight retry loop.
    QTest::newRow("loop") << true << 3 << 6;
}

void TestVideoShow::failedStartsAreNotRetriedInATightLoop()
{
    QFETCH(bool, loop);
    QFETCH(int, minAttempts);
    QFETCH(int, maxAttempts);
    FakeProject project;
    project.files = {m_bad, m_bad2};
    TfVideoShow w;
    StartRecorder rec(w);
    showOn(w, project, m_bad, loop);
    QTest::qWait(3500);
    const QStringList attempts = rec.Attempts();
    QVERIFY2(attempts.size() >= minAttempts && attempts.size() <= maxAttempts,
             qPrintable(QString("%1 attempts").arg(attempts.size())));
    if (loop)
        QCOMPARE(attempts.mid(0, 3), (QStringList{m_bad, m_bad2, m_bad}));
    // Neither file ever loaded.
    QVERIFY(rec.Loaded().isEmpty());
    // A loop may be opening its next file just now; between tries the player is in error.
    QVERIFY(waitUntil([&] { return w.FPlayer->GetState() == TMPVPlayerState::mpsErr; }, 2000));
}

void TestVideoShow::chosenSpeedHoldsForEveryStart()
{
    FakeProject project;
    TfVideoShow w;
    StartRecorder rec(w);
    showOn(w, project, m_c3, false);
    // Waits for the first start to be fully under way before changing the speed.
    QVERIFY(waitUntil([&] { return rec.Loaded().size() == 1 && w.TimerShowStatus->isActive(); }, 5000));
    // The speed buttons: the window's speed and the player's.
    w.FSpeed = 2.0;
    w.FPlayer->SetPropertyDouble("speed", 2.0);
    // The second load is the single clip's restart. The speed is read from the player after it, so
    // the restart must have applied FSpeed again.
    QVERIFY(waitUntil([&] { return rec.Loaded().size() == 2 && w.TimerShowStatus->isActive(); }, 5000));
    double speed = 0;
    // GetPropertyDouble returns 0 on success, as compared here.
    QCOMPARE(w.FPlayer->GetPropertyDouble("speed", speed), 0);
    QCOMPARE(speed, 2.0);
}

void TestVideoShow::requestSetsWhatItGivesAndKeepsTheRest_data()
{
    QTest::addColumn<bool>("give");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("device");
    QTest::newRow("all given") << true << 0.5 << 270 << "null";
    QTest::newRow("none given: the earlier ones stay") << false << 1.5 << 90 << "auto";
}

void TestVideoShow::requestSetsWhatItGivesAndKeepsTheRest()
{
    QFETCH(bool, give);
    QFETCH(double, speed);
    QFETCH(int, rotation);
    QFETCH(QString, device);
    FakeProject project;
    TfVideoShow w;
    StartRecorder rec(w);
    w.MonitorNum = 1;
    w.ParentMonitorProject = &project;
    TVideoPlayback earlier;
    earlier.speed = 1.5;
    earlier.rotation = 90;
    earlier.audioDevice = QStringLiteral("auto");
    // Earlier settings that the "none given" row expects to survive a request that leaves them
    // out.
    w.SetPlayback(earlier);
    QVERIFY(!w.FMute);

    TVideoShowRequest request;
    request.file = m_a;
    request.loop = true;
    // Mute is given in both rows, so FMute must always turn true.
    request.playback.mute = true;
    if (give) {
        request.playback.speed = speed;
        request.playback.rotation = rotation;
        request.playback.audioDevice = device;
    }
    w.Start(request);
    // Start only takes the request over; the start timer waits for show().
    QVERIFY(!w.TimerStartPlay->isActive());  // nothing starts before the window shows
    QCOMPARE(w.FFileName, m_a);
    QVERIFY(w.FLoop);
    QCOMPARE(w.FSpeed, speed);
    QCOMPARE(w.FRotate, rotation);
    QCOMPARE(w.FAudioDevice, device);
    QVERIFY(w.FMute);
    w.show();
    QVERIFY(waitUntil([&] { return rec.Loaded().size() == 1 && w.TimerShowStatus->isActive(); }, 5000));
    QString value;
    // The values are read from the player after the first load, so they prove the settings reached
    // the player and not only the window's fields.
    QCOMPARE(w.FPlayer->GetPropertyString(QStringLiteral("video-rotate"), value, false), 0);
    QCOMPARE(value, QString::number(rotation));
    double played = 0;
    QCOMPARE(w.FPlayer->GetPropertyDouble(QStringLiteral("speed"), played, false), 0);
    QCOMPARE(played, speed);
    QCOMPARE(w.FPlayer->GetPropertyString(QStringLiteral("mute"), value, false), 0);
    QCOMPARE(value, QStringLiteral("yes"));
    QCOMPARE(w.FPlayer->GetPropertyString(QStringLiteral("audio-device"), value, false), 0);
    QCOMPARE(value, device);
}

void TestVideoShow::closeStopsHidesControlsAndNextShowStartsFromTheBeginning()
{
    FakeProject project;
    TfVideoShow w;
    StartRecorder rec(w);
    showOn(w, project, m_c3, false);
    // Close once playback is more than a second in, so a later resume would show.
    QVERIFY(waitUntil([&] { return w.Progress().CurSec() >= 1.2; }, 5000));
    w.close();  // hides the window, whose native window stays for the player
    QVERIFY(!w.isVisible());
    QVERIFY(!project.controlsVisible);
    QVERIFY(!w.TimerShowStatus->isActive());
    // Closing stops the player, and its state settles on end.
    QVERIFY(waitUntil([&] { return w.FPlayer->GetState() == TMPVPlayerState::mpsEnd; }, 3000));
    // The position may still drop to 0 as the stopped file's time goes away; it never moves on.
    const double stoppedAt = w.FPlayer->CurrentSeconds();
    QTest::qWait(300);
    QCOMPARE(rec.Loaded().size(), 1);  // nothing restarts a closed window
    QCOMPARE(w.FPlayer->GetState(), TMPVPlayerState::mpsEnd);
    const double settled = w.FPlayer->CurrentSeconds();
    // After stopping, the position may only drop, never advance.
    QVERIFY2(settled <= stoppedAt, qPrintable(QStringLiteral("%1 after %2").arg(settled).arg(stoppedAt)));
    QTest::qWait(300);
    QCOMPARE(w.FPlayer->CurrentSeconds(), settled);

    // Reopening needs the same order as the show buttons use: file name, then StartPlay, then
    // show.
    w.FFileName = m_c3;
    w.StartPlay();
    w.show();
    QVERIFY(project.controlsVisible);
    QVERIFY(waitUntil([&] { return rec.Loaded().size() == 2; }, 5000));
    QVERIFY(waitUntil([&] { return w.Progress().TotalSec() > 0; }, 3000));
    // Under one second means the clip started over rather than resuming near 1.2 s.
    QVERIFY2(w.Progress().CurSec() < 1.0, qPrintable(QString::number(w.Progress().CurSec())));
    // FTotalSec gives whole seconds; the clip is 3 s long.
    QCOMPARE(w.FTotalSec(), 3);
}

void TestVideoShow::progressMessagesAreCoalesced()
{
    FakeProject project;
    TfVideoShow w;
    StartRecorder rec(w);
    showOn(w, project, m_c3, false);
    QVERIFY(waitUntil([&] { return project.progressEvents > 0; }, 5000));
    // The main thread is busy for half a second while the player reports some 12 times.
    const double before = w.Progress().CurSec();
    // Sleeping blocks the main thread's event loop. The player keeps reporting meanwhile, and the
    // position it stores still advances, as checked next.
    QThread::msleep(500);
    QVERIFY(w.Progress().CurSec() > before + 0.3);
    const int count = project.progressEvents;
    // Delivers every progress message queued for the project during the sleep. The count rises by
    // exactly one, so the reports made while the main thread was busy were folded into one posted
    // message.
    QCoreApplication::sendPostedEvents(&project, WM_VIDEO_PROGRESS);
    QCOMPARE(project.progressEvents, count + 1);
    // After the flush, new messages keep arriving as playback goes on.
    QVERIFY(waitUntil([&] { return project.progressEvents > count + 2; }, 2000));
}

void TestVideoShow::destroyingDuringPlaybackIsQuick()
{
    FakeProject project;
    auto w = std::make_unique<TfVideoShow>();
    StartRecorder rec(*w);
    showOn(*w, project, m_c3, false);
    // Destroy only once the player is actually playing, the state where teardown has the most to
    // stop.
    QVERIFY(waitUntil([&] { return w->FPlayer->GetState() == TMPVPlayerState::mpsPlay; }, 5000));
    QElapsedTimer t;
    t.start();
    // Destroys the window, and with it the player, while the video plays; this must take less than
    // a second.
    w.reset();
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString("%1 ms").arg(t.elapsed())));
    QTest::qWait(100);  // no progress message may reach a freed window's project afterwards
}

// QTEST_MAIN supplies main(). The moc include is needed because this Q_OBJECT class is declared in
// the .cpp file.
QTEST_MAIN(TestVideoShow)
#include "tst_video_show.moc"
