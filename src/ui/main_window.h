// The main window: one tab and one window set (project editor, image show, video show,
// black screen) per monitor, the live-view panels, the menus, and the close that asks and
// saves.
#pragma once

#include "core/lang.h"
#include "core/settings.h"
#include "core/task_loop.h"
#include "core/workspace.h"
#include "liveview/live_view_host.h"
#include "liveview/monitor_screen.h"
#include "ui/project_tabs.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QMouseEvent;

class QScrollArea;
class QSplitter;
class QTimer;
class QToolButton;
class TfImageShow;
class TfVideoShow;
class TfBlackScreen;
class TfMonitorProject;
class TfImageViewer;
class TfVideoViewer;
class TFolderCheck;
class TGlobalHotKey;
class TPointerBarriers;
class TMyMonitorsScreen;
class TDM;
class TLanguage;

class TfMain : public QMainWindow, public ISettingsMainWindow, public ILiveViewHost {
    Q_OBJECT
public:
    // `paths`: the work space the settings file and the about window's report live in.
    // The windows take their icons from `dm` (none when null); the live-view tiles capture
    // with `grabbers` (the X11 grabber when empty). `language`: the interface's language
    // table, loaded and read by the window and handed to every window it makes; it must
    // outlive the window. Sizes given at 96 pixels per inch and fonts follow `dpi`, in this
    // window and in every window it makes.
    TfMain(TWorkSpacePaths paths, TDM* dm, TLanguage& language, TfMonitorScreen::GrabberFactory grabbers = {},
           QWidget* parent = nullptr, int dpi = ProgramDpi());
    ~TfMain() override;

    // False until the first showing has built every window set.
    bool FReady = false;

    // The window sets in tab order.
    int SetCount() const { return TabsProject->count(); }
    TProjectTabData Set(int index) const { return TabsProject->Data(index); }
    // The set of the monitor with this device name; empty data when there is none.
    TProjectTabData SetOf(const QString& deviceName) const;
    // The project editors in tab order.
    std::vector<TfMonitorProject*> Editors() const;

    // Asks the close question (texts 26 and 27, Cancel the default) without blocking; OK
    // saves the settings and closes the window.
    void FormCloseQuery();
    QMessageBox* CloseQuestion() const { return m_closeQuestion; }
    // Saves the settings; when that fails, says why and asks whether to close without
    // saving. True when the window may close.
    bool SaveSettingsOrAskToClose();
    // Ends the program through the close path without the question, as a logout or a
    // termination signal asks: the settings are saved (once the projects are loaded; a
    // failure goes to stderr, there is nobody to ask), then the event loop ends and the
    // players are closed as the window goes.
    void CloseWithoutQuestion();

    // Changes reach the disk on their own: every change of a project or of the window
    // (re)starts TimerAutoSave, which saves kAutoSaveDelayMs after the last change, or at
    // the latest kAutoSaveMaxDelayMs after the first unsaved one. Nothing is saved before
    // the projects are loaded. The timer's save takes what to write on the main thread and
    // writes it on a pool thread, one save at a time: the main thread never waits for the
    // disk. A change made while it writes stays waiting for the next save.
    static constexpr int kAutoSaveDelayMs = 2000;
    static constexpr int kAutoSaveMaxDelayMs = 10000;
    void ScheduleSave();
    // A change is not on disk yet (waiting for TimerAutoSave, or being written).
    bool SavePending() const { return m_savePending; }
    // Saves a waiting change at once and waits for it (after a save that is being written);
    // true when nothing is left unsaved. A failed save is told once (a notice that does not
    // wait) and tried again with the next change.
    bool SavePendingChanges();
    // TimerAutoSave's save: takes what to write and starts the write on the pool; returns
    // at once. While a write is in progress it only restarts the timer.
    void StartAutoSave();
    QTimer* TimerAutoSave;
    // Every save asks `check` right before it replaces the settings file whether this copy
    // still holds the settings lock. Set once, before the projects are loaded.
    void SetSettingsLock(TSettings::LockCheck check);
    // Another copy (on the computer `holder`; empty where no lock names one) took the settings
    // over: the operator is told once, and this copy goes on read-only. Its shows keep running
    // for the audience; nothing is written from now on, and the close asks nothing about
    // saving. Also when a save finds the lock or the file another copy's first; `waitForIt`
    // (the operator's close) waits until the notice is answered.
    void SettingsTakenOver(const QString& holder, bool waitForIt = false);
    bool SettingsLost() const { return m_settingsLost; }

    // Live-view panels.
    void SetMonitorsViewerPlace(int place);
    // Where the live-view panel stands: 1 left, 2 right, 3 top, 4 bottom.
    int MonitorsViewerPlace() const { return m_settings ? m_settings->FShowMonitorsPlace : 2; }
    void ArrangeMonitorsViewer();
    void HighlightActiveMonitorViewer(int tabIndex);
    void ToggleMonitorsViewer();
    // The language table's texts, and Qt's own in the table's language.
    void ApplyLanguage();
    // The language code Qt's own texts are in; empty for Qt's English.
    QString QtTextsLanguage() const { return m_qtTexts.Code(); }

