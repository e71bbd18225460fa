// The main window's menus, links, mouse restriction, hot key and live-view panel details on
// the offscreen platform with three fake screens. No session bus is reachable here, so the
// file manager's requests, like the links, end in the desktop's opener, a stand-in here.
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "core/product.h"
#include "platform/folder_check.h"
#include "platform/screen_capture.h"
#include "liveview/monitor_screen.h"
#include "liveview/monitor_views.h"
#include "support/desktop_opener.h"
#include "support/main_window_start.h"
#include "support/testsupport.h"
#include "ui/about.h"
#include "ui/image_viewer.h"
#include "ui/main_window.h"
#include "ui/project_tabs.h"
#include "ui/monitor_project.h"
#include "ui/video_viewer.h"
#include "widgets/data_module.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QWheelEvent>

#include <condition_variable>
#include <memory>
#include <mutex>

using testsupport::waitUntil;

namespace {

// A screen grabber that never reads the screen: each grab fills the target with blue at the
// requested size, or 16 x 9 when no size is given.
class BlueGrabber final : public TScreenGrabber {
public:
    using TScreenGrabber::Grab;
    bool Grab(const QRect&, const QSize& size, QImage& target) override
    {
        target = QImage(size.isEmpty() ? QSize(16, 9) : size, QImage::Format_RGB32);
        target.fill(Qt::blue);
        return true;
    }
};

// Builds one file entry of a project's "Files" list, with the name escaped for a JSON string.
QString fileEntry(const QString& name)
{
    QString escaped = name;
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash just added, turning a"b into a\\"b instead of a\"b.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QStringLiteral(R"({"FileType": 0, "FileName": "%1", "PauseTime": 15, "Checked": true})").arg(escaped);
}

// The tiles of one panel.
std::vector<TfMonitorScreen*> tilesOf(const TfMain& w, bool vertical)
{
    // A panel with no list gives an empty set of tiles.
    const TMyMonitorsScreen* list = w.LiveViewList(vertical);
    return list ? list->Tiles() : std::vector<TfMonitorScreen*>();
}

// The full path each folder item carries, in the order of the menu.
QStringList folderItems(const TfMain& w)
{
    QStringList folders;
    for (const QAction* a : w.pmmExplorerWithDirs->actions())
        folders << a->data().toString();
    return folders;
}

}  // namespace

// Tests the main window's menus, links, mouse restriction, hot key and panels on three fake
// screens; each case starts a window through start, and the folders it points at are created once
// in initTestCase.
class TestMainWindowChrome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once: checks the three screens and creates the folders the cases use.
    void initTestCase();
    void init();
    void cleanup();
    void fileMenuListsTheProjectsFolders();
    void folderItemsOpenTheirFolder();
    void hangingFolderNeverHoldsUpTheWindow();
    void noFilesNoFolders();
    void helpMenuAndLinksOpenTheMakersAddresses();
    void linksTurnBoldAndUnderlinedUnderTheMouse();
    void dormantItemsStayHidden_data();
    void dormantItemsStayHidden();
    void aboutAndExit();
    void mouseRestrictionPutsThePointerBack();
    void hotKeyCentresThePointer();
    void panelsTakeTheirSavedSize_data();
    void panelsTakeTheirSavedSize();
    void tileListsSettleAtEverySize_data();
    void tileListsSettleAtEverySize();
    void infoTextsStandWhole_data();
    void infoTextsStandWhole();
    void headerFontsAtTwoHundredPixels_data();
    void headerFontsAtTwoHundredPixels();
    void placeMenuMarks_data();
    void placeMenuMarks();
    void closeButtonsNameTheToggleKey();
    void menuKeysAreWrittenInTheirEnglishForm_data();
    void menuKeysAreWrittenInTheirEnglishForm();
    void placeChangeNudgesThePanel();
    void hiddenPanelsTilesDoNotCapture();
    void placeKeysOncePerPressAndPassedOn();
    void headersCountTheMonitors();
    void languageReachesEveryWindow();
    void wheelOverTheTabStripKeepsTheTab_data();
    void wheelOverTheTabStripKeepsTheTab();
    void panelKeepsItsSizeAcrossPlaceChanges_data();
    void panelKeepsItsSizeAcrossPlaceChanges();
    void startHighlightsTheFirstTabsTile();
    void previewsTakeTheMainWindowsSize();

private:
    // Writes the settings with these project files and starts the window.
    std::unique_ptr<TfMain> start(const QMap<QString, QStringList>& files = {}, const QString& mainWindow = {});
    // Opens the File menu and waits until every folder has answered.
    bool openFileMenu(TfMain& w);
    // Full path of `name` inside the temporary folder.
    QString folder(const QString& name) const { return m_dir.filePath(name); }

    // Shared by every case; the folders in it outlive a single case, so a case that removes one
    // creates it again.
    QTemporaryDir m_dir;
    TWorkSpacePaths m_paths;  // the work space of the window under test
    TLanguage m_language;     // the language table the window loads
    // One data module serves every window the cases start.
    std::unique_ptr<TDM> m_dm;
    // Catches every address the window opens, so cases can check what was asked for.
    testsupport::FakeDesktopOpener m_opener;
};

void TestMainWindowChrome::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Several cases use the primary screen's geometry and expect one tile per screen.
    QCOMPARE(ScreenCount(), 3);
    m_dm = std::make_unique<TDM>();
    QVERIFY(m_opener.isValid());
    // "a" and "A" are two folders here; the ampersand and the quotes check escaping in menus and
    // in the settings file.
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"),
                                QStringLiteral("Tom & Jerry"), QString::fromUtf8("Папка \"Зал\" 1")})
        QVERIFY(QDir().mkpath(folder(name)));
}

void TestMainWindowChrome::init()
{
    // Addresses opened in an earlier case must not count in this one.
    m_opener.clear();
    // Each case writes its own settings through start into this file.
    m_paths.Program_WorkSpaceSettingsFN = m_dir.filePath(QStringLiteral("Settings/settings.json"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("Settings")));
}

void TestMainWindowChrome::cleanup()
{
    // Returns the pointer to the first screen, so a case that left it elsewhere does not change
    // the next.
    QCursor::setPos(100, 100);
}

