// The three show windows (image, video, black screen) on a real X server: on every
// workspace, and on their monitor's new rectangle after it took another mode or position.
// Run again under a window manager with workspaces and a panel on every monitor
// (VANTRELO_TEST_WM), where the workspace is switched under running loops.
#include "core/screens.h"
#include "fake_project.h"
#include "platform/window_desktop.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "show/video_show.h"
#include "support/clips.h"
#include "support/desktop.h"
#include "support/other_client.h"
#include "support/screen.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <functional>
#include <clocale>
#include <memory>

using testsupport::grabScreen;
using testsupport::shareOf;
using testsupport::waitUntil;

namespace {

enum class Kind { Image, Video, Black };

const QRgb kRoot = qRgb(0x33, 0x66, 0x99);  // desktop colour set for the test
const QRgb kRed = qRgb(0xe0, 0x20, 0x20);
const QRgb kGreen = qRgb(0x20, 0xc0, 0x40);
const QRgb kBlack = qRgb(0, 0, 0);
const QString kMonitor = QStringLiteral("DUMMY1");
const QString kOther = QStringLiteral("DUMMY2");

// Changes the outputs with xrandr. The screen's size in millimetres is set from 96 dots per
// inch each time: worked out anew from the last one, it shrinks with every change until the
// server refuses it.
bool xrandr(const QStringList& args)
{
    return testsupport::xrandr(QStringList{"--dpi", "96"} + args);
}

QRect monitorRect(const QString& name)
{
    const auto screen = ScreenAt(ScreenIndexByName(name));
    return screen ? screen->rect : QRect();
}

// One show window of each kind, placed on its monitor by name as the main window does.
struct Shows {
    FakeProject project;
    TfImageShow image;
    TfVideoShow video;
    TfBlackScreen black{nullptr};

    TShowWindow& of(Kind kind)
    {
        switch (kind) {
        case Kind::Image:
            return image;
        case Kind::Video:
            return video;
        case Kind::Black:
            break;
        }
        return black;
    }
};

// The monitor shows the window: its colour (and for a video the black beside the picture)
// and nothing of the desktop or of a panel.
bool showsOn(const QRect& rect, QRgb colour)
{
    const QImage grab = grabScreen(rect);
    double share = shareOf(grab, colour);
    if (colour != kBlack)
        share += shareOf(grab, kBlack);
    return share > 0.98 && shareOf(grab, kRoot) == 0;
}

QString placedAt(QWidget& w)
{
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return QStringLiteral("the window is at %1, its frame at %2").arg(text(w.geometry()), text(testsupport::outerGeometry(&w)));
}

}  // namespace

Q_DECLARE_METATYPE(Kind)

class TestShowWindowsDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void onEveryWorkspace_data();
    void onEveryWorkspace();
    void loopsStayWhenTheWorkspaceChanges();
    void followsItsMonitor_data();
    void followsItsMonitor();
    void loopsFollowTheirMonitorsThroughChanges();
    void coversThePanelWhileTheMainWindowHasTheFocus_data();
    void coversThePanelWhileTheMainWindowHasTheFocus();
    void raisesOverAPanelThatKeepsItselfOnTopAFewTimesOnly();
    void onThePrimaryOnlyTheImageShowStaysAbove_data();
    void onThePrimaryOnlyTheImageShowStaysAbove();

private:
    // Shows `kind` on `monitor`: an image or video loop (a single picture without `loop`),
    // or the black screen.
    void start(Shows& shows, Kind kind, const QString& monitor, bool loop = true);
    QRgb colourOf(Kind kind) const;
    QTemporaryDir m_dir;
    QStringList m_pictures;
    QString m_clip;
};

void TestShowWindowsDisplay::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // no sound card
    QVERIFY(m_dir.isValid());
    QVERIFY2(ScreenCount() >= 3, "the virtual display has three monitors");
    QCOMPARE(monitorRect(kMonitor), QRect(1920, 0, 1280, 1024));
    testsupport::addModes(kMonitor, {"1920x1200", "1280x1024", "1024x768"});
    testsupport::addModes(kOther, {"1024x768"});
    for (const char* name : {"one.png", "two.png"}) {
        QImage pic(64, 48, QImage::Format_RGB32);
        pic.fill(kRed);
        m_pictures << m_dir.filePath(QString::fromLatin1(name));
        QVERIFY(pic.save(m_pictures.last()));
    }
    m_clip = testsupport::makeClip(m_dir.path(), "green.mp4", "0x20c040", 30, QSize(160, 120));
    QVERIFY(!m_clip.isEmpty());
    QCOMPARE(QProcess::execute("xsetroot", {"-solid", "#336699"}), 0);
    if (testsupport::underWindowManager() && testsupport::rootCardinal("_NET_NUMBER_OF_DESKTOPS") < 4)
        QVERIFY(testsupport::xdotool({"set_num_desktops", "4"}));
}