    // ISettingsMainWindow
    State SettingsState() const override;
    void ApplySettingsState(const State& state) override;
    bool SettingsMaximized() const override;
    QString SettingsLanguage() const override;
    void ShowSettingsProblem(const QString& text) override;

    // ILiveViewHost
    bool IsMinimized() const override { return isMinimized(); }
    int TabCount() const override { return TabsProject->count(); }
    QString TabDataString(int index) const override { return TabsProject->Data(index).DataString; }
    void SetActiveTab(int index) override;
    TMyMonitorsScreen* LiveViewList(bool vertical) const override;

    // Components, named as in the form; a numbered one goes by what it is, its objectName kept.
    QFrame* PanelTop;
    QFrame* SpTBXDockTop;
    QMenuBar* ToolbarMainMenu;
    QFrame* PanelMain;
    QSplitter* SplitterMonitorsLiveViewH;  // holds the horizontal panel and the rest
    QSplitter* SplitterMonitorsLiveViewV;  // holds the vertical panel and the projects
    QFrame* PanelMonitorsLiveViewV;
    QFrame* Panel_MonitorsScreenTop;
    QFrame* PanelMonitorsViewerV;
    QLabel* Label_PanelMonitorsViewerV;
    QToolButton* btnCloseMonitorViewerV;
    QScrollArea* ScrollBoxMonitorsV;
    QFrame* PanelMonitorsInfo;
    QLabel* Label_MouseToPrimary;
    QCheckBox* chkMouseOnlyPrimary;
    QFrame* PanelMonitorsLiveViewH;
    QFrame* PanelHeaderH;  // objectName "Panel2"
    QLabel* PanelMonitorsViewerH;
    QLabel* Label_MouseToPrimaryH;  // objectName "Label7"
    QToolButton* btnCloseMonitorViewerH;
    QFrame* PanelBottomH;
    QScrollArea* ScrollBoxMonitorsH;
    QFrame* PanelProjects;
    TProjectTabs* TabsProject;
    QFrame* PanelBottom;
    QFrame* PanelForPrimaryMonitor;
    QLabel* L_ThisIsPrimaryMonitor;
    QLabel* LabelHomePage;
    QLabel* LabelEmail;
    QTimer* TimerCreateMonitorViewer;
    QTimer* TimerMouseRestriction;
    QAction* Act_About;
    QAction* Act_OpenExplorer;
    QMenu* mmFile;
    QMenu* pmmExplorerWithDirs;
    QAction* pmmExplorer;
    QAction* pmmExit;
    QMenu* mmShowMonitorsViewer;
    QAction* pmm_MonitorViewerPosition;
    QAction* pmmMonitorsLiveView_L;
    QAction* pmmMonitorsLiveView_R;
    QAction* pmmMonitorsLiveView_T;
    QAction* pmmMonitorsLiveView_B;
    QAction* pmmShowMonitorViewer;
    QMenu* mmmMainFormSize;
    QMenu* mmSettings;
    QMenu* mmmLanguage;
    QMenu* mmHelp;
    QAction* mmmHomePage;
    QAction* mmmAbout;

    TfVideoViewer* fVideoViewer() const { return m_videoViewer.get(); }
    TfImageViewer* fImageViewer() const { return m_imageViewer.get(); }

    // --- Menus, links, mouse restriction, hot key ---
    // The dormant window-size presets in mmmMainFormSize (Tags 1 to 4).
    QAction* pmmWinSize = nullptr;
    QAction* pmmWinSize1200 = nullptr;  // objectName "SpTBXItem2"
    QAction* pmmWinSize1280 = nullptr;  // objectName "SpTBXItem1"
    QAction* pmmWinSize1600 = nullptr;  // objectName "SpTBXItem4"

    // File menu: rebuilds the folder submenu from the projects' files. The folders are
    // told apart as the file system does (case counts) and listed alphabetically; whether
    // each still exists is asked off the main thread, and the submenu fills as the
    // answers come (missing folders and folders that do not answer in time are left out).
    void mmFilePopup();
    // The folders of every project's files, each once, in the submenu's order.
    QStringList ProjectFolders() const;
    // Answers whether the listed folders exist; tests watch or replace its looks.
    TFolderCheck* FolderCheck() const { return m_folderCheck; }
    void ppmExporerDirClick(const QAction* item);
    void Act_OpenExplorerExecute();
    void pmmExitClick();
    void pmmWinSizeClick(int tag);
    void Act_AboutExecute();
    void mmmHomePageClick();
    void LabelHomePageClick();
    void LabelEmailClick();
    // A left press on the menu dock outside the menus: the window follows the mouse until
    // the button is released (the window manager moves it). Other buttons do nothing.
    void SpTBXDockTopMouseDown(const QMouseEvent* event);