std::unique_ptr<TfMain> TestMainWindowChrome::start(const QMap<QString, QStringList>& files, const QString& mainWindow)
{
    // Each key of `files` becomes one project; QMap visits the keys in sorted order.
    QString projects;
    for (auto it = files.begin(); it != files.end(); ++it) {
        QStringList entries;
        for (const QString& f : it.value())
            entries << fileEntry(f);
        // Example: {"DP-2": ["/t/a/w.png"]} appends , "Project_DP-2": {"Files": [{"FileType": 0,
        // "FileName": "/t/a/w.png", ...}]}.
        projects += QStringLiteral(R"(, "Project_%1": {"Files": [%2]})").arg(it.key(), entries.join(QLatin1Char(',')));
    }
    // Without other main-window fields the panel is placed at 2, the right.
    const QString window = mainWindow.isEmpty() ? QStringLiteral(R"("ShowMonitorsPlace": 2)") : mainWindow;
    // A failed write returns null, so the caller's QVERIFY(w) fails.
    if (!testsupport::WriteSettingsFile(m_paths, 
            QStringLiteral(R"({"MainWindow": {"Left": 100, "Top": 80, "Width": 1100, "Height": 700, %1}%2})")
                .arg(window, projects)
                .toUtf8()))
        return nullptr;
    // Every tile gets a BlueGrabber, so no case reads the real screen.
    return testsupport::StartMainWindow(m_paths, m_dm.get(), m_language, [] { return std::make_unique<BlueGrabber>(); });
}

bool TestMainWindowChrome::openFileMenu(TfMain& w)
{
    // The spy is set up before the popup, so a round finished at once is not missed.
    QSignalSpy finished(w.FolderCheck(), &TFolderCheck::roundFinished);
    w.mmFile->popup(w.mapToGlobal(QPoint(5, 5)));
    // Opening the menu starts a check of the folders; false means no round ended within 10 s.
    const bool answered = finished.wait(10000);
    // The menu is closed again; its items stay for the checks.
    w.mmFile->hide();
    return answered;
}

void TestMainWindowChrome::fileMenuListsTheProjectsFolders()
{
    // A folder name with quotes and non-Latin letters.
    const QString cyrillic = folder(QString::fromUtf8("Папка \"Зал\" 1"));
    auto w = start({{"HDMI-1",
                     {cyrillic + QString::fromUtf8("/кадр 1.jpg"), folder("a/x.png"), folder("A/y.png"),
                      folder("Tom & Jerry/z.png"), folder("missing/q.png")}},
                    {"DP-2", {folder("a/w.png"), folder("b/v.mp4"), cyrillic + QStringLiteral("/2.png")}}});
    QVERIFY(w);
    // Each folder once; a and A are two folders; alphabetical without regard to case.
    const QStringList all = {folder("A"), folder("a"), folder("b"), folder("missing"), folder("Tom & Jerry"), cyrillic};
    QCOMPARE(w->ProjectFolders(), all);

    QVERIFY(openFileMenu(*w));
    QStringList existing = all;
    // The menu shows only folders that exist on the disk.
    existing.removeAll(folder("missing"));
    QCOMPARE(folderItems(*w), existing);
    const QList<QAction*> items = w->pmmExplorerWithDirs->actions();
    const QFont normal = w->pmmExplorerWithDirs->font();
    for (const QAction* a : items) {
        // The tool tip is the full path and the font is smaller than the menu's.
        QCOMPARE(a->toolTip(), a->data().toString());
        QVERIFY(a->font().pointSizeF() < normal.pointSizeF());
    }
    // An ampersand is shown, not taken for a mnemonic.
    QCOMPARE(items[3]->text(), folder("Tom && Jerry"));
    // Quotes and non-Latin letters are shown as they are.
    QCOMPARE(items[4]->text(), cyrillic);

    // Every opening builds the list anew from the projects and the disk.
    QVERIFY(QDir(folder("b")).removeRecursively());
    QVERIFY(openFileMenu(*w));
    existing.removeAll(folder("b"));
    QCOMPARE(folderItems(*w), existing);
    // Created again, as other cases need it.
    QVERIFY(QDir().mkpath(folder("b")));
}

void TestMainWindowChrome::folderItemsOpenTheirFolder()
{
    const QString cyrillic = folder(QString::fromUtf8("Папка \"Зал\" 1"));
    auto w = start({{"DP-2", {cyrillic + QStringLiteral("/1.png")}}});
    QVERIFY(w);
    QVERIFY(openFileMenu(*w));
    // One project file, so one folder item.
    QCOMPARE(w->pmmExplorerWithDirs->actions().size(), 1);
    w->pmmExplorerWithDirs->actions().first()->trigger();
    // The opener is reached through the fallback when no session bus is there, which may take
    // long, hence 30 s.
    QVERIFY(waitUntil([&] { return !m_opener.urls().isEmpty(); }, 30000));
    QCOMPARE(m_opener.urls(), QList<QUrl>{QUrl::fromLocalFile(cyrillic)});

    m_opener.clear();
    // The plain file-manager item opens the home folder.
    w->pmmExplorer->trigger();
    QVERIFY(waitUntil([&] { return !m_opener.urls().isEmpty(); }, 30000));
    QCOMPARE(m_opener.urls(), QList<QUrl>{QUrl::fromLocalFile(QDir::homePath())});
}

void TestMainWindowChrome::hangingFolderNeverHoldsUpTheWindow()
{
    auto w = start({{"HDMI-1", {folder("a/1.png"), folder("b/2.png"), folder("A/3.png")}}});
    QVERIFY(w);
    // The folder b lies on a mount whose server has gone: looking at it never returns.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
    };
    // Shared with the probe, so the gate lives as long as a probe thread still waits on it.
    auto gate = std::make_shared<Gate>();
    const QString dead = folder("b");
    // The probe for b blocks until the gate opens; the others ask the disk.
    w->FolderCheck()->SetProbe([gate, dead](const QString& f) {
        if (f == dead) {
            std::unique_lock lock(gate->m);
            gate->cv.wait(lock, [&] { return gate->open; });
        }
        return QFileInfo(f).isDir();
    });
    QSignalSpy finished(w->FolderCheck(), &TFolderCheck::roundFinished);
    QElapsedTimer t;
    t.start();
    w->mmFile->popup(w->mapToGlobal(QPoint(5, 5)));
    // The popup must return at once, not wait for the folders.
    QVERIFY2(t.elapsed() < 1000, "opening the menu waited for the folders");
    // The window keeps serving events while the look hangs, and the others are listed.
    QVERIFY(waitUntil([&] { return folderItems(*w) == QStringList{folder("A"), folder("a")}; }, 5000));
    // The round is expected to end without b's answer.
    QVERIFY(finished.wait(10000));
    QCOMPARE(folderItems(*w), (QStringList{folder("A"), folder("a")}));
    w->mmFile->hide();
    {
        // The flag is set under the lock, so the waiting probe cannot miss the change.
        const std::lock_guard lock(gate->m);
        gate->open = true;
    }
    gate->cv.notify_all();
    // No probe is still running once b's has returned.
    QVERIFY(waitUntil([&] { return w->FolderCheck()->LooksOut() == 0; }, 5000));
    // Clears the blocking probe before the next round.
    w->FolderCheck()->SetProbe({});
    QVERIFY(openFileMenu(*w));
    // With the gate open b answers and is listed again.
    QCOMPARE(folderItems(*w), (QStringList{folder("A"), folder("a"), folder("b")}));
}