void TestShowWindowsDisplay::cleanupTestCase()
{
    QProcess::execute("xsetroot", {"-def"});
}

void TestShowWindowsDisplay::cleanup()
{
    // The display as scripts/virtual-display made it, on the first workspace.
    xrandr({"--output", "DUMMY0", "--primary", "--output", "DUMMY1", "--mode", "1280x1024", "--pos", "1920x0",
            "--output", "DUMMY2", "--mode", "1024x768", "--pos", "3200x0"});
    QVERIFY(waitUntil([] { return monitorRect(kMonitor) == QRect(1920, 0, 1280, 1024) &&
                                  monitorRect(kOther) == QRect(3200, 0, 1024, 768); }, 5000));
    if (testsupport::underWindowManager()) {
        // The window manager has seen the display put back before the next show is placed.
        QVERIFY(waitUntil([] { return testsupport::rootCardinal("_NET_DESKTOP_GEOMETRY", 0) == 4224 &&
                                      testsupport::rootCardinal("_NET_DESKTOP_GEOMETRY", 1) == 1080; }, 5000));
        testsupport::xdotool({"set_desktop", "0"});
        QVERIFY(waitUntil([] { return testsupport::rootCardinal("_NET_CURRENT_DESKTOP") == 0; }, 3000));
    }
}

QRgb TestShowWindowsDisplay::colourOf(Kind kind) const
{
    return kind == Kind::Image ? kRed : kind == Kind::Video ? kGreen : kBlack;
}

void TestShowWindowsDisplay::start(Shows& shows, Kind kind, const QString& monitor, bool loop)
{
    TShowWindow& w = shows.of(kind);
    w.MonitorName = monitor;
    switch (kind) {
    case Kind::Image:
        shows.project.images = m_pictures;
        shows.image.ParentMonitorProject = &shows.project;
        shows.image.Start({m_pictures.first(), 0, loop ? 1u : 0u});
        break;
    case Kind::Video:
        shows.project.files = {m_clip};
        shows.video.ParentMonitorProject = &shows.project;
        shows.video.CreatePlayer();  // as the main window does, before the first show
        shows.video.show();
        shows.video.Start({m_clip, loop, {}});
        break;
    case Kind::Black:
        shows.black.show();
        break;
    }
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect rect = monitorRect(monitor);
    QVERIFY2(waitUntil([&] { return w.geometry() == rect && testsupport::outerGeometry(&w) == rect; }, 3000),
             qPrintable(placedAt(w)));
    QVERIFY2(waitUntil([&] { return showsOn(rect, colourOf(kind)); }, 10000), "the show did not appear");
}

void TestShowWindowsDisplay::onEveryWorkspace_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("image show") << Kind::Image;
    QTest::newRow("video show") << Kind::Video;
    QTest::newRow("black screen") << Kind::Black;
}

void TestShowWindowsDisplay::onEveryWorkspace()
{
    QFETCH(Kind, kind);
    Shows shows;
    start(shows, kind, kMonitor);
    TShowWindow& w = shows.of(kind);
    const auto wid = uint32_t(w.winId());
    QVERIFY(waitUntil([&] { return WindowDesktop(wid) == kAllDesktops; }, 3000));
    if (!testsupport::underWindowManager()) {
        // Nobody took the window on: the state asked for at the mapping is still there.
        QVERIFY(testsupport::windowStates(&w).contains("_NET_WM_STATE_STICKY"));
        QVERIFY(testsupport::windowStates(&w).contains("_NET_WM_STATE_FULLSCREEN"));
        return;
    }
    QVERIFY(testsupport::xdotool({"set_desktop", "2"}));
    QVERIFY(waitUntil([] { return testsupport::rootCardinal("_NET_CURRENT_DESKTOP") == 2; }, 3000));
    QTest::qWait(300);  // the window manager hides what is not on the new workspace
    QVERIFY(w.isVisible());
    QVERIFY2(showsOn(monitorRect(kMonitor), colourOf(kind)), "the show left with the first workspace");
    // A window manager that puts the window on one workspace is asked again for all.
    QVERIFY(testsupport::xdotool({"set_desktop_for_window", QString::number(wid), "1"}));
    QVERIFY(waitUntil([&] { return WindowDesktop(wid) == kAllDesktops; }, 3000));
    QTest::qWait(300);
    QVERIFY(WindowDesktop(wid) == kAllDesktops);
    QVERIFY2(showsOn(monitorRect(kMonitor), colourOf(kind)), "the show left the current workspace");
    QVERIFY2(waitUntil([&] { return testsupport::outerGeometry(&w) == monitorRect(kMonitor); }, 3000), "no longer full screen");
    // Closed by the program and shown again (the video show keeps its native window): again
    // on every workspace.
    w.close();
    QVERIFY(waitUntil([&] { return !w.isVisible(); }, 3000));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(300);  // the window manager has taken it on
    QCOMPARE(WindowDesktop(uint32_t(w.winId())), kAllDesktops);
    QVERIFY2(waitUntil([&] { return testsupport::outerGeometry(&w) == monitorRect(kMonitor); }, 3000), "not full screen");
}

