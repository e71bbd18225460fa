// The video show window on the virtual display with real libmpv drawing through X11. Run
// again under a window manager with a panel on every monitor (VANTRELO_TEST_WM).
#include "core/screens.h"
#include "fake_project.h"
#include "support/clips.h"
#include "support/heartbeat.h"
#include "support/desktop.h"
#include "support/testsupport.h"

#include <clocale>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using testsupport::waitUntil;

namespace {

QImage grab(const QRect& r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

double shareOf(const QImage& im, QRgb rgb)
{
    if (im.isNull())
        return 0;
    int hits = 0;
    for (int y = 0; y < im.height(); y += 2)
        for (int x = 0; x < im.width(); x += 2) {
            const QRgb p = im.pixel(x, y);
            if (std::abs(qRed(p) - qRed(rgb)) < 40 && std::abs(qGreen(p) - qGreen(rgb)) < 40
                && std::abs(qBlue(p) - qBlue(rgb)) < 40)
                ++hits;
        }
    return double(hits) / (((im.width() + 1) / 2) * ((im.height() + 1) / 2));
}

bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start("xdotool", args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

class TestVideoShowDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void coversItsMonitorAndShowsTheClipThere_data();
    void coversItsMonitorAndShowsTheClipThere();
    void keysChangeNothing();
    void windowManagerCloseIsRefused();
    void mainThreadRunsWhileAVideoStarts_data();
    void mainThreadRunsWhileAVideoStarts();

private:
    QTemporaryDir m_dir;
    QString m_green, m_long, m_bad;
};

void TestVideoShowDisplay::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // no sound card; the default video output
    QVERIFY(m_dir.isValid());
    QVERIFY2(ScreenCount() >= 3, "the virtual display with three monitors is needed");
    m_green = testsupport::makeClip(m_dir.path(), "green.mp4", "0x20c040", 3, QSize(160, 90));  // wide: black bars above and below
    m_long = testsupport::makeClip(m_dir.path(), "long.mp4", "0x20c040", 6, QSize(160, 120));
    m_bad = testsupport::makeCorruptFile(m_dir.path(), "bad.mp4");
    QVERIFY(!m_green.isEmpty() && !m_long.isEmpty());
}

void TestVideoShowDisplay::coversItsMonitorAndShowsTheClipThere_data()
{
    QTest::addColumn<int>("monitor");
    QTest::newRow("second monitor") << 1;
    QTest::newRow("third monitor") << 2;
}

void TestVideoShowDisplay::coversItsMonitorAndShowsTheClipThere()
{
    QFETCH(int, monitor);
    const QRect rect = ScreenAt(monitor)->rect;
    QList<QRect> others;
    QList<QImage> before;
    for (int i = 0; i < ScreenCount(); ++i)
        if (i != monitor) {
            others << ScreenAt(i)->rect;
            before << grab(others.last());
        }

    FakeProject project;
    TfVideoShow w;
    w.MonitorNum = monitor;
    w.ParentMonitorProject = &project;
    w.CreatePlayer();  // as the main window does, before the first show
    w.FFileName = m_green;
    if (testsupport::underWindowManager())
        QVERIFY2(!testsupport::panelsOn(rect).isEmpty(), "no panel on the monitor");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(waitUntil([&] { return w.geometry() == rect && testsupport::outerGeometry(&w) == rect; }, 3000));
    QCOMPARE(w.PanelVideoMPV->geometry(), QRect(QPoint(0, 0), rect.size()));
    QVERIFY(w.isFullScreen());
    QVERIFY(w.PanelVideoMPV->internalWinId() != 0);

    const QRect middle = rect.adjusted(rect.width() / 4, rect.height() / 4, -rect.width() / 4, -rect.height() / 4);
    QVERIFY2(waitUntil([&] { return shareOf(grab(middle), qRgb(0x20, 0xc0, 0x40)) > 0.95; }, 10000),
             "the clip's colour did not appear on its monitor");
    // The bars above the picture are the window's black, not the desktop.
    QVERIFY(shareOf(grab(QRect(rect.topLeft(), QSize(rect.width(), 8))), qRgb(0, 0, 0)) > 0.95);
    // And so are those below it, where a panel would be.
    QVERIFY(shareOf(grab(QRect(rect.left(), rect.bottom() - 7, rect.width(), 8)), qRgb(0, 0, 0)) > 0.95);
    for (int i = 0; i < others.size(); ++i)
        QVERIFY2(grab(others[i]) == before[i], "another monitor changed");
    w.close();
}

void TestVideoShowDisplay::keysChangeNothing()
{
    FakeProject project;
    TfVideoShow w;
    w.MonitorNum = 1;
    w.ParentMonitorProject = &project;
    StartRecorder rec(w);
    w.FFileName = m_long;
    w.show();
    QVERIFY(waitUntil([&] { return w.FPlayer->GetState() == TMPVPlayerState::mpsPlay && w.Progress().TotalSec() > 0; }, 10000));
    const QPoint centre = w.geometry().center();
    QVERIFY(xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())}));
    QTest::qWait(200);
    // Pause, seek, quit, full-screen and volume keys of a stand-alone player, and Escape.
    QVERIFY(xdotool({"key", "--delay", "30", "space", "Right", "Up", "f", "9", "m", "Escape", "q"}));
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(&w, Qt::Key_Space);
    QTest::qWait(700);
    QVERIFY(w.isVisible());
    QCOMPARE(w.geometry(), ScreenAt(1)->rect);
    QCOMPARE(w.FPlayer->GetState(), TMPVPlayerState::mpsPlay);
    QVERIFY(w.FPlayer->HasHandle());
    QCOMPARE(rec.Loaded().size(), 1);
    QVERIFY2(w.Progress().CurSec() < 3.5, "a key moved the position");
    QVERIFY(!w.FPlayer->Mute());
    double volume = 0;
    w.FPlayer->GetPropertyDouble("volume", volume);
    QCOMPARE(volume, 100.0);

    // Destroying the window while it plays is quick.
    QElapsedTimer t;
    t.start();
    w.FPlayer->Stop();
    w.FPlayer.reset();
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString("%1 ms").arg(t.elapsed())));
}

