// The real main window's chrome on the three-monitor virtual display: the live-view keys,
// the global Ctrl+Alt+M from another program's window, the mouse restriction through the
// X server, the File menu's folders opened in a stand-in file manager on a private session
// bus, the headers, and moving the window by its menu dock under a window manager.
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "core/screens.h"
#include "platform/folder_check.h"
#include "platform/hot_key.h"
#include "platform/xcb_util.h"
#include "liveview/monitor_screen.h"
#include "liveview/monitor_views.h"
#include "support/desktop.h"
#include "support/desktop_opener.h"
#include "support/other_client.h"
#include "support/private_bus.h"
#include "support/main_window_start.h"
#include "support/testsupport.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "ui/project_tabs.h"
#include "widgets/data_module.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>

using testsupport::waitUntil;
using testsupport::xdotool;

namespace {

testsupport::PrivateBus* g_bus = nullptr;

constexpr xcb_keysym_t KeysymM = 'm';
constexpr xcb_keysym_t KeysymAltL = 0xffe9;

// Takes Ctrl+Alt+M for `other`, as another program's hot key would.
bool grabCtrlAltM(testsupport::OtherClient& other)
{
    const XcbKeyboardTables keyboard(other.conn());
    if (keyboard.keycodesOf(KeysymM).empty())
        return false;
    return other.grab(uint16_t(XCB_MOD_MASK_CONTROL | keyboard.modifierMaskOf(KeysymAltL)),
                      keyboard.keycodesOf(KeysymM).front());
}

// The tiles of one panel.
std::vector<TfMonitorScreen*> tilesOf(const TfMain& w, bool vertical)
{
    const TMyMonitorsScreen* list = w.LiveViewList(vertical);
    return list ? list->Tiles() : std::vector<TfMonitorScreen*>();
}

bool allCapturing(const std::vector<TfMonitorScreen*>& tiles)
{
    for (const TfMonitorScreen* t : tiles)
        if (t->IsStopSet() || !t->IsCaptureRunning())
            return false;
    return !tiles.empty();
}

bool noneCapturing(const std::vector<TfMonitorScreen*>& tiles)
{
    for (const TfMonitorScreen* t : tiles)
        if (!t->IsStopSet())
            return false;
    return !tiles.empty();
}

QString jsonString(const QString& s)
{
    QString e = s;
    e.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + e + QLatin1Char('"');
}

// The pointer as the X server has it.
QPoint pointer()
{
    return QCursor::pos();
}

// A message box of any kind on screen, ours or from anywhere in the process.
bool messageShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMessageBox*>(w))
            return true;
    QByteArray found;
    xdotool({"search", "--onlyvisible", "--name", "^Vantrelo$"}, &found);
    return !found.trimmed().isEmpty();
}

}  // namespace

class TestMainWindowChromeDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void placeKeysMoveAndHideTheTiles();
    void hotKeyFromAnotherProgramsWindow();
    void hotKeyHeldElsewhereStartsSilently();
    void mouseRestrictionThroughTheServer();
    void fileMenuOpensFoldersInTheFileManager();
    void headersCountTheMonitors();
    void dockDragsTheWindow();
    void wheelOverTheTabStripKeepsTheTab_data();
    void wheelOverTheTabStripKeepsTheTab();

private:
    std::unique_ptr<TfMain> start(const QString& projects = {});
    bool focus(TfMain& w);

    QTemporaryDir m_dir;
    TWorkSpacePaths m_paths;  // the work space of the window under test
    TLanguage m_language;     // the language table the window loads
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<QDBusConnection> m_fakeBus;
    testsupport::FakeFileManager m_fake;
    testsupport::FakeDesktopOpener m_opener;  // whatever would go past the file manager
};