void TestShowWindowsDisplay::loopsStayWhenTheWorkspaceChanges()
{
    if (!testsupport::underWindowManager())
        QSKIP("workspaces need a window manager (VANTRELO_TEST_WM)");
    Shows shows;
    start(shows, Kind::Image, kMonitor);
    start(shows, Kind::Video, kOther);
    QVERIFY(shows.image.IsLoopRunning());
    // The window manager's own key for the next workspace, pressed on the main monitor.
    QVERIFY(testsupport::xdotool({"mousemove", "400", "400"}));
    QVERIFY(testsupport::xdotool({"key", "ctrl+alt+Right"}));
    QVERIFY(waitUntil([] { return testsupport::rootCardinal("_NET_CURRENT_DESKTOP") == 1; }, 3000));
    QTest::qWait(300);
    QVERIFY2(showsOn(monitorRect(kMonitor), kRed), "the image loop left with the first workspace");
    QVERIFY2(showsOn(monitorRect(kOther), kGreen), "the video loop left with the first workspace");
    // The loop goes on there: its next picture comes up.
    QVERIFY(waitUntil([&] { return shows.image.FFileName == m_pictures.last(); }, 5000));
    QVERIFY(showsOn(monitorRect(kMonitor), kRed));
}

void TestShowWindowsDisplay::followsItsMonitor_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QRect>("rect");
    const QStringList larger{"--output", "DUMMY1", "--mode", "1920x1200", "--output", "DUMMY2", "--pos", "3840x0"};
    const QStringList smaller{"--output", "DUMMY1", "--mode", "1024x768"};
    const QStringList moved{"--output", "DUMMY1", "--pos", "1920x150"};
    const std::pair<const char*, Kind> kinds[] = {
        {"image show", Kind::Image}, {"video show", Kind::Video}, {"black screen", Kind::Black}};
    for (const auto& [name, kind] : kinds) {
        QTest::addRow("%s, larger mode", name) << kind << larger << QRect(1920, 0, 1920, 1200);
        QTest::addRow("%s, smaller mode", name) << kind << smaller << QRect(1920, 0, 1024, 768);
        QTest::addRow("%s, moved", name) << kind << moved << QRect(1920, 150, 1280, 1024);
    }
}

void TestShowWindowsDisplay::followsItsMonitor()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, change);
    QFETCH(QRect, rect);
    Shows shows;
    // A single picture: only the window's own follow-up reads it again at the new size.
    start(shows, kind, kMonitor, false);
    TShowWindow& w = shows.of(kind);
    QVERIFY(xrandr(change));
    QVERIFY(waitUntil([&] { return monitorRect(kMonitor) == rect; }, 5000));
    QVERIFY2(waitUntil([&] { return w.geometry() == rect && testsupport::outerGeometry(&w) == rect; }, 3000),
             qPrintable(placedAt(w)));
    QVERIFY(waitUntil([&] { return w.isFullScreen() && testsupport::outerGeometry(&w) == rect; }, 3000));
    if (kind == Kind::Image)  // the picture is read again to the new size
        QVERIFY(waitUntil([&] { return shows.image.ShownImage().size() == rect.size(); }, 3000));
    if (kind == Kind::Video)
        QVERIFY(waitUntil([&] { return shows.video.PanelVideoMPV->geometry() == QRect(QPoint(), rect.size()); }, 3000));
    QVERIFY2(waitUntil([&] { return showsOn(rect, colourOf(kind)); }, 5000), "the monitor shows the desktop");
}

