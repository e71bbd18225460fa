// The main window's window sets follow the monitors by device name: another primary chosen
// before the start, eleven outputs, a primary changed while the program runs, and a monitor
// that takes another mode or position under running shows. Each test changes the virtual
// display with xrandr and puts it back.
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "core/screens.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "show/video_show.h"
#include "support/clips.h"
#include "liveview/monitor_screen.h"
#include "liveview/monitor_views.h"
#include "support/main_window_start.h"
#include "support/testsupport.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "ui/project_tabs.h"
#include "widgets/data_module.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>

namespace {

// Polls for up to 5000 ms until Qt reports a primary screen with this device name. It returns
// false on timeout. The null check covers the moments during an xrandr change when Qt may have no
// primary screen.
bool waitForPrimary(const QString& name)
{
    return testsupport::waitUntil(
        [&] { return QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->name() == name; }, 5000);
}

// Gives the sets' device names in set order, so comparing against a list checks both which tabs
// exist and their order.
QStringList tabNames(const TfMain& w)
{
    QStringList names;
    for (int k = 0; k < w.SetCount(); ++k)
        names << w.Set(k).DataString;
    return names;
}

}  // namespace

// Each test starts its own main window on the display as xrandr left it, and `cleanup` restores
// three outputs with DUMMY0 primary after every test and every data row. The paths, language and
// data module are shared by all the windows started.
class TestMainWindowMonitors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void primaryChosenBeforeTheStart();
    void elevenOutputsInNameOrder();
    void primaryChangedWhileRunning();
    void oneMonitorShowsTheNoticeAndLightsNoTile();
    void newModeOrPositionFollowed_data();
    void newModeOrPositionFollowed();

private:
    // Holds the settings file and, in the mode-change test, the red picture and the clip.
    QTemporaryDir m_dir;
    TWorkSpacePaths m_paths;  // the work space of the window under test
    TLanguage m_language;     // the language table the window loads
    // Made once in `initTestCase` and passed as a raw pointer to every started window, so it must
    // outlive them all.
    std::unique_ptr<TDM> m_dm;
};

void TestMainWindowMonitors::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // no sound card
    QVERIFY(m_dir.isValid());
    // The expected names, indices and rects below all assume exactly these three outputs at the
    // start.
    QCOMPARE(ScreenCount(), 3);
    // Registers the modes that later `--mode` arguments name. 1920x1200 and 1024x768 are used by
    // the data rows, and 1280x1024 is the mode `cleanup` restores on DUMMY1.
    testsupport::addModes(QStringLiteral("DUMMY1"), {"1920x1200", "1280x1024", "1024x768"});
    testsupport::addModes(QStringLiteral("DUMMY2"), {"1024x768"});
    m_dm = std::make_unique<TDM>();
    // The window reads and writes its settings inside the temporary directory.
    m_paths.Program_WorkSpaceSettingsFN = m_dir.path() + QStringLiteral("/settings.json");
}

void TestMainWindowMonitors::cleanup()
{
    // The display as scripts/virtual-display made it.
    QStringList off;
    // These eight outputs, DUMMY3 to DUMMY10, are the ones `elevenOutputsInNameOrder` turns on.
    for (int n = 3; n <= 10; ++n)
        off << QStringLiteral("--output") << QStringLiteral("DUMMY%1").arg(n) << QStringLiteral("--off");
    testsupport::xrandr(off);
    // The screen's size in millimetres from 96 dots per inch: worked out anew from the last one
    // at each change, it would shrink until the server refuses it.
    testsupport::xrandr({"--dpi", "96", "--output", "DUMMY1", "--mode", "1280x1024", "--pos", "1920x0", "--output", "DUMMY2", "--mode",
            "1024x768", "--pos", "3200x0"});
    // `primaryChosenBeforeTheStart` and `primaryChangedWhileRunning` move the primary to DUMMY1,
    // so it is set back here.
    testsupport::xrandr({"--output", "DUMMY0", "--primary"});
    QVERIFY(waitForPrimary(QStringLiteral("DUMMY0")));
    // Waits until Qt itself sees three screens again, not only until xrandr has returned.
    QVERIFY(testsupport::waitUntil([] { return ScreenCount() == 3; }, 5000));
    // The next test starts with the monitors' sizes and places back.
    const auto rectOf = [](const char* name) {
        // An output Qt does not list yields an empty rect, which never matches, so the wait goes
        // on.
        const auto screen = ScreenAt(ScreenIndexByName(QString::fromLatin1(name)));
        return screen ? screen->rect : QRect();
    };
    // DUMMY2 at x=3200 lies right after DUMMY1: 1920 + 1280.
    QVERIFY(testsupport::waitUntil([&] { return rectOf("DUMMY1") == QRect(1920, 0, 1280, 1024) &&
                                                rectOf("DUMMY2") == QRect(3200, 0, 1024, 768); }, 5000));
}