    // Mouse restriction: on exactly while chkMouseOnlyPrimary is ticked; lifted when the
    // box is cleared and when the window is destroyed.
    void chkMouseOnlyPrimaryClick();
    void TimerMouseRestrictionTimer();
    // The rectangle the pointer is held in, empty while the restriction is off.
    QRect MouseRestrictionRect() const;

    // Puts the mouse pointer at the centre of the primary monitor (nothing when no monitor
    // is primary).
    void MouseToPrimaryMonitorCenter();
    // The global Ctrl+Alt+M; null when it could not be had (another program holds it, or
    // there is no X server).
    TGlobalHotKey* HotKey() const { return m_hotKey.get(); }
    void WMHotKey();

signals:
    // The projects are loaded: from here on a change is saved, and an end has something to save.
    void ProjectsLoaded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildLayout();
    void buildLiveViewPanels();
    void buildPrimaryPanel();
    void buildMenus();
    // The first showing, in steps that each return to the event loop before the next.
    void FormShow();
    void buildWindowSets();
    void arrangeAfterSets();
    void finishFirstShowing();
    void placeOnSavedMonitor();
    void FormDestroy();
    void TabsProjectActiveTabChanged(int index);
    void TimerCreateMonitorViewerTimer();
    void updateHeaderFonts(bool vertical);
    // Keeps the visible panels' current sizes for their next arrangement and the settings.
    void rememberPanelSizes();
    void mmShowMonitorsViewerPopup();
    void closeSetsOf(const QString& deviceName);
    QString tabCaption(int index) const;
    // The project editor's header: the monitor's device name, size and EDID model.
    QString monitorInfoText(const QString& deviceName, const QRect& rect) const;
    // After a monitor took another mode or position: the tiles, the tab captions and the
    // editors' headers name its new size.
    void followMonitors();
    bool handleFormKey(QKeyEvent* event);

    TWorkSpacePaths m_paths;
    TDM* m_dm;
    TLanguage& m_language;
    // Qt's own texts (standard buttons, file dialogs) follow the table's language.
    TQtTexts m_qtTexts;
    // Where the operator last added files, for every editor's add dialog; kept for the run.
    QString m_lastAddFolder;
    TfMonitorScreen::GrabberFactory m_grabbers;
    int m_dpi;
    std::unique_ptr<TSettings> m_settings;
    std::unique_ptr<TMyMonitorsScreen> m_screensV;
    std::unique_ptr<TMyMonitorsScreen> m_screensH;
    std::unique_ptr<TfVideoViewer> m_videoViewer;
    std::unique_ptr<TfImageViewer> m_imageViewer;
    // The window sets' show windows and editors, owned here, freed in FormDestroy's order.
    std::vector<std::unique_ptr<TfImageShow>> m_imageShows;
    std::vector<std::unique_ptr<TfVideoShow>> m_videoShows;
    std::vector<std::unique_ptr<TfBlackScreen>> m_blackScreens;
    std::vector<TfMonitorProject*> m_editors;  // children of PanelProjects
    QRect m_savedBounds;
    int m_panelLiveViewH;  // 210 at 96 pixels per inch until the settings or the operator size it
    int m_panelLiveViewV;  // and 300
    bool m_panelsArranged = false;  // the loaded sizes have been applied once
    bool m_shown = false;
    bool m_building = false;  // the first showing is still building the sets
    bool m_closeApproved = false;
    bool m_closeRequested = false;  // a close came while the sets were built: asked after
    // Saving: the projects are loaded, so a save writes them back whole; a change waits.
    bool m_projectsLoaded = false;
    bool m_savePending = false;
    bool m_settingsLost = false;  // another copy holds the settings now: read-only
    QElapsedTimer m_firstUnsaved;  // since the oldest change that is not on disk
    QString m_autoSaveProblem;     // the last failure told, so it is told once
    quint64 m_changeCount = 0;     // changes so far; a save knows which it holds
    // Saves and waits; a save being written by the autosave ends first. HeldByAnother, writing
    // nothing, once the settings are another copy's.
    TSaveResult saveSettings();
    // On the main thread after the autosave's write of the changes up to `changeCount`.
    void autoSaveDone(quint64 changeCount, const TSaveResult& saved, nlohmann::ordered_json& doc);
    void autoSaveFailed(const QString& error);
    TaskLoop m_autoSave;  // the write in progress; stopped (and waited for) before a save and in the destructor
    // --- Menus, links, mouse restriction, hot key: state ---
    void setupChrome();
    void applyPreviewLanguage();
    void insertFolderItem(const QString& folder);
    std::unique_ptr<TGlobalHotKey> m_hotKey;
    std::unique_ptr<TPointerBarriers> m_barriers;
    TFolderCheck* m_folderCheck = nullptr;
    QRect m_mouseRect;

    QPointer<QMessageBox> m_closeQuestion;
    // A player came up without its video output: the operator is told once a run, whichever
    // player (preview or show) finds it first.
    void tellVideoCannotShow(const QString& reason);
    bool m_videoCannotShowTold = false;
};