void TestMainWindowChrome::noFilesNoFolders()
{
    // No project files at all.
    auto w = start();
    QVERIFY(w);
    QVERIFY(w->ProjectFolders().isEmpty());
    QVERIFY(openFileMenu(*w));
    QVERIFY(w->pmmExplorerWithDirs->actions().isEmpty());
    // The folders submenu stays shown, only empty.
    QVERIFY(w->pmmExplorerWithDirs->menuAction()->isVisible());
}

void TestMainWindowChrome::helpMenuAndLinksOpenTheMakersAddresses()
{
    auto w = start();
    QVERIFY(w);
    QCOMPARE(w->LabelHomePage->text(), QStringLiteral("www.vantrelo.example"));
    QVERIFY(w->LabelEmail->text().startsWith(QStringLiteral("Если текущего функционала вам недостаточно")));
    QVERIFY(w->LabelEmail->text().endsWith(QStringLiteral("Email для связи: support@vantrelo.example")));
    QCOMPARE(w->LabelHomePage->toolTip(), QStringLiteral("Перейти на сайт"));
    QCOMPARE(w->LabelEmail->toolTip(), QStringLiteral("Отправить E-Mail"));
    QCOMPARE(w->LabelHomePage->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(w->LabelEmail->wordWrap());

    // Each link is opened by the time the next is asked for: the list shows their order.
    const auto opened = [&](int count) {
        return waitUntil([&] { return m_opener.urls().size() >= count; }, 10000);
    };
    w->mmmHomePage->trigger();
    QVERIFY(opened(1));

    // Only the left button opens.
    QTest::mouseClick(w->LabelHomePage, Qt::RightButton);
    QTest::mouseClick(w->LabelHomePage, Qt::LeftButton);
    QVERIFY(opened(2));
    QTest::mouseClick(w->LabelEmail, Qt::LeftButton);
    QVERIFY(opened(3));
    const QList<QUrl> urls = m_opener.urls();
    QCOMPARE(urls.size(), 3);
    // The Help item and the home-page link open different pages.
    QCOMPARE(urls[0], QUrl(QLatin1String(kProductPage)));
    QCOMPARE(urls[1], QUrl(QLatin1String(kHomePageRussian)));
    const QUrl mail = urls[2];
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    QCOMPARE(mail.path(), QStringLiteral("support@vantrelo.example"));
    // The subject is the product name and its build mark.
    QCOMPARE(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QStringLiteral("Vantrelo [2024.11.17]"));
    // What the mail program gets: the blanks encoded, nothing pasted in raw.
    QVERIFY(!mail.toString(QUrl::FullyEncoded).contains(QLatin1Char(' ')));
}

void TestMainWindowChrome::linksTurnBoldAndUnderlinedUnderTheMouse()
{
    auto w = start();
    QVERIFY(w);
    for (QLabel* link : {w->LabelHomePage, w->LabelEmail}) {
        QFont f = link->font();
        // Italic is set first, so leaving can be seen to keep it.
        f.setItalic(true);
        link->setFont(f);
        // Sent directly, so the pointer's real position plays no part.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(link, &enter);
        QVERIFY(link->font().bold() && link->font().underline());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QVERIFY(!link->font().bold() && !link->font().underline());
        QVERIFY(link->font().italic());  // other style bits stay
    }
}

void TestMainWindowChrome::dormantItemsStayHidden_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1400 x 900") << 1 << QSize(1400, 900);
    QTest::newRow("1200 x 800") << 2 << QSize(1200, 800);
    QTest::newRow("1280 x 900") << 3 << QSize(1280, 900);
    QTest::newRow("1600 x 900") << 4 << QSize(1600, 900);
    // Tags 5 and 0 match no size, so the window keeps its size.
    QTest::newRow("unknown tag") << 5 << QSize();
    QTest::newRow("no tag") << 0 << QSize();
}

void TestMainWindowChrome::dormantItemsStayHidden()
{
    QFETCH(int, tag);
    QFETCH(QSize, size);
    auto w = start();
    QVERIFY(w);
    // The Settings menu and the sizes menu are hidden, and the language menu has no items.
    QVERIFY(!w->mmSettings->menuAction()->isVisible());
    QVERIFY(w->mmmLanguage->actions().isEmpty());
    QVERIFY(!w->mmmMainFormSize->menuAction()->isVisible());
    const QList<QAction*> presets = {w->pmmWinSize, w->pmmWinSize1200, w->pmmWinSize1280, w->pmmWinSize1600};
    QCOMPARE(w->mmmMainFormSize->actions(), presets);
    QCOMPARE(w->pmmWinSize->text(), QString::fromUtf8("1400 х 900"));  // a Cyrillic х
    QCOMPARE(w->pmmWinSize1600->text(), QStringLiteral("1600 x 900"));
    const QSize before = w->size();
    // Tags 1 to 4 go through their menu items; the others reach the handler directly, since no
    // item carries them.
    if (tag >= 1 && tag <= 4)
        presets[tag - 1]->trigger();
    else
        w->pmmWinSizeClick(tag);
    // An invalid size in the row means the size before the call.
    QCOMPARE(w->size(), size.isValid() ? size : before);
}

