// The base of the show windows on the offscreen platform with three monitors: placement by
// index and by device name, full screen, keys, and quitting.
#include "core/screens.h"
#include "show/video_show.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "widgets/show_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A show window that counts its FormShow and FormClose hooks and the keys reaching keyPressEvent.
// Each key is accepted there so it goes no further.
class Counting : public TShowWindow {
public:
    using TShowWindow::TShowWindow;
    int shown = 0;
    int closed = 0;
    int keys = 0;

protected:
    void FormShow() override { ++shown; }
    void FormClose() override { ++closed; }
    void keyPressEvent(QKeyEvent* e) override
    {
        ++keys;
        e->accept();
    }
};

}  // namespace

class TestShowWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void placedOnItsMonitorFullScreen_data();
    void placedOnItsMonitorFullScreen();
    void monitorByDeviceName();
    void keysAreSwallowedWhenAsked_data();
    void keysAreSwallowedWhenAsked();
    void everyShowWindowLetsTheProgramEnd_data();
    void everyShowWindowLetsTheProgramEnd();
};

void TestShowWindow::initTestCase()
{
    // The tests below place windows on monitors 0 to 2 and treat index 3 as absent, so exactly
    // three screens are needed.
    QCOMPARE(ScreenCount(), 3);
}

void TestShowWindow::placedOnItsMonitorFullScreen_data()
{
    QTest::addColumn<int>("options");
    QTest::newRow("plain") << int(TShowWindow::NoOptions);
    QTest::newRow("top-most, keys swallowed") << int(TShowWindow::StaysOnTop | TShowWindow::SwallowKeys);
}

void TestShowWindow::placedOnItsMonitorFullScreen()
{
    QFETCH(int, options);
    Counting w(nullptr, TShowWindow::Options(options));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    // A show window is always frameless; it is kept on top only when StaysOnTop is among its
    // options.
    QCOMPARE(bool(w.windowFlags() & Qt::WindowStaysOnTopHint), bool(options & TShowWindow::StaysOnTop));
    QCOMPARE(w.palette().color(QPalette::Window), QColor(Qt::black));
    // Going from 2 down to 0 puts each show on a different monitor from the one before.
    for (const int monitor : {2, 1, 0}) {
        // The small geometry set before each show must not survive: show has to work out the
        // window's placement every time.
        w.setGeometry(10, 10, 50, 50);  // moved meanwhile: placed afresh
        w.MonitorNum = monitor;
        w.show();
        QVERIFY(w.isVisible());
        QVERIFY(w.isFullScreen());
        QCOMPARE(w.geometry(), ScreenAt(monitor)->rect);
        QCOMPARE(w.screen(), ScreenPtr(monitor));
        // A second show on a visible window does not call FormShow again, which is why shown ends
        // at 3 rather than 6.
        w.show();  // already visible: not shown again
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
    }
    QCOMPARE(w.shown, 3);
    QCOMPARE(w.closed, 3);
    // Index 3 is past the three screens: show leaves the window hidden and does not call FormShow.
    w.MonitorNum = 3;  // gone
    w.show();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.shown, 3);
}

void TestShowWindow::monitorByDeviceName()
{
    Counting w(nullptr, TShowWindow::NoOptions);
    w.MonitorNum = 0;
    // The device name wins over MonitorNum: Monitor() gives screen 2 although MonitorNum is 0, and
    // show writes 2 back into MonitorNum.
    w.MonitorName = ScreenAt(2)->deviceName;
    QCOMPARE(w.Monitor()->index, 2);
    w.show();
    QCOMPARE(w.geometry(), ScreenAt(2)->rect);
    QCOMPARE(w.MonitorNum, 2);
    w.close();
    // An unknown name gives no monitor. Show then does nothing, even though MonitorNum still holds
    // a valid 2.
    w.MonitorName = QStringLiteral("no such output");
    QVERIFY(!w.Monitor());
    w.show();
    QVERIFY(!w.isVisible());
    QCOMPARE(w.shown, 1);
}

void TestShowWindow::keysAreSwallowedWhenAsked_data()
{
    QTest::addColumn<bool>("swallow");
    QTest::newRow("swallowed") << true;
    QTest::newRow("handled as usual") << false;
}

void TestShowWindow::keysAreSwallowedWhenAsked()
{
    QFETCH(bool, swallow);
    Counting w(nullptr, swallow ? TShowWindow::SwallowKeys : TShowWindow::NoOptions);
    int fired = 0;
    // An application-wide F5 shortcut fires from any window unless the key press is used up before
    // shortcuts are looked at.
    QShortcut shortcut(QKeySequence(Qt::Key_F5), &w);
    shortcut.setContext(Qt::ApplicationShortcut);
    connect(&shortcut, &QShortcut::activated, [&] { ++fired; });
    w.MonitorNum = 1;
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_A);
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(&w, Qt::Key_F5);
    // Without swallowing, A and Escape reach keyPressEvent (2) and F5 goes to the shortcut
    // instead. With SwallowKeys, nothing reaches either.
    QCOMPARE(w.keys, swallow ? 0 : 2);
    QCOMPARE(fired, swallow ? 0 : 1);
    // Escape must not close the show window in either case.
    QVERIFY(w.isVisible());
    w.close();
}

void TestShowWindow::everyShowWindowLetsTheProgramEnd_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("image show") << "image";
    QTest::newRow("video show") << "video";
    QTest::newRow("black screen") << "black";
}

void TestShowWindow::everyShowWindowLetsTheProgramEnd()
{
    // The main window is closed while a show is up: the event loop ends all the same.
    QFETCH(QString, kind);
    auto mainWindow = std::make_unique<QWidget>();
    // Closing the main window ends exec only when no other visible window still has WA_QuitOnClose
    // set.
    mainWindow->setAttribute(Qt::WA_QuitOnClose, true);
    std::unique_ptr<TShowWindow> show;
    if (kind == "image")
        show = std::make_unique<TfImageShow>();
    else if (kind == "video")
        show = std::make_unique<TfVideoShow>();
    else
        show = std::make_unique<TfBlackScreen>(mainWindow.get());
    // Every kind must clear WA_QuitOnClose; otherwise the show, still visible, would keep the
    // event loop running after the main window closes.
    QVERIFY(!show->testAttribute(Qt::WA_QuitOnClose));
    show->MonitorNum = 1;
    mainWindow->show();
    show->show();
    QVERIFY(show->isVisible());
    // Closes the main window 50 ms after the event loop starts.
    QTimer::singleShot(50, mainWindow.get(), &QWidget::close);
    QTimer watchdog;  // ends the event loop if a show window kept it alive
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    watchdog.start(3000);
    // The quit on the last closed window makes exec return 0, while the watchdog makes it return
    // 2, so a show that kept the program alive fails this comparison instead of hanging.
    QCOMPARE(QApplication::exec(), 0);
    show->close();
}

QTEST_MAIN(TestShowWindow)
#include "tst_show_window.moc"