void TestVideoShowDisplay::windowManagerCloseIsRefused()
{
    FakeProject project;
    TfVideoShow w;
    w.MonitorNum = 2;
    w.ParentMonitorProject = &project;
    StartRecorder rec(w);
    w.FFileName = m_long;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(waitUntil([&] { return w.FPlayer->GetState() == TMPVPlayerState::mpsPlay; }, 10000));
    // Alt+F4 and the like do nothing, as on the image show.
    QVERIFY(testsupport::sendDeleteWindow(&w));
    QTest::qWait(500);
    QVERIFY(w.isVisible());
    QVERIFY(project.controlsVisible);
    QCOMPARE(w.FPlayer->GetState(), TMPVPlayerState::mpsPlay);
    QCOMPARE(rec.Loaded().size(), 1);
    // The program's own close still closes it.
    const WId drawingWindow = w.PanelVideoMPV->winId();
    w.close();
    QVERIFY(!w.isVisible());
    QVERIFY(!project.controlsVisible);
    QVERIFY(waitUntil([&] { return w.FPlayer->GetState() == TMPVPlayerState::mpsEnd; }, 3000));
    QTest::qWait(300);  // the player has settled on its stopped, empty picture
    // Shown again, the player draws into the same window as before.
    QCOMPARE(w.PanelVideoMPV->winId(), drawingWindow);
    w.FFileName = m_green;
    w.show();
    const QRect rect = ScreenAt(2)->rect;
    const QRect middle = rect.adjusted(rect.width() / 4, rect.height() / 4, -rect.width() / 4, -rect.height() / 4);
    QVERIFY2(waitUntil([&] { return shareOf(grab(middle), qRgb(0x20, 0xc0, 0x40)) > 0.95; }, 10000),
             "the clip did not appear after the window was shown again");
    QCOMPARE(rec.Loaded().size(), 2);
    w.close();
}

void TestVideoShowDisplay::mainThreadRunsWhileAVideoStarts_data()
{
    QTest::addColumn<bool>("corrupt");
    QTest::newRow("playable") << false;
    QTest::newRow("corrupt") << true;
}

void TestVideoShowDisplay::mainThreadRunsWhileAVideoStarts()
{
    QFETCH(bool, corrupt);
    FakeProject project;
    TfVideoShow w;
    w.MonitorNum = 2;
    w.ParentMonitorProject = &project;
    w.CreatePlayer();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(100);

    testsupport::Heartbeat beat(10);
    w.FFileName = corrupt ? m_bad : m_green;
    w.StartPlay();
    QVERIFY(waitUntil([&] { return w.TimerShowStatus->isActive(); }, 6000));
    QTest::qWait(300);
    QCOMPARE(w.FPlayer->GetState(), corrupt ? TMPVPlayerState::mpsErr : TMPVPlayerState::mpsPlay);
    // A freeze bound, not a figure (bench_video_show measures the gaps): waiting for the player
    // on the main thread would stand still far longer (5 s for a file that never plays).
    QVERIFY2(beat.MaxGapMs() < 1000, qPrintable(QString("the main thread stood still for %1 ms").arg(beat.MaxGapMs())));
    w.close();
}

QTEST_MAIN(TestVideoShowDisplay)
#include "tst_video_show_display.moc"