void TestMainWindowChrome::aboutAndExit()
{
    auto w = start();
    QVERIFY(w);
    QCOMPARE(w->mmmAbout, w->Act_About);
    w->mmmAbout->trigger();
    // The about window is a child of the main window.
    auto* about = w->findChild<TfAbout*>();
    QVERIFY(about);
    QVERIFY(waitUntil([&] { return about->isVisible(); }, 5000));
    QCOMPARE(about->windowModality(), Qt::ApplicationModal);
    about->close();
    // Closing the about window deletes it.
    QVERIFY(waitUntil([&] { return !w->findChild<TfAbout*>(); }, 5000));

    // Exit asks the close question first.
    w->pmmExit->trigger();
    QVERIFY(w->CloseQuestion());
    w->CloseQuestion()->button(QMessageBox::Cancel)->click();
    QVERIFY(waitUntil([&] { return !w->CloseQuestion(); }, 5000));
    QVERIFY(w->isVisible());
}

void TestMainWindowChrome::mouseRestrictionPutsThePointerBack()
{
    auto w = start();
    QVERIFY(w);
    QVERIFY(!w->chkMouseOnlyPrimary->isChecked());
    QVERIFY(!w->TimerMouseRestriction->isActive());
    // The restriction is checked every 200 ms once turned on.
    QCOMPARE(w->TimerMouseRestriction->interval(), 200);
    QCOMPARE(w->chkMouseOnlyPrimary->text(), QStringLiteral("Ограничить перемещение мыши только главным монитором"));

    // x 2500 lies past the primary screen's width of 1920.
    QCursor::setPos(2500, 300);  // on the second monitor
    w->chkMouseOnlyPrimary->click();
    QVERIFY(w->TimerMouseRestriction->isActive());
    // The restriction rectangle is the primary screen's geometry.
    QCOMPARE(w->MouseRestrictionRect(), QRect(0, 0, 1920, 1080));
    // Clamped to the nearest inside point: x 2500 becomes 1919, the last column, while y 300 is
    // already inside.
    QCOMPARE(QCursor::pos(), QPoint(1919, 300));  // at once, the nearest point inside
    // Something else puts it outside: back within the timer's period.
    QCursor::setPos(3500, 700);
    // Moved out again, the pointer is back at (1919, 700) by the next tick.
    QVERIFY(waitUntil([] { return QCursor::pos() == QPoint(1919, 700); }, 2000));

    // Turning it off stops the timer and empties the rectangle.
    w->chkMouseOnlyPrimary->click();
    QVERIFY(!w->TimerMouseRestriction->isActive());
    QVERIFY(w->MouseRestrictionRect().isEmpty());
    QCursor::setPos(2500, 300);
    // More than two timer periods, so a running restriction would have moved the pointer.
    QTest::qWait(500);
    QCOMPARE(QCursor::pos(), QPoint(2500, 300));
}

void TestMainWindowChrome::hotKeyCentresThePointer()
{
    auto w = start();
    QVERIFY(w);
    QVERIFY(!w->HotKey());  // no X server here: no key, and no message either
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(w->Label_MouseToPrimary->text(), QStringLiteral("[CTRL+ALT+M] - Мышь в центр основного монитора"));
    QCOMPARE(w->Label_MouseToPrimaryH->text(), w->Label_MouseToPrimary->text());
    QCursor::setPos(3300, 50);
    // Called directly, as no key could be registered here.
    w->WMHotKey();
    // The centre of the 1920 x 1080 primary screen: (960, 540).
    QCOMPARE(QCursor::pos(), QPoint(960, 540));
}

void TestMainWindowChrome::panelsTakeTheirSavedSize_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("extent");
    // The designed width of the vertical panel is 300.
    QTest::newRow("designed width") << R"("ShowMonitorsPlace": 2)" << true << 300;
    QTest::newRow("narrow, at the left")
        << R"("ShowMonitorsPlace": 1, "PanelMonitorsLiveViewV": 130)" << true << 130;
    // A saved width below 100 is raised to 100.
    QTest::newRow("too narrow") << R"("ShowMonitorsPlace": 2, "PanelMonitorsLiveViewV": 80)" << true << 100;
    // Places 3 and 4 use the horizontal panel, whose saved extent is its height.
    QTest::newRow("low, at the bottom")
        << R"("ShowMonitorsPlace": 4, "PanelMonitorsLiveViewH": 120)" << false << 120;
}

void TestMainWindowChrome::tileListsSettleAtEverySize_data()
{
    QTest::addColumn<int>("place");
    // Right uses the vertical panel and bottom the horizontal.
    QTest::newRow("right") << 2;
    QTest::newRow("bottom") << 4;
}

// The tiles' sizes follow the list's breadth, which a scroll bar coming and going would
// change: at no size of the window may the list and its tiles keep resizing each other.
void TestMainWindowChrome::tileListsSettleAtEverySize()
{
    QFETCH(int, place);
    auto w = start();
    QVERIFY(w);
    w->SetMonitorsViewerPlace(place);
    // Places 1 and 2, left and right, use the vertical panel.
    const bool vertical = place <= 2;
    // 301 sizes in 2-pixel steps, each laid out before the next.
    for (int extent = 500; extent <= 1100; extent += 2) {
        w->resize(vertical ? QSize(1100, extent) : QSize(extent, 700));
        QCoreApplication::processEvents();
    }
    const std::vector<TfMonitorScreen*> tiles = tilesOf(*w, vertical);
    // One tile per fake screen, still visible after the sweep.
    QCOMPARE(tiles.size(), size_t(3));
    QVERIFY(tiles.front()->isVisible());
}

void TestMainWindowChrome::infoTextsStandWhole_data()
{
    QTest::addColumn<int>("width");
    // Both widths are at least the panel's minimum of 100, so the splitter gives them exactly.
    QTest::newRow("300") << 300;
    QTest::newRow("200") << 200;
}

