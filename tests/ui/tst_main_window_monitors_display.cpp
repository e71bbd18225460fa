// The main window's window sets follow the monitors by device name: another primary chosen
// before the start, eleven outputs, and a primary changed while the program runs. Each test
// changes the virtual display with xrandr and puts it back.
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "core/screens.h"
#include "show/black_screen.h"
#include "liveview/monitor_screen.h"
#include "liveview/monitor_views.h"
#include "support/main_window_start.h"
#include "support/testsupport.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "widgets/data_module.h"

#include <QFrame>
#include <QToolButton>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

bool xrandr(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool waitForPrimary(const QString& name)
{
    return testsupport::waitUntil(
        [&] { return QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->name() == name; }, 5000);
}

QStringList tabNames(const TfMain& w)
{
    QStringList names;
    for (int k = 0; k < w.SetCount(); ++k)
        names << w.Set(k).DataString;
    return names;
}

}  // namespace

class TestMainWindowMonitors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void primaryChosenBeforeTheStart();
    void elevenOutputsInNameOrder();
    void primaryChangedWhileRunning();
    void oneMonitorShowsTheNoticeAndLightsNoTile();

private:
    QTemporaryDir m_dir;
    TWorkSpacePaths m_paths;  // the work space of the window under test
    TLanguage m_language;     // the language table the window loads
    std::unique_ptr<TDM> m_dm;
};

void TestMainWindowMonitors::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(ScreenCount(), 3);
    m_dm = std::make_unique<TDM>();
    m_paths.Program_WorkSpaceSettingsFN = m_dir.path() + QStringLiteral("/settings.json");
}

void TestMainWindowMonitors::cleanup()
{
    // The display as scripts/virtual-display made it.
    QStringList off;
    for (int n = 3; n <= 10; ++n)
        off << QStringLiteral("--output") << QStringLiteral("DUMMY%1").arg(n) << QStringLiteral("--off");
    xrandr(off);
    xrandr({"--output", "DUMMY1", "--mode", "1280x1024", "--pos", "1920x0", "--output", "DUMMY2", "--mode",
            "1024x768", "--pos", "3200x0"});
    xrandr({"--output", "DUMMY0", "--primary"});
    QVERIFY(waitForPrimary(QStringLiteral("DUMMY0")));
    QVERIFY(testsupport::waitUntil([] { return ScreenCount() == 3; }, 5000));
}

void TestMainWindowMonitors::primaryChosenBeforeTheStart()
{
    QVERIFY(xrandr({"--output", "DUMMY1", "--primary"}));
    QVERIFY(waitForPrimary(QStringLiteral("DUMMY1")));
    QCOMPARE(ScreenIndexByName(QStringLiteral("DUMMY1")), 0);  // the primary comes first
    auto w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    QCOMPARE(tabNames(*w), QStringList({"DUMMY0", "DUMMY1", "DUMMY2"}));
    for (int k = 0; k < w->SetCount(); ++k) {
        const TProjectTabData d = w->Set(k);
        QCOMPARE(d.DataInteger, ScreenIndexByName(d.DataString));
        QCOMPARE(d.DataObject->FIsPrimary, d.DataString == QLatin1String("DUMMY1"));
        QCOMPARE(d.DataObject3->MonitorNum, d.DataInteger);
    }
    // The first tab is no longer the primary's: its editor shows.
    QCOMPARE(w->TabsProject->currentIndex(), 0);
    QVERIFY(w->Set(0).DataObject->isVisible());
    QVERIFY(!w->PanelForPrimaryMonitor->isVisible());
    w->TabsProject->setCurrentIndex(1);
    QVERIFY(!w->Set(1).DataObject->isVisible());
    QVERIFY(w->PanelForPrimaryMonitor->isVisible());
    QVERIFY(w->TabsProject->tabText(1).endsWith(QStringLiteral("Основной")));
}

void TestMainWindowMonitors::elevenOutputsInNameOrder()
{
    QStringList on;
    for (int n = 3; n <= 10; ++n) {
        const QString out = QStringLiteral("DUMMY%1").arg(n);
        xrandr({"--addmode", out, "640x480"});  // may exist already
        on << QStringLiteral("--output") << out << QStringLiteral("--mode") << QStringLiteral("640x480")
           << QStringLiteral("--pos") << QStringLiteral("%1x1080").arg((n - 3) * 640);
    }
    QVERIFY(xrandr(on));
    QVERIFY(testsupport::waitUntil([] { return ScreenCount() == 11; }, 5000));
    auto w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    QCOMPARE(tabNames(*w), QStringList({"DUMMY0", "DUMMY1", "DUMMY10", "DUMMY2", "DUMMY3", "DUMMY4", "DUMMY5",
                                        "DUMMY6", "DUMMY7", "DUMMY8", "DUMMY9"}));
    for (int k = 0; k < w->SetCount(); ++k) {
        const TProjectTabData d = w->Set(k);
        QCOMPARE(d.DataInteger, ScreenIndexByName(d.DataString));
        QCOMPARE(d.DataObject->FMonitorKey, d.DataString);
    }
    QCOMPARE(w->TabsProject->tabText(2).section(QLatin1Char('\n'), 1, 1), QStringLiteral("640 x 480"));
}

void TestMainWindowMonitors::primaryChangedWhileRunning()
{
    auto w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    const TProjectTabData hall = w->Set(1);
    QCOMPARE(hall.DataString, QStringLiteral("DUMMY1"));
    QCOMPARE(hall.DataInteger, 1);
    // Qt renumbers its screens: the new primary comes first.
    QVERIFY(xrandr({"--output", "DUMMY1", "--primary"}));
    QVERIFY(waitForPrimary(QStringLiteral("DUMMY1")));
    QCOMPARE(ScreenIndexByName(QStringLiteral("DUMMY1")), 0);
    // A show of DUMMY1's tab still covers DUMMY1 exactly.
    hall.DataObject->btnShow_BlackScreen->click();
    QVERIFY(testsupport::waitUntil([&] { return hall.DataObject3->isVisible(); }, 3000));
    QVERIFY(testsupport::waitUntil([&] { return hall.DataObject3->geometry() == QRect(1920, 0, 1280, 1024); }, 3000));
    hall.DataObject->btnShow_DeskTop->click();
    QVERIFY(!hall.DataObject3->isVisible());
}

void TestMainWindowMonitors::oneMonitorShowsTheNoticeAndLightsNoTile()
{
    QVERIFY(xrandr({"--output", "DUMMY1", "--off", "--output", "DUMMY2", "--off"}));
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
    QVERIFY(tile->PanelTop->palette().color(QPalette::Window) != QColor(175, 238, 238));
}

QTEST_MAIN(TestMainWindowMonitors)
#include "tst_main_window_monitors_display.moc"