void TestMainWindowChromeDisplay::initTestCase()
{
    QVERIFY2(QtX11Connection(), "needs the xcb platform on a real X server");
    QVERIFY(m_dir.isValid());
    QCOMPARE(ScreenCount(), 3);
    QVERIFY(ScreenAt(0)->primary);
    QCOMPARE(ScreenAt(0)->rect, QRect(0, 0, 1920, 1080));
    m_dm = std::make_unique<TDM>();

    QVERIFY(g_bus);
    m_fakeBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(g_bus->address(), "fake-file-manager"));
    QVERIFY(m_fakeBus->isConnected());
    QVERIFY(m_fakeBus->registerObject(testsupport::FileManagerObjectPath, &m_fake, QDBusConnection::ExportAllSlots));
    QVERIFY(m_fakeBus->registerService(testsupport::FileManagerService));
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(testsupport::FileManagerService).value());
    QVERIFY(m_opener.isValid());
}

void TestMainWindowChromeDisplay::cleanupTestCase()
{
    m_fakeBus->unregisterService(testsupport::FileManagerService);
    m_fakeBus.reset();
    QDBusConnection::disconnectFromBus("fake-file-manager");
}

void TestMainWindowChromeDisplay::init()
{
    m_paths.Program_WorkSpaceSettingsFN = m_dir.filePath(QStringLiteral("Settings/settings.json"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("Settings")));
    m_fake.calls.clear();
    m_opener.clear();
    // Every test starts with the pointer on the primary monitor.
    QVERIFY(xdotool({"mousemove", "960", "540"}));
}

std::unique_ptr<TfMain> TestMainWindowChromeDisplay::start(const QString& projects)
{
    if (!testsupport::WriteSettingsFile(m_paths, QStringLiteral(R"({"MainWindow": {"Left": 100, "Top": 80, "Width": 1100,
                                              "Height": 700, "ShowMonitorsPlace": 2}%1})")
                                            .arg(projects)
                                            .toUtf8()))
        return nullptr;
    return testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
}

bool TestMainWindowChromeDisplay::focus(TfMain& w)
{
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    if (!xdotool({"windowfocus", "--sync", QString::number(w.winId())}))
        return false;
    return waitUntil([&] { return QApplication::activeWindow() == &w; }, 5000);
}

void TestMainWindowChromeDisplay::placeKeysMoveAndHideTheTiles()
{
    if (testsupport::underWindowManager())
        QSKIP("openbox keeps Ctrl+Alt+arrows for itself (desktop switching)");
    auto w = start();
    QVERIFY(w);
    QVERIFY(waitUntil([&] { return allCapturing(tilesOf(*w, true)); }, 5000));
    QVERIFY(noneCapturing(tilesOf(*w, false)));
    QVERIFY(focus(*w));

    QVERIFY(xdotool({"key", "ctrl+alt+Up"}));
    QVERIFY(waitUntil([&] { return w->PanelMonitorsLiveViewH->isVisible(); }, 5000));
    // The tiles stand above the tabs, side by side.
    const int tilesBottom = w->PanelMonitorsLiveViewH->mapTo(w.get(), QPoint(0, w->PanelMonitorsLiveViewH->height())).y();
    QVERIFY(tilesBottom <= w->TabsProject->mapTo(w.get(), QPoint(0, 0)).y());
    QVERIFY(!w->PanelMonitorsLiveViewV->isVisible());
    QVERIFY(!w->PanelBottomH->isVisible());
    const std::vector<TfMonitorScreen*> h = tilesOf(*w, false);
    QCOMPARE(h.size(), 3);
    QVERIFY(h[0]->mapToGlobal(QPoint()).y() == h[1]->mapToGlobal(QPoint()).y());
    QVERIFY(h[0]->mapToGlobal(QPoint()).x() < h[1]->mapToGlobal(QPoint()).x());
    QVERIFY(waitUntil([&] { return allCapturing(h); }, 5000));
    QVERIFY(noneCapturing(tilesOf(*w, true)));

    // Ctrl+Alt+T hides them, and the hidden tiles stop capturing.
    QVERIFY(xdotool({"key", "ctrl+alt+t"}));
    QVERIFY(waitUntil([&] { return !w->PanelMonitorsLiveViewH->isVisible(); }, 5000));
    QVERIFY(noneCapturing(h));
    QVERIFY(waitUntil([&] {
        for (const TfMonitorScreen* t : h)
            if (t->IsCaptureRunning())
                return false;
        return true;
    }, 5000));
    QVERIFY(noneCapturing(tilesOf(*w, true)));
    // And back.
    QVERIFY(xdotool({"key", "ctrl+alt+t"}));
    QVERIFY(waitUntil([&] { return w->PanelMonitorsLiveViewH->isVisible() && allCapturing(h); }, 5000));
}