// Below the vertical list, the hot-key line and the mouse box wrap and the panel below the
// tiles grows with them: nothing of either text is cut off.
void TestMainWindowChrome::infoTextsStandWhole()
{
    QFETCH(int, width);
    auto w = start();
    QVERIFY(w);
    QSplitter* splitter = w->SplitterMonitorsLiveViewV;
    QList<int> sizes = splitter->sizes();
    const int i = splitter->indexOf(w->PanelMonitorsLiveViewV);
    // The other pane takes what this one gives up, so the total stays: with [800, 300] and width
    // 200 it becomes [900, 200].
    sizes[1 - i] += sizes[i] - width;
    sizes[i] = width;
    splitter->setSizes(sizes);
    QCoreApplication::processEvents();
    QCOMPARE(w->PanelMonitorsLiveViewV->width(), width);
    for (QWidget* text : {static_cast<QWidget*>(w->Label_MouseToPrimary), static_cast<QWidget*>(w->chkMouseOnlyPrimary)}) {
        // heightForWidth at least up to the height means the wrapped text fits whole.
        QVERIFY2(text->heightForWidth(text->width()) <= text->height(), qPrintable(text->objectName()));
        // Each text lies inside the info panel.
        QVERIFY(w->PanelMonitorsInfo->rect().contains(text->geometry()));
    }
    // A line longer than the label is wrapped, not cut.
    const QLabel* key = w->Label_MouseToPrimary;
    // Either the label wraps or its single line fits in its width.
    QVERIFY(key->wordWrap() || QFontMetrics(key->font()).horizontalAdvance(key->text()) <= key->contentsRect().width());
}

void TestMainWindowChrome::panelsTakeTheirSavedSize()
{
    QFETCH(QString, saved);
    QFETCH(bool, vertical);
    QFETCH(int, extent);
    // The row's fields are written into the main-window section.
    auto w = start({}, saved);
    QVERIFY(w);
    // Nothing in a panel (headers, the mouse key's label, the restriction box) keeps it wider.
    if (vertical)
        QCOMPARE(w->PanelMonitorsLiveViewV->width(), extent);
    else
        QCOMPARE(w->PanelMonitorsLiveViewH->height(), extent);
    // The restriction box stands within the info panel's height.
    QVERIFY(w->chkMouseOnlyPrimary->height() <= w->PanelMonitorsInfo->height());
}

void TestMainWindowChrome::headerFontsAtTwoHundredPixels_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("extent");
    QTest::addColumn<bool>("wide");
    // 199 lies below the threshold of 200 and 200 at it, for both panels.
    QTest::newRow("vertical 199") << 2 << 199 << false;
    QTest::newRow("vertical 200") << 2 << 200 << true;
    QTest::newRow("vertical 260") << 1 << 260 << true;
    QTest::newRow("horizontal 199") << 4 << 199 << false;
    QTest::newRow("horizontal 200") << 3 << 200 << true;
}

void TestMainWindowChrome::headerFontsAtTwoHundredPixels()
{
    QFETCH(int, place);
    QFETCH(int, extent);
    QFETCH(bool, wide);
    auto w = start();
    QVERIFY(w);
    w->SetMonitorsViewerPlace(place);
    const bool vertical = place <= 2;
    QSplitter* splitter = vertical ? w->SplitterMonitorsLiveViewV : w->SplitterMonitorsLiveViewH;
    QWidget* panel = vertical ? static_cast<QWidget*>(w->PanelMonitorsLiveViewV) : w->PanelMonitorsLiveViewH;
    const auto setExtent = [&](int e) {
        QList<int> sizes = splitter->sizes();
        const int i = splitter->indexOf(panel);
        // The total of both panes is kept while one is set to `e`.
        const int total = sizes[0] + sizes[1];
        sizes[i] = e;
        sizes[1 - i] = total - e;
        splitter->setSizes(sizes);
        // False when the splitter would not give the panel exactly `e`.
        return (vertical ? panel->width() : panel->height()) == e;
    };
    // From the other side of the threshold, so the font really changes.
    QVERIFY(setExtent(wide ? 150 : 250));
    QVERIFY(setExtent(extent));
    QWidget* header = vertical ? static_cast<QWidget*>(w->PanelMonitorsViewerV) : w->PanelMonitorsViewerH;
    QCOMPARE(header->font().pixelSize(), wide ? 13 : 11);  // 10 and 8 points at 96 dpi
    QCOMPARE(header->font().bold(), wide);
    // The vertical panel's header label uses the header's font.
    if (vertical)
        QCOMPARE(w->Label_PanelMonitorsViewerV->font(), header->font());
    const std::vector<TfMonitorScreen*> tiles = tilesOf(*w, vertical);
    QCOMPARE(tiles.size(), size_t(3));
    // The monitor ids on the tiles are bold only at 200 pixels and above.
    for (const TfMonitorScreen* t : tiles)
        QCOMPARE(t->L_MonHardwareID->font().bold(), wide);
}

void TestMainWindowChrome::placeMenuMarks_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("marked");  // index of the marked place item, -1 for none
    QTest::newRow("left") << 1 << 0;
    QTest::newRow("right") << 2 << 1;
    QTest::newRow("top") << 3 << 2;
    QTest::newRow("bottom") << 4 << 3;
    // Place 9 is none of the four, so no place item is marked.
    QTest::newRow("edited by hand") << 9 << -1;
}