void TestShowWindowsDisplay::loopsFollowTheirMonitorsThroughChanges()
{
    Shows shows;
    start(shows, Kind::Image, kMonitor);
    start(shows, Kind::Video, kOther);
    // The screen grows, shrinks back, and one monitor moves on its own; then the image show's
    // monitor becomes the primary, which window managers number first. Some managers move a
    // show after the program placed it and make it full screen where it then stands.
    const struct {
        QStringList change;
        QRect monitor, other;
    } steps[] = {
        {{"--output", "DUMMY1", "--mode", "1920x1200", "--output", "DUMMY2", "--pos", "3840x0"},
         QRect(1920, 0, 1920, 1200), QRect(3840, 0, 1024, 768)},
        {{"--output", "DUMMY1", "--mode", "1280x1024", "--pos", "1920x0", "--output", "DUMMY2", "--pos", "3200x0"},
         QRect(1920, 0, 1280, 1024), QRect(3200, 0, 1024, 768)},
        {{"--output", "DUMMY2", "--pos", "3300x0"}, QRect(1920, 0, 1280, 1024), QRect(3300, 0, 1024, 768)},
        {{"--output", "DUMMY1", "--primary", "--mode", "1920x1200", "--output", "DUMMY2", "--pos", "3840x0"},
         QRect(1920, 0, 1920, 1200), QRect(3840, 0, 1024, 768)},
        {{"--output", "DUMMY0", "--primary", "--output", "DUMMY1", "--mode", "1280x1024", "--output", "DUMMY2",
          "--pos", "3200x0"},
         QRect(1920, 0, 1280, 1024), QRect(3200, 0, 1024, 768)},
    };
    const auto right = [](TShowWindow& w, const QRect& rect, QRgb colour) {
        return w.isFullScreen() && testsupport::outerGeometry(&w) == rect && showsOn(rect, colour);
    };
    QStringList wrong;
    int changes = 0;
    for (int round = 0; round < 2; ++round)
        for (const auto& step : steps) {
            QVERIFY(xrandr(step.change));
            ++changes;
            QVERIFY(waitUntil([&] { return monitorRect(kMonitor) == step.monitor && monitorRect(kOther) == step.other; }, 5000));
            waitUntil([&] { return right(shows.image, step.monitor, kRed) && right(shows.video, step.other, kGreen); }, 5000);
            QTest::qWait(1000);  // and they stay there: a manager's late move has come by now
            if (!right(shows.image, step.monitor, kRed))
                wrong << QStringLiteral("change %1: the image show, %2").arg(changes).arg(placedAt(shows.image));
            if (!right(shows.video, step.other, kGreen))
                wrong << QStringLiteral("change %1: the video show, %2").arg(changes).arg(placedAt(shows.video));
        }
    qInfo("%d monitor changes, %d times a show was not full screen on its own monitor", changes, int(wrong.size()));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void TestShowWindowsDisplay::coversThePanelWhileTheMainWindowHasTheFocus_data()
{
    onEveryWorkspace_data();
}

void TestShowWindowsDisplay::coversThePanelWhileTheMainWindowHasTheFocus()
{
    QFETCH(Kind, kind);
    if (!testsupport::underWindowManager())
        QSKIP("panels need a window manager (VANTRELO_TEST_WM)");
    const QRect rect = monitorRect(kMonitor);
    // A panel that restarts for the display put back comes up again.
    QList<QRect> panels;
    QVERIFY2(waitUntil([&] { return !(panels = testsupport::panelsOn(rect)).isEmpty(); }, 5000),
             "no panel on the show's monitor");
    // The operator's window on the primary; it owns the black screen, as the main window does.
    QWidget mainWindow;
    mainWindow.setGeometry(ScreenAt(0)->rect.adjusted(200, 200, -200, -200));
    Shows shows;
    TfBlackScreen ownedBlack(&mainWindow);
    ownedBlack.MonitorName = kMonitor;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    TShowWindow& w = kind == Kind::Black ? ownedBlack : shows.of(kind);
    if (kind == Kind::Black) {
        ownedBlack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ownedBlack));
        QVERIFY(waitUntil([&] { return testsupport::outerGeometry(&ownedBlack) == rect; }, 3000));
    } else {
        start(shows, kind, kMonitor);
    }
    // The operator works in the main window again.
    QVERIFY(testsupport::xdotool({"windowactivate", QString::number(mainWindow.winId())}));
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == &mainWindow; }, 5000));
    const QRgb colour = colourOf(kind);
    const auto covered = [&] {
        return std::all_of(panels.begin(), panels.end(), [&](const QRect& panel) { return showsOn(panel, colour); });
    };
    waitUntil(covered, 3000);
    QTest::qWait(300);
    // What of the monitor is neither the show nor its black: the panel showing through.
    const QImage grab = grabScreen(rect);
    const double open = 1.0 - shareOf(grab, kBlack) - (colour == kBlack ? 0.0 : shareOf(grab, colour));
    qInfo("%.2f %% of the monitor shows something else than the show", 100.0 * open);
    QVERIFY2(covered(), "a panel covers the show");
    QVERIFY2(testsupport::outerGeometry(&w) == rect, qPrintable(placedAt(w)));
    // Keeping the show above took nothing from the operator.
    QCOMPARE(QApplication::activeWindow(), &mainWindow);
}