void TestMainWindowChromeDisplay::hotKeyFromAnotherProgramsWindow()
{
    auto w = start();
    QVERIFY(w);
    QVERIFY(w->HotKey());
    testsupport::OtherClient other;
    QVERIFY(other.ok());
    QVERIFY(other.showFocusedWindow({3300, 100}));
    QVERIFY(xdotool({"mousemove", "2500", "300"}));
    QVERIFY(waitUntil([] { return pointer() == QPoint(2500, 300); }, 5000));
    QVERIFY(xdotool({"key", "ctrl+alt+m"}));
    QVERIFY(waitUntil([] { return pointer() == QPoint(960, 540); }, 5000));
}

void TestMainWindowChromeDisplay::hotKeyHeldElsewhereStartsSilently()
{
    testsupport::OtherClient holder;
    QVERIFY(grabCtrlAltM(holder));
    auto w = start();
    QVERIFY(w);
    QVERIFY(!w->HotKey());
    QTest::qWait(300);  // a message would be up by now
    QVERIFY(!messageShown());
    // The key stays the other program's.
    QVERIFY(xdotool({"mousemove", "2500", "300"}));
    QVERIFY(xdotool({"key", "ctrl+alt+m"}));
    QTest::qWait(300);
    QCOMPARE(pointer(), QPoint(2500, 300));
}

void TestMainWindowChromeDisplay::mouseRestrictionThroughTheServer()
{
    auto w = start();
    QVERIFY(w);
    QVERIFY(xdotool({"mousemove", "960", "540"}));
    w->chkMouseOnlyPrimary->click();
    QVERIFY(w->TimerMouseRestriction->isActive());
    QCOMPARE(w->MouseRestrictionRect(), QRect(0, 0, 1920, 1080));

    // The mouse itself is stopped at the primary's edge by the server, with no help from
    // the timer (held still for the move).
    w->TimerMouseRestriction->stop();
    QVERIFY(xdotool({"mousemove_relative", "--", "3000", "0"}));
    QVERIFY(waitUntil([] { return pointer() == QPoint(1919, 540); }, 2000));
    QVERIFY(xdotool({"mousemove_relative", "--", "0", "3000"}));
    QVERIFY(waitUntil([] { return pointer() == QPoint(1919, 1079); }, 2000));
    w->TimerMouseRestriction->start();

    // An absolute move passes the barriers; the timer brings the pointer back.
    QVERIFY(xdotool({"mousemove", "2500", "300"}));
    QVERIFY(waitUntil([] { return pointer() == QPoint(1919, 300); }, 2000));

    // Once the window is gone, the pointer moves freely.
    w.reset();
    QVERIFY(xdotool({"mousemove", "960", "540"}));
    QVERIFY(xdotool({"mousemove_relative", "--", "3000", "0"}));
    QVERIFY(waitUntil([] { return pointer() == QPoint(3960, 540); }, 2000));
}