void TestMainWindowChrome::placeMenuMarks()
{
    QFETCH(int, place);
    QFETCH(int, marked);
    auto w = start();
    QVERIFY(w);
    w->SetMonitorsViewerPlace(place);
    const QList<QAction*> items = {w->pmmMonitorsLiveView_L, w->pmmMonitorsLiveView_R, w->pmmMonitorsLiveView_T,
                                   w->pmmMonitorsLiveView_B};
    // The marks are checked after the menu has opened.
    const auto openMenu = [&] {
        w->mmShowMonitorsViewer->popup(w->mapToGlobal(QPoint(5, 5)));
        w->mmShowMonitorsViewer->hide();
    };
    openMenu();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(items[i]->isChecked(), i == marked);
    QVERIFY(w->pmmShowMonitorViewer->isChecked());
    // The show item carries the key Ctrl+Alt+T.
    QCOMPARE(w->pmmShowMonitorViewer->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+T")));

    // Both panels closed by their X button: no panel shown, no mark on the show item.
    w->btnCloseMonitorViewerV->click();
    w->btnCloseMonitorViewerH->click();
    openMenu();
    QVERIFY(!w->pmmShowMonitorViewer->isChecked());
}

void TestMainWindowChrome::menuKeysAreWrittenInTheirEnglishForm_data()
{
    // Rows run for the Russian and the English builtin tables.
    QTest::addColumn<QString>("table");  // the builtin table the interface shows
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keys");
    const struct {
        const char* item;
        const char* russian;
        const char* english;
        const char* keys;
    } items[] = {
        {"pmmMonitorsLiveView_L", "Слева", "Left", "Ctrl+Alt+Left"},
        {"pmmMonitorsLiveView_R", "Справа", "Right", "Ctrl+Alt+Right"},
        {"pmmMonitorsLiveView_T", "Сверху", "Top", "Ctrl+Alt+Up"},
        {"pmmMonitorsLiveView_B", "Снизу", "Bottom", "Ctrl+Alt+Down"},
        {"pmmShowMonitorViewer", "Отображать Просмотр мониторов", "Show monitors view", "Ctrl+Alt+T"},
    };
    for (const auto& i : items) {
        // Each item yields one row per table, with the same keys in both.
        QTest::addRow("Russian, %s", i.item) << "LangRussian" << i.item << QString::fromUtf8(i.russian) << i.keys;
        QTest::addRow("English, %s", i.item) << "LangEnglish" << i.item << QString::fromUtf8(i.english) << i.keys;
    }
}

void TestMainWindowChrome::menuKeysAreWrittenInTheirEnglishForm()
{
    QFETCH(QString, table);
    QFETCH(QString, item);
    QFETCH(QString, text);
    QFETCH(QString, keys);
    auto w = start();
    QVERIFY(w);
    if (table != QLatin1String("LangRussian")) {
        // Another builtin table is loaded and applied to the running window.
        QVERIFY(m_language.LoadText(BuiltinLanguageText(table)));
        w->ApplyLanguage();
    }
    // Qt's own key names follow the interface's language: the shortcut alone would show
    // "Ctrl+Alt+Влево" in the Russian interface.
    if (table == QLatin1String("LangRussian"))
        QCOMPARE(QKeySequence(QStringLiteral("Ctrl+Alt+Left")).toString(QKeySequence::NativeText),
                 QString::fromUtf8("Ctrl+Alt+Влево"));
    auto* action = w->findChild<QAction*>(item);
    QVERIFY(action);
    // A menu writes what follows the tab as the item's keys, as it stands.
    QCOMPARE(action->text(), text + QLatin1Char('\t') + keys);
    // And no item anywhere in the menus leaves its keys for the menu to name.
    for (const QMenu* menu : w->ToolbarMainMenu->findChildren<QMenu*>())
        for (const QAction* a : menu->actions())
            if (!a->shortcut().isEmpty())
                QCOMPARE(a->text().section(QLatin1Char('\t'), 1), a->shortcut().toString(QKeySequence::PortableText));
}

void TestMainWindowChrome::closeButtonsNameTheToggleKey()
{
    auto w = start();
    QVERIFY(w);
    for (const QToolButton* b : {w->btnCloseMonitorViewerV, w->btnCloseMonitorViewerH}) {
        QCOMPARE(b->text(), QStringLiteral("X"));
        // The tool tip names the key that toggles the panel.
        QCOMPARE(b->toolTip(), QStringLiteral("Hide [Ctrl+Alt+T]"));
    }
}

void TestMainWindowChrome::placeChangeNudgesThePanel()
{
    auto w = start();
    QVERIFY(w);
    QList<int> heights;
    // Records the panel's height at every resize it gets.
    struct Recorder : QObject {
        QList<int>* heights;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Resize)
                *heights << static_cast<QWidget*>(o)->height();
            return false;
        }
    } recorder;
    recorder.heights = &heights;
    w->PanelMonitorsLiveViewH->installEventFilter(&recorder);
    // Moving to the bottom starts a timer that lays the panel out again.
    w->SetMonitorsViewerPlace(4);
    QVERIFY(w->TimerCreateMonitorViewer->isActive());
    QCOMPARE(w->TimerCreateMonitorViewer->interval(), 100);
    QVERIFY(waitUntil([&] { return !w->TimerCreateMonitorViewer->isActive(); }, 2000));
    const int h = w->PanelMonitorsLiveViewH->height();
    QVERIFY2(heights.size() >= 2, qPrintable(QString::number(heights.size())));
    // The last two heights show the nudge: grown by one pixel, then back, for example 201 and then
    // 200.
    QCOMPARE(heights.mid(heights.size() - 2), (QList<int>{h + 1, h}));
    w->PanelMonitorsLiveViewH->removeEventFilter(&recorder);
}

void TestMainWindowChrome::hiddenPanelsTilesDoNotCapture()
{
    auto w = start();
    QVERIFY(w);
    // Counts the panel's tiles whose capture is not stopped.
    const auto capturing = [&](bool vertical) {
        int n = 0;
        for (const TfMonitorScreen* t : tilesOf(*w, vertical))
            n += t->IsStopSet() ? 0 : 1;
        return n;
    };
    // At the right, the vertical panel's three tiles capture and the hidden horizontal ones do
    // not.
    QCOMPARE(capturing(true), 3);
    QCOMPARE(capturing(false), 0);
    // The keys reach the control with the focus; the window sees them on the way.
    const auto press = [&](Qt::Key key) {
        // Sent to the focused control, so the key takes its usual way through the window.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, key, Qt::ControlModifier | Qt::AltModifier);
    };
    press(Qt::Key_Up);
    // Ctrl+Alt+Up moves the panel to the top; the bar below stays hidden there.
    QCOMPARE(w->MonitorsViewerPlace(), 3);
    QCOMPARE(capturing(true), 0);
    QCOMPARE(capturing(false), 3);
    QVERIFY(!w->PanelBottomH->isVisible());
    // Ctrl+Alt+T hides the shown panel, and its tiles stop capturing.
    press(Qt::Key_T);
    QVERIFY(!w->PanelMonitorsLiveViewH->isVisible());
    QCOMPARE(capturing(false), 0);
    w->btnCloseMonitorViewerH->click();  // already hidden: stays so
    press(Qt::Key_T);
    // The hidden panel comes back, and only its tiles capture again.
    QVERIFY(w->PanelMonitorsLiveViewH->isVisible());
    QCOMPARE(capturing(false), 3);
    QCOMPARE(capturing(true), 0);
}