void TestShowWindowsDisplay::raisesOverAPanelThatKeepsItselfOnTopAFewTimesOnly()
{
    // openbox stacks panels and windows that stay above in one layer, in the order they were
    // raised last.
    if (qEnvironmentVariable("VANTRELO_TEST_WM") != QLatin1String("openbox"))
        QSKIP("needs a window manager that stacks panels level with windows that stay above (openbox)");
    Shows shows;
    start(shows, Kind::Image, kMonitor);
    const QRect rect = monitorRect(kMonitor);
    testsupport::OtherClient other;
    QVERIFY(other.ok());
    // Another program's window on the show's monitor has the focus: the show stands among the
    // windows that stay above, with the panels.
    QVERIFY(testsupport::xdotool({"mousemove", QString::number(rect.center().x()), QString::number(rect.center().y())}));
    QVERIFY(other.showFocusedWindow(rect.center()));
    QVERIFY(other.showPanel(QRect(rect.left(), rect.bottom() - 59, rect.width(), 60)));
    // The panel raises itself whenever the show comes above it; the show raises itself over it
    // a few times, and then leaves it there.
    QList<qint64> raisedAt;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 9000) {
        if (other.raisePanelOver(uint32_t(shows.image.winId())))
            raisedAt << clock.elapsed();
        QTest::qWait(50);
    }
    QStringList times;
    for (const qint64 t : raisedAt)
        times << QString::number(t);
    qInfo("the panel raised itself at %s ms", qPrintable(times.join(QStringLiteral(", "))));
    QVERIFY2(raisedAt.size() >= 2, "the show never came above the panel");
    QVERIFY2(raisedAt.size() <= 5 && raisedAt.last() < 6000, "the show keeps raising itself over the panel");
}

void TestShowWindowsDisplay::onThePrimaryOnlyTheImageShowStaysAbove_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("staysAbove");
    QTest::newRow("image show") << Kind::Image << true;
    QTest::newRow("video show") << Kind::Video << false;
    QTest::newRow("black screen") << Kind::Black << false;
}

void TestShowWindowsDisplay::onThePrimaryOnlyTheImageShowStaysAbove()
{
    QFETCH(Kind, kind);
    QFETCH(bool, staysAbove);
    if (!testsupport::underWindowManager())
        QSKIP("stacking by the focus needs a window manager (VANTRELO_TEST_WM)");
    const auto primary = ScreenAt(0);
    QVERIFY(primary && primary->primary);
    Shows shows;
    start(shows, kind, primary->deviceName);
    // The operator's window on the primary, in a colour of its own, takes the focus.
    const QRgb yellow = qRgb(0xf0, 0xe0, 0x10);
    QWidget mainWindow;
    QPalette palette = mainWindow.palette();
    palette.setColor(QPalette::Window, QColor(yellow));
    mainWindow.setPalette(palette);
    mainWindow.setAutoFillBackground(true);
    mainWindow.setGeometry(primary->rect.adjusted(400, 300, -400, -300));
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QVERIFY(testsupport::xdotool({"windowactivate", QString::number(mainWindow.winId())}));
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == &mainWindow; }, 5000));
    const QRect middle = testsupport::contentsOf(uint32_t(mainWindow.winId())).adjusted(50, 50, -50, -50);
    const auto mainWindowShows = [&] { return shareOf(grabScreen(middle), yellow) > 0.98; };
    waitUntil(staysAbove ? std::function<bool()>([&] { return !mainWindowShows(); }) : mainWindowShows, 3000);
    QTest::qWait(500);  // and it stays so
    if (staysAbove)
        QVERIFY2(showsOn(middle, colourOf(kind)), "the image show let the main window above it");
    else
        QVERIFY2(mainWindowShows(), "the show covers the main window on the primary");
}

QTEST_MAIN(TestShowWindowsDisplay)
#include "tst_windows_display.moc"