void TestMainWindowChromeDisplay::fileMenuOpensFoldersInTheFileManager()
{
    const QString hall = m_dir.filePath(QString::fromUtf8("Зал \"Север\""));
    const QString stage = m_dir.filePath(QString::fromUtf8("сцена"));
    const QString stageUpper = m_dir.filePath(QString::fromUtf8("Сцена"));
    for (const QString& f : {hall, stage, stageUpper})
        QVERIFY(QDir().mkpath(f));
    const QString projects =
        QStringLiteral(R"(, "Project_DUMMY1": {"Files": [{"FileType": 0, "FileName": %1, "Checked": true},
                                                           {"FileType": 1, "FileName": %2, "Checked": true}]},
                         "Project_DUMMY2": {"Files": [{"FileType": 0, "FileName": %3, "Checked": true},
                                                      {"FileType": 0, "FileName": %4, "Checked": true}]})")
            .arg(jsonString(hall + QString::fromUtf8("/кадр 1.jpg")), jsonString(stage + QStringLiteral("/v.mp4")),
                 jsonString(stageUpper + QStringLiteral("/2.png")),
                 jsonString(m_dir.filePath(QStringLiteral("gone/3.png"))));
    auto w = start(projects);
    QVERIFY(w);
    QVERIFY(focus(*w));

    // Open File with the mouse.
    QSignalSpy finished(w->FolderCheck(), &TFolderCheck::roundFinished);
    const QRect title = w->ToolbarMainMenu->actionGeometry(w->mmFile->menuAction());
    QTest::mouseClick(w->ToolbarMainMenu, Qt::LeftButton, {}, title.center());
    QVERIFY(waitUntil([&] { return w->mmFile->isVisible(); }, 5000));
    QVERIFY(finished.wait(10000));
    QStringList listed;
    for (const QAction* a : w->pmmExplorerWithDirs->actions())
        listed << a->text();
    // Folders that differ in case only are two; the missing one is left out.
    QCOMPARE(listed, (QStringList{hall, stageUpper, stage}));

    // Choosing one asks the file manager to show it, by its URI.
    QAction* hallItem = w->pmmExplorerWithDirs->actions().first();
    hallItem->trigger();
    w->mmFile->hide();
    QVERIFY(waitUntil([&] { return !m_fake.calls.isEmpty(); }, 10000));
    QCOMPARE(m_fake.calls.size(), 1);
    QCOMPARE(m_fake.calls[0].method, QStringLiteral("ShowFolders"));
    QCOMPARE(m_fake.calls[0].uris.size(), 1);
    QVERIFY(m_fake.calls[0].uris[0].startsWith(QStringLiteral("file:///")));
    QVERIFY(!m_fake.calls[0].uris[0].contains(QLatin1Char(' ')));
    QVERIFY(!m_fake.calls[0].uris[0].contains(QLatin1Char('"')));
    QCOMPARE(QUrl(m_fake.calls[0].uris[0]).toLocalFile(), hall);

    // "Open the file manager": the home folder.
    m_fake.calls.clear();
    w->pmmExplorer->trigger();
    QVERIFY(waitUntil([&] { return !m_fake.calls.isEmpty(); }, 10000));
    QCOMPARE(QUrl(m_fake.calls[0].uris.value(0)).toLocalFile(), QDir::homePath());
    QVERIFY(m_opener.urlsSoFar().isEmpty());
}

void TestMainWindowChromeDisplay::headersCountTheMonitors()
{
    auto w = start();
    QVERIFY(w);
    QCOMPARE(w->Label_PanelMonitorsViewerV->text(), QStringLiteral("Просмотр мониторов ( 3 )"));
    QCOMPARE(w->PanelMonitorsViewerH->text(), QStringLiteral("Просмотр мониторов ( 3 )"));
    w->SetMonitorsViewerPlace(4);
    QVERIFY(w->PanelMonitorsViewerH->isVisible());
    QCOMPARE(w->PanelMonitorsViewerH->text(), QStringLiteral("Просмотр мониторов ( 3 )"));
}