void TestMainWindowMonitors::primaryChosenBeforeTheStart()
{
    QVERIFY(testsupport::xrandr({"--output", "DUMMY1", "--primary"}));
    QVERIFY(waitForPrimary(QStringLiteral("DUMMY1")));
    // The tabs keep name order while Qt's indices put the primary first, so the rest of this test
    // checks that tabs and indices stay matched by name.
    QCOMPARE(ScreenIndexByName(QStringLiteral("DUMMY1")), 0);  // the primary comes first
    auto w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    QCOMPARE(tabNames(*w), QStringList({"DUMMY0", "DUMMY1", "DUMMY2"}));
    for (int k = 0; k < w->SetCount(); ++k) {
        const TProjectTabData d = w->Set(k);
        // Here the DUMMY0 tab must hold index 1, because DUMMY1 now takes index 0. The show's
        // MonitorNum must carry the same index.
        QCOMPARE(d.DataInteger, ScreenIndexByName(d.DataString));
        QCOMPARE(d.DataObject->FIsPrimary, d.DataString == QLatin1String("DUMMY1"));
        QCOMPARE(d.DataObject3->MonitorNum, d.DataInteger);
    }
    // The first tab is no longer the primary's: its editor shows.
    QCOMPARE(w->TabsProject->currentIndex(), 0);
    // Tab 0 (DUMMY0) is not the primary, so its editor shows and the primary panel stays hidden.
    // On tab 1 (DUMMY1) it is the other way round.
    QVERIFY(w->Set(0).DataObject->isVisible());
    QVERIFY(!w->PanelForPrimaryMonitor->isVisible());
    w->TabsProject->setCurrentIndex(1);
    QVERIFY(!w->Set(1).DataObject->isVisible());
    QVERIFY(w->PanelForPrimaryMonitor->isVisible());
    // Only the primary's caption ends with this word from the language table.
    QVERIFY(w->TabsProject->tabText(1).endsWith(QStringLiteral("Основной")));
}

void TestMainWindowMonitors::elevenOutputsInNameOrder()
{
    QStringList on;
    // Places DUMMY3 to DUMMY10 in a row below y=1080, 640 px apart. DUMMY3 sits at x=0 and DUMMY10
    // at x=7*640=4480.
    for (int n = 3; n <= 10; ++n) {
        const QString out = QStringLiteral("DUMMY%1").arg(n);
        // The result is not checked; only the single combined call below must succeed.
        testsupport::xrandr({"--addmode", out, "640x480"});  // may exist already
        on << QStringLiteral("--output") << out << QStringLiteral("--mode") << QStringLiteral("640x480")
           << QStringLiteral("--pos") << QStringLiteral("%1x1080").arg((n - 3) * 640);
    }
    QVERIFY(testsupport::xrandr(on));
    QVERIFY(testsupport::waitUntil([] { return ScreenCount() == 11; }, 5000));
    auto w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    // Names sort as text, not as numbers: "DUMMY10" comes after "DUMMY1" and before "DUMMY2".
    QCOMPARE(tabNames(*w), QStringList({"DUMMY0", "DUMMY1", "DUMMY10", "DUMMY2", "DUMMY3", "DUMMY4", "DUMMY5",
                                        "DUMMY6", "DUMMY7", "DUMMY8", "DUMMY9"}));
    for (int k = 0; k < w->SetCount(); ++k) {
        const TProjectTabData d = w->Set(k);
        QCOMPARE(d.DataInteger, ScreenIndexByName(d.DataString));
        QCOMPARE(d.DataObject->FMonitorKey, d.DataString);
    }
    // The second line of a tab caption holds the size. Tab 2 is DUMMY10, at 640x480.
    QCOMPARE(w->TabsProject->tabText(2).section(QLatin1Char('\n'), 1, 1), QStringLiteral("640 x 480"));
}