void TestMainWindowChrome::placeKeysOncePerPressAndPassedOn()
{
    auto w = start();
    QVERIFY(w);
    // The focused control counts what reaches it after the window has seen the key.
    struct Counter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++presses;
            return false;
        }
    } counter;
    QWidget* focused = w->TabsProject;
    focused->installEventFilter(&counter);
    const auto send = [&](Qt::Key key, Qt::KeyboardModifiers mods, bool repeat) {
        // The last argument marks the press as a repeat of a held key.
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(), repeat);
        QApplication::sendEvent(focused, &press);
    };
    w->TabsProject->setFocus();
    QVERIFY(waitUntil([&] { return QApplication::focusWidget() == focused; }, 2000));
    QCOMPARE(w->MonitorsViewerPlace(), 2);

    // A repeated press does not move the panel.
    send(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier, true);  // auto-repeat of a held key
    QCOMPARE(w->MonitorsViewerPlace(), 2);
    send(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, false);  // other keys do not matter
    QCOMPARE(w->MonitorsViewerPlace(), 1);
    // Without Alt the key does nothing.
    send(Qt::Key_Down, Qt::ControlModifier, false);  // Alt missing
    QCOMPARE(w->MonitorsViewerPlace(), 1);
    send(Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier, false);
    // Ctrl+Alt+Down moves the panel to the bottom and shows the bar below it.
    QCOMPARE(w->MonitorsViewerPlace(), 4);
    QVERIFY(w->PanelBottomH->isVisible());
    // All four presses reached the control: the window does not swallow them.
    QCOMPARE(counter.presses, 4);  // every key reached the control as well
    focused->removeEventFilter(&counter);
}

void TestMainWindowChrome::headersCountTheMonitors()
{
    auto w = start();
    QVERIFY(w);
    // The count is the number of screens, three.
    QCOMPARE(w->Label_PanelMonitorsViewerV->text(), QStringLiteral("Просмотр мониторов ( 3 )"));
    QCOMPARE(w->PanelMonitorsViewerH->text(), QStringLiteral("Просмотр мониторов ( 3 )"));
    QCOMPARE(w->mmHelp->title(), QStringLiteral("Справка"));
    QCOMPARE(w->mmmHomePage->text(), QStringLiteral("Web-сайт программы"));
    // The submenu title comes from the loaded table.
    QCOMPARE(w->pmmExplorerWithDirs->title(), m_language.Text(LangText::OpenFileManagerInFolder));
}

void TestMainWindowChrome::languageReachesEveryWindow()
{
    auto w = start();
    QVERIFY(w);
    QVERIFY(w->fImageViewer() && w->fVideoViewer());
    // A table with only some item numbers, to show which texts come from the table.
    QVERIFY(m_language.LoadText(QStringLiteral(R"({"LanguageName": "Test", "Items": {
        "1": "File", "2": "Quit", "3": "Files", "4": "Files in", "5": "Monitors", "11": "Show monitors",
        "12": "Main", "13": "Live", "15": "Help", "16": "Web site", "17": "About",
        "28": "Copy", "29": "Folder", "30": "Close", "31": "Picture", "32": "Video"}})")));
    w->ApplyLanguage();
    QCOMPARE(w->mmFile->title(), QStringLiteral("File"));
    QCOMPARE(w->pmmExit->text(), QStringLiteral("Quit"));
    QCOMPARE(w->pmmExplorer->text(), QStringLiteral("Files"));
    QCOMPARE(w->mmmAbout->text(), QStringLiteral("About"));
    // An item whose number the table lacks gets an empty text, and only its keys remain.
    QCOMPARE(w->pmmMonitorsLiveView_L->text(), QStringLiteral("\tCtrl+Alt+Left"));  // a number the table lacks: no text
    QCOMPARE(w->Label_PanelMonitorsViewerV->text(), QStringLiteral("Monitors ( 3 )"));
    QCOMPARE(w->PanelMonitorsViewerH->text(), QStringLiteral("Monitors ( 3 )"));
    // The live checkbox of every tile in both panels uses the table's text.
    for (bool vertical : {true, false})
        for (const TfMonitorScreen* t : tilesOf(*w, vertical))
            QCOMPARE(t->chkLiveView->toolTip(), QStringLiteral("Live"));
    // The first tab's text ends with the table's word after a blank.
    QVERIFY(w->TabsProject->tabText(0).endsWith(QStringLiteral(" Main")));
    QCOMPARE(w->fImageViewer()->btnCopy->text(), QStringLiteral("Copy"));
    // The texts reach the image and video viewers too.
    QCOMPARE(w->fImageViewer()->windowTitle(), QStringLiteral("Picture"));
    QCOMPARE(w->fVideoViewer()->btnClose->text(), QStringLiteral("Close"));
    QCOMPARE(w->fVideoViewer()->windowTitle(), QStringLiteral("Video"));
}

void TestMainWindowChrome::wheelOverTheTabStripKeepsTheTab_data()
{
    QTest::addColumn<int>("stripWidth");  // 0: as the window lays it out
    QTest::addColumn<bool>("overATab");
    QTest::addColumn<int>("delta");       // angle delta of one wheel event
    QTest::newRow("over a tab, down") << 0 << true << -120;
    QTest::newRow("over a tab, up") << 0 << true << 120;
    // Rows for the empty part put the pointer past the last tab.
    QTest::newRow("over the empty part, down") << 0 << false << -120;
    QTest::newRow("over the empty part, up") << 0 << false << 120;
    QTest::newRow("narrow strip, down") << 200 << true << -120;
    // -40 is a third of a usual notch, so six events make two notches.
    QTest::newRow("narrow strip, fine steps") << 200 << true << -40;
}

void TestMainWindowChrome::wheelOverTheTabStripKeepsTheTab()
{
    QFETCH(int, stripWidth);
    QFETCH(bool, overATab);
    QFETCH(int, delta);
    auto w = start();
    QVERIFY(w);
    TProjectTabs* tabs = w->TabsProject;
    QCOMPARE(tabs->count(), 3);
    if (stripWidth > 0) {
        // A strip so narrow that it needs its scroll buttons.
        tabs->setMaximumWidth(stripWidth);
        QVERIFY(waitUntil([&] { return tabs->width() == stripWidth; }, 2000));
        // The last tab ends beyond the strip's width.
        QVERIFY(tabs->tabRect(2).right() > tabs->width());
    }
    for (int start : {0, 1}) {
        tabs->setCurrentIndex(start);
        // The last tab's left edge before the wheel, to see whether the strip scrolled.
        const int leftBefore = tabs->tabRect(2).left();
        const QPoint at = overATab ? tabs->tabRect(start).center()
                                   : QPoint(tabs->width() - 5, tabs->height() / 2);
        // A point over the empty part must lie on no tab.
        QVERIFY(overATab || tabs->tabAt(at) < 0);
        // Six events of `delta` each, sent straight to the strip.
        for (int i = 0; i < 6; ++i) {
            QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(tabs, &wheel);
        }
        // The wheel never changes the chosen tab.
        QCOMPARE(tabs->currentIndex(), start);
        // From index 0 the strip has not scrolled yet, so a downward wheel must move the last tab
        // left.
        if (stripWidth > 0 && start == 0)  // down: the strip scrolls towards its last tab
            QVERIFY2(tabs->tabRect(2).left() < leftBefore,
                     qPrintable(QStringLiteral("%1 -> %2").arg(leftBefore).arg(tabs->tabRect(2).left())));
    }
}