void TestMainWindowChromeDisplay::dockDragsTheWindow()
{
    // Moving a window by hand is the window manager's business: start one, unless the
    // tests run under one already.
    QProcess wm;
    const auto stopWm = qScopeGuard([&] {
        if (wm.state() != QProcess::NotRunning) {
            wm.terminate();
            wm.waitForFinished(5000);
        }
    });
    const auto xprop = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("xprop"), args);
        return p.waitForFinished(5000) ? p.readAllStandardOutput() : QByteArray();
    };
    if (!testsupport::underWindowManager()) {
        wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!wm.waitForStarted(5000))
            QSKIP("no openbox to move windows");
        // Up once the window the root names as the manager's is openbox's own (one that
        // ended before may have left the name behind).
        const auto up = [&] {
            const QByteArray check = xprop({"-root", "_NET_SUPPORTING_WM_CHECK"});
            const int at = check.indexOf("window id # ");
            return at >= 0 && xprop({"-id", QString::fromLatin1(check.mid(at + 12).trimmed()), "_NET_WM_NAME"})
                                  .toLower()
                                  .contains("openbox");
        };
        QVERIFY2(waitUntil(up, 10000), wm.readAllStandardError().constData());
    }
    auto w = start();
    QVERIFY(w);
    // Managed once the window manager has put its frame around it.
    const QString id = QString::number(w->winId());
    QVERIFY(waitUntil([&] { return xprop({"-id", id, "_NET_FRAME_EXTENTS"}).contains(" = "); }, 10000));
    QTest::qWait(300);  // the frame's placement reaches the window
    QVERIFY(focus(*w));
    // An empty stretch of the dock, right of the menus.
    const QPoint grip = w->SpTBXDockTop->mapToGlobal(
        QPoint(w->ToolbarMainMenu->width() + (w->SpTBXDockTop->width() - w->ToolbarMainMenu->width()) / 2,
               w->SpTBXDockTop->height() / 2));
    QVERIFY(w->SpTBXDockTop->childAt(w->SpTBXDockTop->mapFromGlobal(grip)) == nullptr);
    const QPoint before = w->geometry().topLeft();
    const auto moveTo = [](const QPoint& p) {
        return xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    };
    const auto drag = [&](const QString& button) {
        bool ok = moveTo(grip) && xdotool({"mousedown", button});
        for (const QPoint& step : {QPoint(40, 20), QPoint(100, 50)}) {
            QTest::qWait(200);
            ok = ok && moveTo(grip + step);
        }
        QTest::qWait(200);
        return xdotool({"mouseup", button}) && ok;
    };
    // The right button does nothing.
    QVERIFY(drag(QStringLiteral("3")));
    QTest::qWait(500);
    QCOMPARE(w->geometry().topLeft(), before);
    // The left button moves the window with the mouse.
    QVERIFY(drag(QStringLiteral("1")));
    QVERIFY2(waitUntil([&] { return w->geometry().topLeft() == before + QPoint(100, 50); }, 5000),
             qPrintable(QStringLiteral("from %1,%2 to %3,%4")
                            .arg(before.x())
                            .arg(before.y())
                            .arg(w->geometry().x())
                            .arg(w->geometry().y())));
}

void TestMainWindowChromeDisplay::wheelOverTheTabStripKeepsTheTab_data()
{
    QTest::addColumn<bool>("overATab");
    QTest::addColumn<QString>("button");  // 4: wheel up, 5: wheel down
    QTest::newRow("over a tab, down") << true << "5";
    QTest::newRow("over a tab, up") << true << "4";
    QTest::newRow("over the empty part, down") << false << "5";
    QTest::newRow("over the empty part, up") << false << "4";
}

void TestMainWindowChromeDisplay::wheelOverTheTabStripKeepsTheTab()
{
    QFETCH(bool, overATab);
    QFETCH(QString, button);
    auto w = start();
    QVERIFY(w);
    QVERIFY(focus(*w));
    TProjectTabs* tabs = w->TabsProject;
    tabs->setCurrentIndex(1);
    const QPoint local = overATab ? tabs->tabRect(1).center() : QPoint(tabs->width() - 10, tabs->height() / 2);
    QVERIFY(overATab || tabs->tabAt(local) < 0);
    const QPoint at = tabs->mapToGlobal(local);
    QVERIFY(xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}));
    int wheels = 0;
    struct Counter : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override
        {
            *n += e->type() == QEvent::Wheel ? 1 : 0;
            return false;
        }
    } counter;
    counter.n = &wheels;
    tabs->installEventFilter(&counter);
    QVERIFY(xdotool({"click", "--repeat", "3", button}));
    QVERIFY(waitUntil([&] { return wheels >= 3; }, 5000));
    tabs->removeEventFilter(&counter);
    QTest::qWait(100);
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(w->Set(1).DataObject->isVisible());
}

int main(int argc, char** argv)
{
    // The bus comes before the application, so nothing in Qt reaches the user's own first.
    testsupport::PrivateBus bus;
    if (!testsupport::StartPrivateSessionBus(bus)) {
        std::fprintf(stderr, "could not start a private dbus-daemon\n");
        return 1;
    }
    g_bus = &bus;
    QApplication app(argc, argv);
    TestMainWindowChromeDisplay test;
    const int result = QTest::qExec(&test, argc, argv);
    g_bus = nullptr;
    return result;
}

#include "tst_main_window_chrome_display.moc"