void TestMainWindowMonitors::primaryChangedWhileRunning()
{
    auto w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    // A copy taken before the change: DataInteger stays 1 even after Qt's index 1 has passed to
    // another screen.
    const TProjectTabData hall = w->Set(1);
    QCOMPARE(hall.DataString, QStringLiteral("DUMMY1"));
    QCOMPARE(hall.DataInteger, 1);
    // Qt renumbers its screens: the new primary comes first.
    QVERIFY(testsupport::xrandr({"--output", "DUMMY1", "--primary"}));
    QVERIFY(waitForPrimary(QStringLiteral("DUMMY1")));
    QCOMPARE(ScreenIndexByName(QStringLiteral("DUMMY1")), 0);
    // A show of DUMMY1's tab still covers DUMMY1 exactly.
    hall.DataObject->btnShow_BlackScreen->click();
    QVERIFY(testsupport::waitUntil([&] { return hall.DataObject3->isVisible(); }, 3000));
    QVERIFY(testsupport::waitUntil([&] { return hall.DataObject3->geometry() == QRect(1920, 0, 1280, 1024); }, 3000));
    hall.DataObject->btnShow_DeskTop->click();
    // Checked at once, without waiting.
    QVERIFY(!hall.DataObject3->isVisible());
}

void TestMainWindowMonitors::oneMonitorShowsTheNoticeAndLightsNoTile()
{
    // Only DUMMY0 stays on, so the window starts with a single tab, which is both the current tab
    // and the primary's.
    QVERIFY(testsupport::xrandr({"--output", "DUMMY1", "--off", "--output", "DUMMY2", "--off"}));
    QVERIFY(testsupport::waitUntil([] { return ScreenCount() == 1; }, 5000));
    auto w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    QCOMPARE(tabNames(*w), QStringList({"DUMMY0"}));
    QCOMPARE(w->TabsProject->currentIndex(), 0);
    QVERIFY(w->PanelForPrimaryMonitor->isVisible());
    QVERIFY(!w->Set(0).DataObject->isVisible());
    // Nothing was chosen at the start, so the one tile keeps the button face of its strip.
    QTest::qWait(300);
    const TMyMonitorsScreen* list = w->LiveViewList(true);
    QVERIFY(list);
    QCOMPARE(list->Count(), 1);
    const TfMonitorScreen* tile = list->Tile(0);
    QVERIFY(tile);
    QVERIFY(!tile->PanelTop->autoFillBackground());
    // The tile must have neither its own background fill nor the 175,238,238 window colour.
    QVERIFY(tile->PanelTop->palette().color(QPalette::Window) != QColor(175, 238, 238));
}

void TestMainWindowMonitors::newModeOrPositionFollowed_data()
{
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QRect>("rect");
    // A 1920-wide DUMMY1 starting at 1920 would reach x=3840 and overlap DUMMY2 at 3200, so DUMMY2
    // moves to 3840 in the same call.
    QTest::newRow("larger mode") << QStringList{"--output", "DUMMY1", "--mode", "1920x1200", "--output", "DUMMY2",
                                                "--pos", "3840x0"}
                                 << QRect(1920, 0, 1920, 1200);
    // Same position at a smaller mode; DUMMY2 stays at 3200, leaving a gap.
    QTest::newRow("smaller mode") << QStringList{"--output", "DUMMY1", "--mode", "1024x768"} << QRect(1920, 0, 1024, 768);
    // Same mode, moved 150 px down.
    QTest::newRow("moved") << QStringList{"--output", "DUMMY1", "--pos", "1920x150"} << QRect(1920, 150, 1280, 1024);
}

