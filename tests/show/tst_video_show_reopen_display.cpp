// A video show window closed and shown again on the virtual display: its player keeps
// drawing into the same native window.
#include "core/screens.h"
#include "fake_project.h"
#include "support/clips.h"
#include "support/screen.h"
#include "support/testsupport.h"

#include <clocale>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using testsupport::grabScreen;
using testsupport::shareOf;
using testsupport::waitUntil;

class TestVideoShowReopenDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closedWindowPlaysTheNextVideoWhenShownAgain();
};

void TestVideoShowReopenDisplay::closedWindowPlaysTheNextVideoWhenShownAgain()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // no sound card; the default video output
    QVERIFY2(ScreenCount() >= 2, "the virtual display with several monitors is needed");
    QTemporaryDir dir;
    const QString red = testsupport::makeClip(dir.path(), "red.mp4", "red", 4, QSize(160, 120));
    const QString blue = testsupport::makeClip(dir.path(), "blue.mp4", "blue", 4, QSize(160, 120));
    QVERIFY(!red.isEmpty() && !blue.isEmpty());

    FakeProject project;
    TfVideoShow w;
    w.MonitorNum = 1;
    w.ParentMonitorProject = &project;
    w.CreatePlayer();
    const WId panel = w.PanelVideoMPV->winId();
    const QRect rect = ScreenAt(1)->rect;
    const QRect middle(rect.center() - QPoint(50, 50), QSize(100, 100));
    w.FFileName = red;
    w.show();
    QVERIFY(waitUntil([&] { return shareOf(grabScreen(middle), qRgb(255, 0, 0)) > 0.9; }, 10000));

    // The project editor closes the show (another kind of show, the desktop button).
    w.close();  // hides the window and keeps the player's drawing window
    QVERIFY(!w.isVisible());
    QCOMPARE(w.PanelVideoMPV->internalWinId(), panel);

    w.FFileName = blue;
    w.show();
    QVERIFY2(waitUntil([&] { return shareOf(grabScreen(middle), qRgb(0, 0, 255)) > 0.9; }, 10000),
             "the next video did not reach the screen");
    QCOMPARE(w.PanelVideoMPV->internalWinId(), panel);
    QCOMPARE(w.FPlayer->GetState(), TMPVPlayerState::mpsPlay);
}

QTEST_MAIN(TestVideoShowReopenDisplay)
#include "tst_video_show_reopen_display.moc"