void TestMainWindowChrome::panelKeepsItsSizeAcrossPlaceChanges_data()
{
    QTest::addColumn<int>("from");
    // Example: {0, 1} closes the panel with its X button and then moves it to the left.
    QTest::addColumn<QList<int>>("through");  // the places chosen one after the other; 0: X button
    QTest::addColumn<int>("dragged");         // the panel's extent given by the splitter
    QTest::addColumn<int>("expected");        // its extent at the last place
    QTest::newRow("right to left") << 2 << QList<int>{1} << 240 << 240;
    QTest::newRow("left to right") << 1 << QList<int>{2} << 170 << 170;
    QTest::newRow("right to top and back") << 2 << QList<int>{3, 2} << 260 << 260;
    QTest::newRow("bottom to top") << 4 << QList<int>{3} << 150 << 150;
    QTest::newRow("bottom to left and back") << 4 << QList<int>{1, 4} << 170 << 170;
    // A panel dragged to 60 is widened to 100 at its new place.
    QTest::newRow("dragged narrow: widened to the minimum") << 2 << QList<int>{1} << 60 << 100;
    QTest::newRow("closed by its button, then left") << 2 << QList<int>{0, 1} << 230 << 230;
    QTest::newRow("bottom closed, then top") << 4 << QList<int>{0, 3} << 140 << 140;
}

void TestMainWindowChrome::panelKeepsItsSizeAcrossPlaceChanges()
{
    QFETCH(int, from);
    QFETCH(QList<int>, through);
    QFETCH(int, dragged);
    QFETCH(int, expected);
    auto w = start({}, QStringLiteral(R"("ShowMonitorsPlace": %1)").arg(from));
    QVERIFY(w);
    const bool vertical = from <= 2;
    QSplitter* splitter = vertical ? w->SplitterMonitorsLiveViewV : w->SplitterMonitorsLiveViewH;
    QWidget* panel = vertical ? static_cast<QWidget*>(w->PanelMonitorsLiveViewV) : w->PanelMonitorsLiveViewH;
    const auto extent = [&] { return vertical ? panel->width() : panel->height(); };
    QList<int> sizes = splitter->sizes();
    const int i = splitter->indexOf(panel);
    // The other pane takes the rest, so the total stays as laid out.
    const int total = sizes[0] + sizes[1];
    sizes[i] = dragged;
    sizes[1 - i] = total - dragged;
    splitter->setSizes(sizes);
    // The splitter is expected to allow less than 100, so only "below 100" is checked then.
    if (dragged >= 100)
        QCOMPARE(extent(), dragged);
    else
        QVERIFY2(extent() < 100, qPrintable(QString::number(extent())));
    for (int place : through) {
        if (place == 0)
            (vertical ? w->btnCloseMonitorViewerV : w->btnCloseMonitorViewerH)->click();
        else
            w->SetMonitorsViewerPlace(place);
    }
    // After the relayout nudge as well.
    QVERIFY(waitUntil([&] { return !w->TimerCreateMonitorViewer->isActive(); }, 2000));
    QTest::qWait(50);
    // Places 1 and 2 measure the vertical panel's width, 3 and 4 the horizontal one's height.
    QWidget* last = through.last() <= 2 ? static_cast<QWidget*>(w->PanelMonitorsLiveViewV) : w->PanelMonitorsLiveViewH;
    QCOMPARE(through.last() <= 2 ? last->width() : last->height(), expected);
    // What is saved is the same size.
    const ISettingsMainWindow::State st = w->SettingsState();
    // The state that will be saved holds the same extent.
    QCOMPARE(through.last() <= 2 ? st.panelLiveViewV : st.panelLiveViewH, expected);
}

void TestMainWindowChrome::startHighlightsTheFirstTabsTile()
{
    auto w = start();
    QVERIFY(w);
    // Three monitors: the first tab was chosen at the start, and its monitor's tile is lit.
    QCOMPARE(w->TabsProject->currentIndex(), 0);
    // The first tab's monitor name, matched against the tiles' names below.
    const QString first = w->Set(0).DataString;
    const std::vector<TfMonitorScreen*> tiles = tilesOf(*w, true);
    QCOMPARE(tiles.size(), size_t(3));
    for (const TfMonitorScreen* t : tiles) {
        // Only the tile of that monitor is lit.
        const bool lit = t->L_MonName->text() == first;
        QCOMPARE(t->PanelTop->autoFillBackground(), lit);
        // A lit tile fills its top panel with this fixed colour; the others do not fill it.
        QCOMPARE(t->PanelTop->palette().color(QPalette::Window) == QColor(175, 238, 238), lit);
    }
}

void TestMainWindowChrome::previewsTakeTheMainWindowsSize()
{
    auto w = start();
    QVERIFY(w);
    // The size from the settings written by start.
    QCOMPARE(w->size(), QSize(1100, 700));
    // Both viewers are 20 pixels smaller in each direction: 1080 x 680.
    QCOMPARE(w->fImageViewer()->size(), QSize(1080, 680));
    QCOMPARE(w->fVideoViewer()->size(), QSize(1080, 680));
}

int main(int argc, char** argv)
{
    // No session bus: the file manager's requests take the fallback, which the test catches,
    // and nothing reaches a file manager of the machine.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrelo-test-bus");
    QApplication app(argc, argv);
    TestMainWindowChrome test;
    // Runs every case with the command-line arguments passed on to the test runner.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window_chrome.moc"