void TestMainWindowMonitors::newModeOrPositionFollowed()
{
    QFETCH(QStringList, change);
    QFETCH(QRect, rect);
    // A small picture, so the shown image's size reflects only the scaling to the monitor.
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString picture = m_dir.filePath(QStringLiteral("red.png"));
    QVERIFY(red.save(picture));
    const QString clip = testsupport::makeClip(m_dir.path(), "clip.mp4", "green", 30, QSize(160, 120));
    QVERIFY(!clip.isEmpty());

    auto w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    // Found by name rather than by a fixed index, because tab positions follow name order.
    const int k = tabNames(*w).indexOf(QStringLiteral("DUMMY1"));
    QVERIFY(k >= 0);
    const TProjectTabData hall = w->Set(k);
    // An image and a video show run on the monitor.
    hall.DataObject2->show();
    hall.DataObject2->Start({clip, true, {}});
    hall.DataObject1->Start({picture, 0, 0});
    // Before the change both shows must cover DUMMY1's starting rect, 1920,0 1280x1024.
    for (QWidget* show : {static_cast<QWidget*>(hall.DataObject1), static_cast<QWidget*>(hall.DataObject2)})
        QVERIFY(testsupport::waitUntil([&] { return show->isVisible() && show->geometry() == QRect(1920, 0, 1280, 1024); }, 3000));

    // `--dpi 96` comes first in every change for the reason given in `cleanup`.
    QVERIFY(testsupport::xrandr(QStringList{"--dpi", "96"} + change));
    QVERIFY(testsupport::waitUntil([&] { return ScreenAt(ScreenIndexByName(QStringLiteral("DUMMY1")))->rect == rect; }, 5000));
    for (QWidget* show : {static_cast<QWidget*>(hall.DataObject1), static_cast<QWidget*>(hall.DataObject2)})
        QVERIFY2(testsupport::waitUntil([&] { return show->geometry() == rect && show->frameGeometry() == rect; }, 3000),
                 qPrintable(show->objectName() + QStringLiteral(" stayed where it was")));
    // The image show rescales to the monitor; for "larger mode" the picture must become 1920x1200.
    QVERIFY(testsupport::waitUntil([&] { return hall.DataObject1->ShownImage().size() == rect.size(); }, 3000));

    // The tab, the editor's header and the tiles of both lists name the new size.
    const QString size = QStringLiteral("%1 x %2").arg(rect.width()).arg(rect.height());
    QCOMPARE(w->TabsProject->tabText(k).section(QLatin1Char('\n'), 1, 1), size);
    // The editor header writes the size without spaces ("1920x1200"), while the tab and tiles
    // write "1920 x 1200".
    QVERIFY2(hall.DataObject->L_MonitorInfo->text().startsWith(
                 QStringLiteral("DUMMY1  [%1x%2] ").arg(rect.width()).arg(rect.height())),
             qPrintable(hall.DataObject->L_MonitorInfo->text()));
    // Checks both live-view lists; in each one, tile k belongs to the tab at the same index.
    for (bool vertical : {true, false}) {
        const TMyMonitorsScreen* list = w->LiveViewList(vertical);
        QVERIFY(list);
        const TfMonitorScreen* tile = list->Tile(k);
        QVERIFY(tile);
        QCOMPARE(tile->L_MonName->text(), QStringLiteral("DUMMY1"));
        QCOMPARE(tile->Label_MonSize->text(), size);
    }
    // The other monitors' captions keep their sizes.
    const int other = tabNames(*w).indexOf(QStringLiteral("DUMMY0"));
    // DUMMY0 keeps its 1920x1080 mode through every data row.
    QCOMPARE(w->TabsProject->tabText(other).section(QLatin1Char('\n'), 1, 1), QStringLiteral("1920 x 1080"));
    QCOMPARE(w->LiveViewList(true)->Tile(other)->Label_MonSize->text(), QStringLiteral("1920 x 1080"));
}

QTEST_MAIN(TestMainWindowMonitors)
#include "tst_main_window_monitors_display.moc"
