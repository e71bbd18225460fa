// The main window: one tab and one window set (project editor, image show, video show,
// black screen) per monitor, the live-view panels, the menus, and the close that asks and
// saves.
#pragma once

#include "core/settings.h"
#include "show/live_view_host.h"
#include "ui/project_tabs.h"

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
class TMyMonitorsScreen;

class TfMain : public QMainWindow, public ISettingsMainWindow, public ILiveViewHost {
    Q_OBJECT
public:
    explicit TfMain(QWidget* parent = nullptr);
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

    // Live-view panels.
    void SetMonitorsViewerPlace(int place);
    void ArrangeMonitorsViewer();
    void HighlightActiveMonitorViewer(int tabIndex);
    void ToggleMonitorsViewer();
    void ApplyLanguage();

    // ISettingsMainWindow
    State SettingsState() const override;
    void ApplySettingsState(const State& state) override;
    bool SettingsMaximized() const override;
    void ShowSettingsProblem(const QString& text) override;

    // ILiveViewHost
    bool IsMinimized() const override { return isMinimized(); }
    int TabCount() const override { return TabsProject->count(); }
    QString TabDataString(int index) const override { return TabsProject->Data(index).DataString; }
    void SetActiveTab(int index) override;
    TMyMonitorsScreen* LiveViewList(bool vertical) const override;

    // Components, named as in the form.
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
    QFrame* Panel2;
    QLabel* PanelMonitorsViewerH;
    QLabel* Label7;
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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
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
    void mmShowMonitorsViewerPopup();
    void closeSetsOf(const QString& deviceName);
    QString tabCaption(int index) const;
    bool handleFormKey(QKeyEvent* event);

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
    int m_panelLiveViewH = 210;
    int m_panelLiveViewV = 300;
    bool m_shown = false;
    bool m_building = false;  // the first showing is still building the sets
    bool m_closeApproved = false;
    // --- Menus, links, mouse restriction, hot key: state ---

    QPointer<QMessageBox> m_closeQuestion;
};
