/*
 * Main window: a menu, a projects area and two live-view panels in nested splitters. At first
 * showing it builds, in steps spaced by short single-shot timers, one set per monitor: a tab, a
 * project editor, and image, video and black-screen windows. The main-window part of the settings
 * loads at creation and the projects once the sets exist. Changes are saved after a debounced
 * delay by a background TaskLoop from a snapshot; closing saves synchronously after a non-blocking
 * question. Place 1 to 4 (left, right, top, bottom) decides which live-view panel shows and on
 * which side, and the tiles of a hidden panel are stopped. An application-wide event filter gives
 * Ctrl+Alt key preview, panel header fonts and dock presses.
 */
#include "ui/main_window.h"

#include "core/lang.h"
#include "core/monitor_edid.h"
#include "core/screens.h"
#include "platform/hot_key.h"
#include "platform/pointer_barriers.h"
#include "show/video_show.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "liveview/monitor_screen.h"
#include "liveview/monitor_views.h"
#include "ui/file_list.h"
#include "ui/image_viewer.h"
#include "ui/monitor_project.h"
#include "ui/video_viewer.h"
#include "widgets/msgbox.h"
#include "widgets/widget_util.h"
#include "widgets/wrap_check_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <numeric>
#include <exception>

// Category for the warnings of start-up steps that fail inside guarded.
Q_LOGGING_CATEGORY(lcMain, "vantrelo.main")

namespace {

QFrame* makePanel(QWidget* parent, const QString& name)
{
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    return p;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Runs one step of the start-up; a failure is told and the step's remaining work skipped,
// while the steps after it still run.
template <typename F>
void guarded(QWidget* owner, const char* what, F&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // A standard exception is logged and its text shown to the user; any other throw is only
        // logged, with no message box.
        qCWarning(lcMain) << what << e.what();
        ShowWarning(owner, QString::fromUtf8(e.what()));
    } catch (...) {
        qCWarning(lcMain) << what << "failed";
    }
}

// Every menu item with keys writes them in their English form ("Ctrl+Alt+Left"), after a tab,
// in the text itself: from the shortcut alone the menu would write Qt's translation of the key
// names ("Ctrl+Alt+Влево"). Again after each change of the items' texts.
void writeKeysInTheirEnglishForm(const QMenuBar* bar)
{
    // Only the text before a tab is kept, so calling this again after a language change does not
    // add the keys twice: "Слева\tCtrl+Alt+Left" becomes "Слева" and then "Слева\tCtrl+Alt+Left"
    // again.
    for (const QMenu* menu : bar->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (!a->shortcut().isEmpty())
                a->setText(a->text().section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t') +
                           a->shortcut().toString(QKeySequence::PortableText));
}

// Header background of the live-view tile whose monitor's tab is active.
const QColor kHighlightTile(175, 238, 238);

}  // namespace

// buildLayout creates every widget, FormCreate fills them and loads the main-window settings, then
// setupChrome runs. The panel sizes start at 210 and 300 pixels at 96 dpi until the settings
// replace them.
TfMain::TfMain(TWorkSpacePaths paths, TDM* dm, TLanguage& language, TfMonitorScreen::GrabberFactory grabbers,
               QWidget* parent, int dpi)
    : QMainWindow(parent), m_paths(std::move(paths)), m_dm(dm), m_language(language), m_grabbers(std::move(grabbers)),
      m_dpi(dpi), m_settings(std::make_unique<TSettings>(&m_language)), m_panelLiveViewH(ScaleByDPI(210, dpi)),
      m_panelLiveViewV(ScaleByDPI(300, dpi))
{
    setObjectName(QStringLiteral("fMain"));
    resize(ScaleByDPI(QSize(1219, 784), m_dpi));
    buildLayout();
    FormCreate();
    setupChrome();
}

TfMain::~TfMain()
{
    m_autoSave.stopAndWait();  // its last step would reach into this window
    // FormDestroy runs only after the save loop has stopped, because it frees the editors and
    // settings that a write reads.
    FormDestroy();
}

// SplitterMonitorsLiveViewH stacks vertically: SplitterMonitorsLiveViewV on top, the horizontal
// live-view panel below. SplitterMonitorsLiveViewV holds the projects area beside the vertical
// live-view panel.
void TfMain::buildLayout()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("fMainClient"));
    setCentralWidget(central);
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    PanelTop = makePanel(central, QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(ScaleByDPI(33, m_dpi));
    PanelTop->setFrameShape(QFrame::NoFrame);
    auto* top = new QVBoxLayout(PanelTop);
    top->setContentsMargins(0, 0, 0, ScaleByDPI(3, m_dpi));
    SpTBXDockTop = makePanel(PanelTop, QStringLiteral("SpTBXDockTop"));
    SpTBXDockTop->setFixedHeight(ScaleByDPI(30, m_dpi));
    auto* dock = new QHBoxLayout(SpTBXDockTop);
    dock->setContentsMargins(0, 0, 0, 0);
    ToolbarMainMenu = new QMenuBar(SpTBXDockTop);
    ToolbarMainMenu->setObjectName(QStringLiteral("ToolbarMainMenu"));
    // The menu bar stays inside the window instead of going to a platform-wide menu bar.
    ToolbarMainMenu->setNativeMenuBar(false);
    dock->addWidget(ToolbarMainMenu);
    dock->addStretch(1);
    top->addWidget(SpTBXDockTop);
    root->addWidget(PanelTop);

    PanelMain = makePanel(central, QStringLiteral("PanelMain"));
    auto* mainBox = new QVBoxLayout(PanelMain);
    mainBox->setContentsMargins(0, 0, 0, 0);
    // Despite its name this splitter has Qt::Vertical orientation: it places the horizontal tile
    // panel above or below the rest.
    SplitterMonitorsLiveViewH = new QSplitter(Qt::Vertical, PanelMain);
    SplitterMonitorsLiveViewH->setObjectName(QStringLiteral("SplitterMonitorsLiveViewH"));
    SplitterMonitorsLiveViewH->setHandleWidth(ScaleByDPI(5, m_dpi));
    SplitterMonitorsLiveViewH->setOpaqueResize(true);
    // Neither side can be dragged down to nothing.
    SplitterMonitorsLiveViewH->setChildrenCollapsible(false);
    SplitterMonitorsLiveViewV = new QSplitter(Qt::Horizontal);
    SplitterMonitorsLiveViewV->setObjectName(QStringLiteral("SplitterMonitorsLiveViewV"));
    SplitterMonitorsLiveViewV->setHandleWidth(ScaleByDPI(5, m_dpi));
    SplitterMonitorsLiveViewV->setOpaqueResize(true);
    SplitterMonitorsLiveViewV->setChildrenCollapsible(false);
    SplitterMonitorsLiveViewH->addWidget(SplitterMonitorsLiveViewV);
    mainBox->addWidget(SplitterMonitorsLiveViewH);
    root->addWidget(PanelMain, 1);

    // Made without a parent; adding it to the splitter reparents it.
    PanelProjects = makePanel(nullptr, QStringLiteral("PanelProjects"));
    auto* projects = new QVBoxLayout(PanelProjects);
    projects->setContentsMargins(0, 0, 0, 0);
    projects->setSpacing(0);
    TabsProject = new TProjectTabs(PanelProjects, m_dpi);
    projects->addWidget(TabsProject);
    PanelBottom = makePanel(PanelProjects, QStringLiteral("PanelBottom"));
    PanelBottom->setFixedHeight(ScaleByDPI(21, m_dpi));
    PanelBottom->hide();
    buildPrimaryPanel();
    projects->addWidget(PanelForPrimaryMonitor, 1);
    projects->addWidget(PanelBottom);
    SplitterMonitorsLiveViewV->addWidget(PanelProjects);
    // The projects area takes the space the window gains; the live-view panel keeps its width.
    SplitterMonitorsLiveViewV->setStretchFactor(0, 1);

    buildLiveViewPanels();
    buildMenus();

    // The single-shot nudge that makes the tiles fit their panel (see
    // TimerCreateMonitorViewerTimer).
    TimerCreateMonitorViewer = new QTimer(this);
    TimerCreateMonitorViewer->setObjectName(QStringLiteral("TimerCreateMonitorViewer"));
    TimerCreateMonitorViewer->setInterval(100);
    TimerCreateMonitorViewer->setSingleShot(true);
    connect(TimerCreateMonitorViewer, &QTimer::timeout, this, &TfMain::TimerCreateMonitorViewerTimer);
    // Its interval is set at each start by ScheduleSave or StartAutoSave.
    TimerAutoSave = new QTimer(this);
    TimerAutoSave->setObjectName(QStringLiteral("TimerAutoSave"));
    TimerAutoSave->setSingleShot(true);
    connect(TimerAutoSave, &QTimer::timeout, this, &TfMain::StartAutoSave);
    TimerMouseRestriction = new QTimer(this);
    TimerMouseRestriction->setObjectName(QStringLiteral("TimerMouseRestriction"));
    TimerMouseRestriction->setInterval(200);

    connect(TabsProject, &QTabBar::currentChanged, this, &TfMain::TabsProjectActiveTabChanged);
    // Panel sizes are part of the settings, so dragging a splitter schedules a save.
    for (QSplitter* splitter : {SplitterMonitorsLiveViewV, SplitterMonitorsLiveViewH})
        connect(splitter, &QSplitter::splitterMoved, this, &TfMain::ScheduleSave);
    // The keys of the live view are seen here before the focused control gets them; so are
    // the panels' resizes and the presses on the menu dock (no filter on those objects as
    // well: each event would be handled twice).
    qApp->installEventFilter(this);
    // Show windows of a monitor that is unplugged are closed, found by the screen's name.
    connect(qApp, &QGuiApplication::screenRemoved, this,
            [this](QScreen* screen) { closeSetsOf(screen->name()); });
    // On a change of the screen setup, followMonitors updates the tiles, tab captions and editors'
    // info lines.
    WatchScreenChanges(this, [this] { followMonitors(); });
}

// Holds the notice that stands in for an editor when the active tab belongs to the primary
// monitor, or when there is only one monitor; its background is the palette's Base colour.
void TfMain::buildPrimaryPanel()
{
    PanelForPrimaryMonitor = makePanel(PanelProjects, QStringLiteral("PanelForPrimaryMonitor"));
    QPalette pal = PanelForPrimaryMonitor->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    PanelForPrimaryMonitor->setPalette(pal);
    PanelForPrimaryMonitor->setAutoFillBackground(true);
    // The texts keep the height their wrapped lines need; on a low panel (the live view at
    // the bottom, a high resolution) the page scrolls instead of squeezing them together.
    auto* outer = new QVBoxLayout(PanelForPrimaryMonitor);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(PanelForPrimaryMonitor);
    scroll->setObjectName(QStringLiteral("ScrollBoxPrimaryMonitor"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("PanelPrimaryMonitorTexts"));
    page->setPalette(pal);
    page->setAutoFillBackground(true);
    scroll->setWidget(page);
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(ScaleByDPI(QMargins(16, 16, 16, 16), m_dpi));
    box->setSpacing(ScaleByDPI(10, m_dpi));
    L_ThisIsPrimaryMonitor = makeLabel(page, QStringLiteral("L_ThisIsPrimaryMonitor"),
                                       QStringLiteral("Это ваш ОСНОВНОЙ монитор."));
    QFont big = PixelSized(L_ThisIsPrimaryMonitor->font(), m_dpi);
    big.setBold(true);
    // The heading is one and a half times the pixel size, so 16 pixels become 24.
    big.setPixelSize(qRound(big.pixelSize() * 1.5));
    L_ThisIsPrimaryMonitor->setFont(big);
    box->addWidget(L_ThisIsPrimaryMonitor);
    // Four wrapped paragraphs; each label is named by the first member of its pair.
    const std::pair<const char*, const char*> texts[] = {
        {"Label3", "Программа предназначена для вывода картинок или видео на ваши ДОПОЛНИТЕЛЬНЫЕ мониторы. "
                   "Вывод осуществляется независимо на каждый монитор по щелчку мыши. Количество мониторов "
                   "ограничено только возможностями вашей видеокарты. В компьютер можно установить несколько "
                   "видеокарт, при наличии в нём соответствующей материнской платы."},
        {"Label1", "Вам не нужно иметь визуальный доступ к дополнительным мониторам, чтобы понять, что там "
                   "отображается в текущий момент. Они могут находится за стеной в соседнем помещении. "
                   "Программа отображает их содержимое в своем окне в режиме реального времени. Вы видите и "
                   "контролируете сразу все свои мониторы в одном окне."},
        {"Label4", "На основном мониторе вы можете продолжать свою обычную работу одновременно с выводом "
                   "информации на ваши дополнительные мониторы."},
        {"Label5", "Таким образом, ваши дополнительные мониторы (или большие телевизоры, проекторы) вы можете "
                   "использовать как информационные табло с удобным управлением с основного монитора, при этом "
                   "ваш компьютер можете продолжать использоваться в повседневной работе на основном мониторе. "
                   "Программа умеет работать как с горизонтальными, так и с вертикально повернутыми мониторами "
                   "и поворачивать изображение на 90°/180°/270° при необходимости."},
    };
    for (const auto& [name, text] : texts) {
        QLabel* l = makeLabel(page, QString::fromLatin1(name), QString::fromUtf8(text));
        l->setWordWrap(true);
        box->addWidget(l);
    }
    LabelHomePage = makeLabel(page, QStringLiteral("LabelHomePage"), QString());
    LabelHomePage->setToolTip(QStringLiteral("Перейти на сайт"));
    LabelHomePage->setCursor(Qt::PointingHandCursor);
    box->addWidget(LabelHomePage);
    LabelEmail = makeLabel(page, QStringLiteral("LabelEmail"), QString());
    LabelEmail->setToolTip(QStringLiteral("Отправить E-Mail"));
    LabelEmail->setCursor(Qt::PointingHandCursor);
    LabelEmail->setWordWrap(true);
    box->addWidget(LabelEmail);
    box->addStretch(1);
}

void TfMain::buildLiveViewPanels()
{
    // Header style: 13 pixels (10 points at 96 dpi), bold, in the palette's link colour.
    const auto headerFont = [this](QWidget* w) {
        QFont f = PixelFont(w->font(), 13, m_dpi);
        f.setBold(true);
        w->setFont(f);
        QPalette pal = w->palette();
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Link));
        w->setPalette(pal);
    };
    // The tool button that hides a live-view panel; its tooltip names the key that brings the
    // panel back.
    const auto closeButton = [this](QWidget* parent, const QString& name) {
        auto* b = new QToolButton(parent);
        b->setObjectName(name);
        b->setText(QStringLiteral("X"));
        b->setAutoRaise(true);
        b->setFixedSize(ScaleByDPI(QSize(24, 20), m_dpi));
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        // The key that brings the panel back.
        b->setToolTip(QStringLiteral("Hide [Ctrl+Alt+T]"));
        b->setAccessibleName(QStringLiteral("Hide [Ctrl+Alt+T]"));
        return b;
    };
    const auto scrollBox = [](QWidget* parent, const QString& name) {
        auto* s = new QScrollArea(parent);
        s->setObjectName(name);
        s->setFrameShape(QFrame::NoFrame);
        s->setWidgetResizable(true);
        return s;
    };

    // Vertical panel: tiles one below the other, at the left or right edge.
    PanelMonitorsLiveViewV = makePanel(nullptr, QStringLiteral("PanelMonitorsLiveViewV"));
    auto* v = new QVBoxLayout(PanelMonitorsLiveViewV);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    Panel_MonitorsScreenTop = makePanel(PanelMonitorsLiveViewV, QStringLiteral("Panel_MonitorsScreenTop"));
    Panel_MonitorsScreenTop->setFixedHeight(ScaleByDPI(32, m_dpi));
    auto* vt = new QVBoxLayout(Panel_MonitorsScreenTop);
    vt->setContentsMargins(0, 0, 0, 0);
    PanelMonitorsViewerV = makePanel(Panel_MonitorsScreenTop, QStringLiteral("PanelMonitorsViewerV"));
    PanelMonitorsViewerV->setFixedHeight(ScaleByDPI(20, m_dpi));
    headerFont(PanelMonitorsViewerV);
    auto* vh = new QHBoxLayout(PanelMonitorsViewerV);
    // The caption at (2, 1); the close button the header's full height.
    vh->setContentsMargins(ScaleByDPI(QMargins(2, 0, 0, 0), m_dpi));
    Label_PanelMonitorsViewerV = makeLabel(PanelMonitorsViewerV, QStringLiteral("Label_PanelMonitorsViewerV"), QString());
    Label_PanelMonitorsViewerV->setContentsMargins(0, ScaleByDPI(1, m_dpi), 0, 0);
    Label_PanelMonitorsViewerV->setMinimumWidth(1);  // clipped: the panel may be made narrow
    vh->addWidget(Label_PanelMonitorsViewerV, 1);
    btnCloseMonitorViewerV = closeButton(PanelMonitorsViewerV, QStringLiteral("btnCloseMonitorViewerV"));
    vh->addWidget(btnCloseMonitorViewerV);
    vt->addWidget(PanelMonitorsViewerV);
    vt->addStretch(1);
    v->addWidget(Panel_MonitorsScreenTop);
    ScrollBoxMonitorsV = scrollBox(PanelMonitorsLiveViewV, QStringLiteral("ScrollBoxMonitorsV"));
    // The tiles' heights follow the list's width: a scroll bar that came and went with them
    // would change that width, and with it the heights, without end.
    ScrollBoxMonitorsV->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(ScrollBoxMonitorsV, 1);
    PanelMonitorsInfo = makePanel(PanelMonitorsLiveViewV, QStringLiteral("PanelMonitorsInfo"));
    PanelMonitorsInfo->setMinimumHeight(ScaleByDPI(50, m_dpi));  // more when its texts wrap onto further lines
    auto* vi = new QVBoxLayout(PanelMonitorsInfo);
    vi->setContentsMargins(ScaleByDPI(QMargins(4, 2, 4, 2), m_dpi));
    vi->setSpacing(ScaleByDPI(2, m_dpi));
    const QString mouseKey = QStringLiteral("[CTRL+ALT+M] - Мышь в центр основного монитора");
    Label_MouseToPrimary = makeLabel(PanelMonitorsInfo, QStringLiteral("Label_MouseToPrimary"), mouseKey);
    Label_MouseToPrimary->setToolTip(mouseKey);
    Label_MouseToPrimary->setMinimumWidth(1);
    Label_MouseToPrimary->setWordWrap(true);  // whole on a narrow panel
    {
        QFont f = PixelFont(Label_MouseToPrimary->font(), 11, m_dpi);
        f.setBold(true);
        Label_MouseToPrimary->setFont(f);
    }
    vi->addWidget(Label_MouseToPrimary);
    const QString restrict = QStringLiteral("Ограничить перемещение мыши только главным монитором");
    chkMouseOnlyPrimary = new TWrapCheckBox(restrict, PanelMonitorsInfo);
    chkMouseOnlyPrimary->setObjectName(QStringLiteral("chkMouseOnlyPrimary"));
    chkMouseOnlyPrimary->setToolTip(restrict);
    vi->addWidget(chkMouseOnlyPrimary);
    v->addWidget(PanelMonitorsInfo);
    // Initial width only; ArrangeMonitorsViewer sets the splitter sizes from m_panelLiveViewV.
    PanelMonitorsLiveViewV->resize(ScaleByDPI(300, m_dpi), PanelMonitorsLiveViewV->height());
    SplitterMonitorsLiveViewV->addWidget(PanelMonitorsLiveViewV);  // right of the projects
    // Stretch 0: when the window is resized, the tiles panel keeps its width.
    SplitterMonitorsLiveViewV->setStretchFactor(1, 0);

    // Horizontal panel: tiles side by side, at the top or bottom edge; hidden at creation.
    PanelMonitorsLiveViewH = makePanel(nullptr, QStringLiteral("PanelMonitorsLiveViewH"));
    auto* h = new QVBoxLayout(PanelMonitorsLiveViewH);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    PanelHeaderH = makePanel(PanelMonitorsLiveViewH, QStringLiteral("Panel2"));
    PanelHeaderH->setFixedHeight(ScaleByDPI(32, m_dpi));
    auto* h2 = new QVBoxLayout(PanelHeaderH);
    h2->setContentsMargins(0, 0, 0, 0);
    auto* hh = new QHBoxLayout();
    hh->setContentsMargins(ScaleByDPI(QMargins(2, 1, 0, 0), m_dpi));
    Label_MouseToPrimaryH = makeLabel(PanelHeaderH, QStringLiteral("Label7"), mouseKey);
    {
        QFont f = PixelFont(Label_MouseToPrimaryH->font(), 13, m_dpi);
        f.setBold(true);
        Label_MouseToPrimaryH->setFont(f);
    }
    hh->addWidget(Label_MouseToPrimaryH);
    // A label, despite its name: the horizontal panel's centred caption.
    PanelMonitorsViewerH = makeLabel(PanelHeaderH, QStringLiteral("PanelMonitorsViewerH"), QStringLiteral("Monitors Viewer"));
    PanelMonitorsViewerH->setAlignment(Qt::AlignCenter);
    PanelMonitorsViewerH->setFixedHeight(ScaleByDPI(20, m_dpi));
    headerFont(PanelMonitorsViewerH);
    hh->addWidget(PanelMonitorsViewerH, 1);
    btnCloseMonitorViewerH = closeButton(PanelHeaderH, QStringLiteral("btnCloseMonitorViewerH"));
    hh->addWidget(btnCloseMonitorViewerH);
    h2->addLayout(hh);
    h2->addStretch(1);
    h->addWidget(PanelHeaderH);
    ScrollBoxMonitorsH = scrollBox(PanelMonitorsLiveViewH, QStringLiteral("ScrollBoxMonitorsH"));
    ScrollBoxMonitorsH->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // as the vertical list's
    h->addWidget(ScrollBoxMonitorsH, 1);
    PanelBottomH = makePanel(PanelMonitorsLiveViewH, QStringLiteral("PanelBottomH"));
    // A three-pixel strip at the panel's foot; ArrangeMonitorsViewer hides it when the panel sits
    // at the top.
    PanelBottomH->setFixedHeight(ScaleByDPI(3, m_dpi));
    h->addWidget(PanelBottomH);
    SplitterMonitorsLiveViewH->addWidget(PanelMonitorsLiveViewH);  // below the rest
    SplitterMonitorsLiveViewH->setStretchFactor(0, 1);
    SplitterMonitorsLiveViewH->setStretchFactor(1, 0);

    // The tiles stop capturing first. The sizes are then remembered while the panel is still
    // visible, since rememberPanelSizes reads only visible panels. Hiding comes last.
    const auto closePanel = [this](bool vertical) {
        if (TMyMonitorsScreen* list = LiveViewList(vertical))
            for (int i = 0; i < list->Count(); ++i)
                if (TfMonitorScreen* t = list->Tile(i))
                    t->SetStop();
        rememberPanelSizes();
        (vertical ? PanelMonitorsLiveViewV : PanelMonitorsLiveViewH)->hide();
    };
    // Closing a panel leaves the place unchanged, so ToggleMonitorsViewer or Ctrl+Alt+T shows the
    // same panel again.
    connect(btnCloseMonitorViewerV, &QToolButton::clicked, this, [closePanel] { closePanel(true); });
    connect(btnCloseMonitorViewerH, &QToolButton::clicked, this, [closePanel] { closePanel(false); });
}

void TfMain::buildMenus()
{
    Act_About = new QAction(QStringLiteral("О программе"), this);
    Act_About->setObjectName(QStringLiteral("Act_About"));
    Act_OpenExplorer = new QAction(QStringLiteral("Открыть Проводник"), this);
    Act_OpenExplorer->setObjectName(QStringLiteral("Act_OpenExplorer"));

    mmFile = ToolbarMainMenu->addMenu(QStringLiteral("File"));
    mmFile->setObjectName(QStringLiteral("mmFile"));
    pmmExplorerWithDirs = mmFile->addMenu(QStringLiteral("Открыть Проводник в папке:"));
    pmmExplorerWithDirs->setObjectName(QStringLiteral("pmmExplorerWithDirs"));
    mmFile->addSeparator();
    // pmmExplorer and Act_OpenExplorer are one action, as are mmmAbout and Act_About below.
    pmmExplorer = Act_OpenExplorer;
    mmFile->addAction(Act_OpenExplorer);
    mmFile->addSeparator();
    pmmExit = mmFile->addAction(QStringLiteral("Выход"));
    pmmExit->setObjectName(QStringLiteral("pmmExit"));
    connect(pmmExit, &QAction::triggered, this, &TfMain::pmmExitClick);

    mmShowMonitorsViewer = ToolbarMainMenu->addMenu(QStringLiteral("Просмотр мониторов"));
    mmShowMonitorsViewer->setObjectName(QStringLiteral("mmShowMonitorsViewer"));
    pmm_MonitorViewerPosition = mmShowMonitorsViewer->addAction(QStringLiteral("Расположение"));
    pmm_MonitorViewerPosition->setObjectName(QStringLiteral("pmm_MonitorViewerPosition"));
    // Disabled: it only captions the four place items under it.
    pmm_MonitorViewerPosition->setEnabled(false);
    mmShowMonitorsViewer->addSeparator();
    // Tags 1 to 4 are the places left, right, top and bottom, as ArrangeMonitorsViewer reads them.
    const auto placeItem = [this](const char* name, const QString& text, const QString& keys, int tag) {
        QAction* a = mmShowMonitorsViewer->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        a->setShortcut(QKeySequence(keys));
        a->setShortcutContext(Qt::WidgetShortcut);  // shown only: the form handles the keys
        connect(a, &QAction::triggered, this, [this, tag] { SetMonitorsViewerPlace(tag); });
        return a;
    };
    pmmMonitorsLiveView_L = placeItem("pmmMonitorsLiveView_L", QStringLiteral("Слева"), QStringLiteral("Ctrl+Alt+Left"), 1);
    pmmMonitorsLiveView_R = placeItem("pmmMonitorsLiveView_R", QStringLiteral("Справа"), QStringLiteral("Ctrl+Alt+Right"), 2);
    pmmMonitorsLiveView_T = placeItem("pmmMonitorsLiveView_T", QStringLiteral("Сверху"), QStringLiteral("Ctrl+Alt+Up"), 3);
    pmmMonitorsLiveView_B = placeItem("pmmMonitorsLiveView_B", QStringLiteral("Снизу"), QStringLiteral("Ctrl+Alt+Down"), 4);
    mmShowMonitorsViewer->addSeparator();
    pmmShowMonitorViewer = mmShowMonitorsViewer->addAction(QStringLiteral("Show Monitors Viewer"));
    pmmShowMonitorViewer->setObjectName(QStringLiteral("pmmShowMonitorViewer"));
    pmmShowMonitorViewer->setCheckable(true);
    pmmShowMonitorViewer->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+T")));
    pmmShowMonitorViewer->setShortcutContext(Qt::WidgetShortcut);
    connect(pmmShowMonitorViewer, &QAction::triggered, this, &TfMain::ToggleMonitorsViewer);
    mmShowMonitorsViewer->addSeparator();
    mmmMainFormSize = mmShowMonitorsViewer->addMenu(QStringLiteral("Размер окна программы"));
    mmmMainFormSize->setObjectName(QStringLiteral("mmmMainFormSize"));
    // The check marks are set from the panels' state each time the menu opens.
    connect(mmShowMonitorsViewer, &QMenu::aboutToShow, this, &TfMain::mmShowMonitorsViewerPopup);

    mmSettings = ToolbarMainMenu->addMenu(QStringLiteral("Настройки"));
    mmSettings->setObjectName(QStringLiteral("mmSettings"));
    mmmLanguage = mmSettings->addMenu(QStringLiteral("Language"));
    mmmLanguage->setObjectName(QStringLiteral("mmmLanguage"));

    mmHelp = ToolbarMainMenu->addMenu(QStringLiteral("Help"));
    mmHelp->setObjectName(QStringLiteral("mmHelp"));
    mmmHomePage = mmHelp->addAction(QStringLiteral("Home page"));
    mmmHomePage->setObjectName(QStringLiteral("mmmHomePage"));
    mmHelp->addSeparator();
    mmmAbout = Act_About;
    mmHelp->addAction(Act_About);
    // The keys are written for the first time; ApplyLanguage writes them again after each change
    // of texts.
    writeKeysInTheirEnglishForm(ToolbarMainMenu);
}

void TfMain::FormCreate()
{
    // FReady stays false until finishFirstShowing, which keeps the tab handler and highlighting
    // idle while the sets are built.
    FReady = false;
    mmmMainFormSize->menuAction()->setVisible(false);
    mmmLanguage->clear();
    m_language.Clear();
    mmSettings->menuAction()->setVisible(false);
    // With a single monitor there are no other monitors to show on, and the notice is the page.
    PanelForPrimaryMonitor->setVisible(ScreenCount() == 1);
    PanelMonitorsLiveViewH->hide();
    setWindowTitle(QStringLiteral("Vantrelo v.2024.11.17"));
    // Counts the screens in the header; ApplyLanguage replaces it when a table is loaded.
    const QString header = QStringLiteral("Просмотр мониторов (%1 шт)").arg(ScreenCount());
    Label_PanelMonitorsViewerV->setText(header);
    PanelMonitorsViewerH->setText(header);
    // The table first, so that what the settings file's load has to tell is told in it.
    m_language.LoadBuiltin();
    // A failing load is reported, and the window is still built.
    guarded(this, "settings", [this] { m_settings->LoadSettings(m_paths.Program_WorkSpaceSettingsFN, TSettingsPart::MainWindow, this); });
    ApplyLanguage();
    // FMaximized comes from the load above and is applied after it.
    if (m_settings->FMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first showing places and builds the window; later show events, such as a restore,
    // change nothing.
    if (m_shown)
        return;
    m_shown = true;
    // The window is placed before the sets are built.
    placeOnSavedMonitor();
    FormShow();
}

void TfMain::placeOnSavedMonitor()
{
    // The saved left and top only choose the monitor; the window is centred in its work area,
    // its frame (title bar included) within it.
    const QRect saved = m_savedBounds.isValid() ? m_savedBounds : geometry();
    QScreen* target = QGuiApplication::screenAt(saved.center());
    if (!target)
        target = QGuiApplication::screenAt(saved.topLeft());
    if (!target)
        target = QGuiApplication::primaryScreen();
    if (!target)
        return;
    // The monitor record found at the screen's centre gives the work area; without one, Qt's
    // available geometry is used.
    const auto monitor = ScreenAtPoint(target->geometry().center());
    const QRect work = monitor ? WorkAreaOf(*monitor) : target->availableGeometry();
    if (windowHandle())
        windowHandle()->setScreen(target);
    if (isMaximized()) {
        setGeometry(work);
        return;
    }
    PlaceFramed(this, saved.size(), work.center(), work);
}

void TfMain::FormShow()
{
    // m_building makes a close request wait until finishFirstShowing.
    m_building = true;
    TabsProject->ClearTabs();
    // The picture preview is created once and shared by every editor; a failure leaves it null,
    // and the editors get null.
    guarded(this, "picture preview", [this] {
        if (!m_imageViewer)
            m_imageViewer = std::make_unique<TfImageViewer>(this, m_language, m_dpi);
    });
    // The vertical list reads the monitors and creates one tile per monitor; it is the list that
    // buildWindowSets walks.
    m_screensV = std::make_unique<TMyMonitorsScreen>(m_language, ReadMonitorList, m_grabbers, m_dpi);
    m_screensV->SetHost(this);
    m_screensV->CreateMonitorViews(ScrollBoxMonitorsV, true);
    // The tiles' first steps run before the sets are built.
    QTimer::singleShot(20, this, &TfMain::buildWindowSets);
}

void TfMain::buildWindowSets()
{
    // The video preview and its player come first, once the window has painted: making a
    // player takes longer than everything else the window shows at first.
    guarded(this, "video preview", [this] {
        if (!m_videoViewer) {
            m_videoViewer = std::make_unique<TfVideoViewer>(this, m_language, m_dm, m_paths.PlayerConfigDir(), m_dpi);
            // The video preview is sized to the main window less 20 pixels each way.
            m_videoViewer->resize(width() - 20, height() - 20);
            connect(m_videoViewer.get(), &TfVideoViewer::PlayerWithoutVideo, this, &TfMain::tellVideoCannotShow);
            m_videoViewer->CreatePlayer();
        }
    });
    TabsProject->setFixedHeight(ScaleByDPI(55, m_dpi));
    // While signals are blocked, adding tabs does not run TabsProjectActiveTabChanged.
    TabsProject->blockSignals(true);
    // Tab k is built from tile k of the vertical list; tabCaption and followMonitors read the tile
    // with the tab's index.
    for (int k = 0; k < m_screensV->Count(); ++k) {
        TfMonitorScreen* tile = m_screensV->Tile(k);
        if (!tile)
            continue;
        // D is the monitor's device name, which keys the set everywhere (SetOf, editors, tiles),
        // and M is its number.
        const QString D = m_screensV->MonitorNames().Strings(k);
        const int M = m_screensV->MonitorNames().Objects(k)->Value;
        const QRect r = tile->FMonitorInfo.rect;
        const QString W = QString::number(r.width());
        const QString H = QString::number(r.height());

        TProjectTabData data;
        data.DataString = D;
        data.DataInteger = M;
        // A first caption of name, size and a placeholder; tabCaption writes the real one when the
        // language is applied.
        const int index = TabsProject->AddProjectTab(D + QLatin1Char('\n') + W + QStringLiteral(" x ") + H +
                                                         QLatin1Char('\n') + QStringLiteral("Описание"),
                                                     data);

        auto* P = new TfMonitorProject(m_language, PanelProjects, m_dm, m_dpi);
        P->FMonitorIndex = M;
        P->FMonitorKey = D;
        // Every editor points at the same folder string, so the last folder added from any editor
        // is shared by all.
        P->FAddFolder = &m_lastAddFolder;
        const QString info = monitorInfoText(D, r);
        P->L_MonitorInfo->setText(info);
        P->L_MonitorInfo->setToolTip(info);

        auto imageShow = std::make_unique<TfImageShow>();
        imageShow->ParentMonitorProject = P;
        imageShow->MonitorNum = M;
        imageShow->MonitorName = D;  // found by name at every showing
        imageShow->setGeometry(r);
        auto videoShow = std::make_unique<TfVideoShow>(m_paths.PlayerConfigDir());
        videoShow->ParentMonitorProject = P;
        videoShow->MonitorNum = M;
        videoShow->MonitorName = D;
        videoShow->setGeometry(r);
        connect(videoShow.get(), &TfVideoShow::PlayerWithoutVideo, this, &TfMain::tellVideoCannotShow);
        // A player that cannot be created is reported, and the set is built without it.
        guarded(this, "player", [&videoShow] { videoShow->CreatePlayer(); });
        auto black = std::make_unique<TfBlackScreen>(this);
        black->ParentMonitorProject = P;
        black->MonitorNum = M;
        black->MonitorName = D;
        black->setGeometry(r);
        // No show window keeps the program running once the main window has closed.
        for (QWidget* w : {static_cast<QWidget*>(imageShow.get()), static_cast<QWidget*>(videoShow.get()),
                           static_cast<QWidget*>(black.get())})
            w->setAttribute(Qt::WA_QuitOnClose, false);

        // The show windows are owned by the vectors below; the editor and the tab data keep raw
        // pointers to them.
        P->FImageShow = imageShow.get();
        P->FVideoShow = videoShow.get();
        P->FBlackScreen = black.get();
        P->FImageViewer = m_imageViewer.get();
        P->FVideoViewer = m_videoViewer.get();
        // A set whose monitor cannot be found is not primary.
        P->FIsPrimary = ScreenAt(M).has_value() && ScreenAt(M)->primary;
        // The tab's data is how SetOf and closeSetsOf find a monitor's show windows.
        data.DataObject = P;
        data.DataObject1 = imageShow.get();
        data.DataObject2 = videoShow.get();
        data.DataObject3 = black.get();
        TabsProject->SetData(index, data);
        EmbedForm(P, PanelProjects, false, TAlign::alClient);
        // The editor takes the place of the primary-monitor panel in the projects layout.
        if (auto* box = qobject_cast<QBoxLayout*>(PanelProjects->layout())) {
            box->removeWidget(P);
            box->insertWidget(box->indexOf(PanelForPrimaryMonitor), P, 1);
        }
        m_editors.push_back(P);
        m_imageShows.push_back(std::move(imageShow));
        m_videoShows.push_back(std::move(videoShow));
        m_blackScreens.push_back(std::move(black));
    }
    TabsProject->blockSignals(false);
    // The horizontal list is built 20 ms later, so the window can paint in between.
    QTimer::singleShot(20, this, &TfMain::arrangeAfterSets);
}

void TfMain::arrangeAfterSets()
{
    m_screensH = std::make_unique<TMyMonitorsScreen>(m_language, ReadMonitorList, m_grabbers, m_dpi);
    m_screensH->SetHost(this);
    m_screensH->CreateMonitorViews(ScrollBoxMonitorsH, false);
    // Shows the panel of the saved place and hides the other.
    ArrangeMonitorsViewer();
    QTimer::singleShot(40, this, &TfMain::finishFirstShowing);
}

void TfMain::finishFirstShowing()
{
    // FReady is set before the tab is chosen, so the change handler now shows the editor and
    // highlights the tile.
    FReady = true;
    // Fits the tiles once the panel has its final size.
    TimerCreateMonitorViewer->start();
    // Each added tab became the active one: with two or more the first is chosen now, which
    // shows its page and highlights its tile. With one monitor its tab is active already and
    // nothing changes: the primary monitor's notice stays and no tile is highlighted.
    if (TabsProject->count() > 1 && TabsProject->currentIndex() != 0)
        TabsProject->setCurrentIndex(0);
    // Without a settings file the projects keep their defaults.
    if (QFileInfo::exists(m_paths.Program_WorkSpaceSettingsFN))
        guarded(this, "projects", [this] {
            std::vector<ISettingsProjectEditor*> eds(m_editors.begin(), m_editors.end());
            m_settings->LoadSettings(m_paths.Program_WorkSpaceSettingsFN, TSettingsPart::Projects, this, eds);
        });
    // Each editor's options load on their own: one editor's bad values leave the others loaded.
    TMPVBasePlayer* devices = m_videoViewer ? m_videoViewer->FPlayer.get() : nullptr;
    for (TfMonitorProject* P : m_editors)
        guarded(this, "project options", [this, P, devices] {
            P->FillAudioDevicesOut(devices);
            P->LoadProjectOptions(*m_settings);
        });
    ApplyLanguage();
    m_building = false;
    // From here on the settings hold every project: a change is written a moment later.
    m_projectsLoaded = true;
    // Connected only after the load, so loading the projects schedules no save.
    for (TfMonitorProject* P : m_editors)
        connect(P, &TfMonitorProject::ProjectChanged, this, &TfMain::ScheduleSave);
    emit ProjectsLoaded();
    // A close asked for during the build gets its question now, unless a close was already
    // approved.
    if (m_closeRequested && !m_closeApproved)
        FormCloseQuery();
    m_closeRequested = false;
}

void TfMain::TabsProjectActiveTabChanged(int index)
{
    if (!FReady)
        return;
    const TProjectTabData active = TabsProject->Data(index);
    bool shown = false;
    for (TfMonitorProject* P : m_editors) {
        // The primary monitor's editor is never shown; with its tab active, every editor is hidden
        // and the notice is shown instead.
        const bool show = P->FMonitorKey == active.DataString && !P->FIsPrimary;
        if (show) {
            P->show();
            P->vst_files->setFocus();
            shown = true;
        } else {
            P->hide();
        }
    }
    PanelForPrimaryMonitor->setVisible(!shown);
    HighlightActiveMonitorViewer(index);
}

void TfMain::SetActiveTab(int index)
{
    // An index outside the tabs is ignored.
    if (index >= 0 && index < TabsProject->count())
        TabsProject->setCurrentIndex(index);
}

TMyMonitorsScreen* TfMain::LiveViewList(bool vertical) const
{
    return vertical ? m_screensV.get() : m_screensH.get();
}

TProjectTabData TfMain::SetOf(const QString& deviceName) const
{
    // Returns the first tab whose device name matches, or empty data (null objects) when none
    // does.
    for (int i = 0; i < TabsProject->count(); ++i)
        if (TabsProject->Data(i).DataString == deviceName)
            return TabsProject->Data(i);
    return {};
}

std::vector<TfMonitorProject*> TfMain::Editors() const
{
    return m_editors;
}

void TfMain::closeSetsOf(const QString& deviceName)
{
    // A monitor that went away: its show windows must not stay up on another monitor.
    const TProjectTabData set = SetOf(deviceName);
    if (set.DataObject1) {
        // The image show's loop is stopped and its pause cleared before it closes, and the video
        // stops looping, so neither starts again.
        if (set.DataObject1->TimerLoop)
            set.DataObject1->TimerLoop->stop();
        set.DataObject1->FPauseSec = 0;
        set.DataObject1->close();
    }
    if (set.DataObject2) {
        set.DataObject2->FLoop = false;
        set.DataObject2->close();
    }
    if (set.DataObject3)
        set.DataObject3->close();
}

void TfMain::SetMonitorsViewerPlace(int place)
{
    // The place is saved after the usual delay, the panel is moved, the active tile is highlighted
    // again, and the tiles are fitted.
    m_settings->FShowMonitorsPlace = place;
    ScheduleSave();
    ArrangeMonitorsViewer();
    HighlightActiveMonitorViewer(TabsProject->currentIndex());
    TimerCreateMonitorViewer->start();
}

void TfMain::ArrangeMonitorsViewer()
{
    const int p = MonitorsViewerPlace();
    // Any place outside 1 to 4, for example none yet saved, leaves the panels as they are.
    if (p < 1 || p > 4)
        return;
    const bool vertical = p <= 2;
    QFrame* shownPanel = vertical ? PanelMonitorsLiveViewV : PanelMonitorsLiveViewH;
    QFrame* otherPanel = vertical ? PanelMonitorsLiveViewH : PanelMonitorsLiveViewV;
    // The sizes are remembered before any panel is hidden, because hidden panels are not read.
    rememberPanelSizes();
    if (otherPanel->isVisible()) {
        if (TMyMonitorsScreen* list = LiveViewList(!vertical))
            for (int i = 0; i < list->Count(); ++i)
                if (TfMonitorScreen* t = list->Tile(i))
                    t->SetStop();
        otherPanel->hide();
    }
    shownPanel->show();
    if (!vertical)
        PanelBottomH->setVisible(p != 3);
    // The order from the window edge inwards: panel, splitter, projects.
    QSplitter* splitter = vertical ? SplitterMonitorsLiveViewV : SplitterMonitorsLiveViewH;
    // Left (1) and top (3) put the panel before the projects; right and bottom append it.
    const bool first = p == 1 || p == 3;
    if (first)
        splitter->insertWidget(0, shownPanel);
    else
        splitter->addWidget(shownPanel);
    splitter->setStretchFactor(splitter->indexOf(shownPanel), 0);
    // The panel gets its remembered size, at least 100 pixels, and the other side gets the rest of
    // a total that leaves it at least 100. For example, sizes [900, 300] with a remembered 250 at
    // place 2 become projects 950 and panel 250.
    const int size = std::max(100, vertical ? m_panelLiveViewV : m_panelLiveViewH);
    QList<int> sizes = splitter->sizes();
    const int total = std::max(size + 100, std::accumulate(sizes.begin(), sizes.end(), 0));
    for (int i = 0; i < splitter->count(); ++i)
        sizes[i] = splitter->widget(i) == shownPanel ? size : total - size;
    splitter->setSizes(sizes);
    // From now on rememberPanelSizes records what the operator drags.
    m_panelsArranged = true;
    // Only tiles that were stopped are started, so running ones are not started twice.
    if (TMyMonitorsScreen* list = LiveViewList(vertical))
        for (int i = 0; i < list->Count(); ++i)
            if (TfMonitorScreen* t = list->Tile(i); t && t->IsStopSet())
                t->Start_ScreenUpdate_Task();
}

void TfMain::rememberPanelSizes()
{
    // Once arranged, a panel keeps the size the operator dragged it to, also while it is
    // hidden or moved to another edge.
    if (!m_panelsArranged)
        return;
    if (PanelMonitorsLiveViewV->isVisible())
        m_panelLiveViewV = PanelMonitorsLiveViewV->width();
    if (PanelMonitorsLiveViewH->isVisible())
        m_panelLiveViewH = PanelMonitorsLiveViewH->height();
}

void TfMain::HighlightActiveMonitorViewer(int tabIndex)
{
    // Nothing is highlighted while the sets are built, or with no tab.
    if (!FReady || tabIndex < 0)
        return;
    const int p = MonitorsViewerPlace();
    if (p < 1 || p > 4)
        return;
    TMyMonitorsScreen* list = LiveViewList(p <= 2);
    if (!list)
        return;
    const QString active = TabsProject->Data(tabIndex).DataString;
    for (int i = 0; i < list->Count(); ++i) {
        TfMonitorScreen* t = list->Tile(i);
        if (!t)
            continue;
        QPalette pal = t->PanelTop->palette();
        // A tile matches the active tab by the device name on its label; every other tile falls
        // back to the Button colour with no fill.
        if (t->L_MonName->text() == active) {
            pal.setColor(QPalette::Window, kHighlightTile);
            t->PanelTop->setAutoFillBackground(true);
        } else {
            pal.setColor(QPalette::Window, palette().color(QPalette::Button));
            t->PanelTop->setAutoFillBackground(false);
        }
        t->PanelTop->setPalette(pal);
        t->chkLiveView->update();
    }
}

void TfMain::ToggleMonitorsViewer()
{
    const int p = MonitorsViewerPlace();
    if (p < 1 || p > 4)
        return;
    const bool vertical = p <= 2;
    QFrame* panel = vertical ? PanelMonitorsLiveViewV : PanelMonitorsLiveViewH;
    TMyMonitorsScreen* list = LiveViewList(vertical);
    // Hiding records the panel's size and stops its tiles; showing starts every tile of the
    // panel's list.
    if (panel->isVisible()) {
        rememberPanelSizes();
        if (list)
            for (int i = 0; i < list->Count(); ++i)
                if (TfMonitorScreen* t = list->Tile(i))
                    t->SetStop();
        panel->hide();
        return;
    }
    panel->show();
    if (list)
        for (int i = 0; i < list->Count(); ++i)
            if (TfMonitorScreen* t = list->Tile(i))
                t->Start_ScreenUpdate_Task();
}

void TfMain::TimerCreateMonitorViewerTimer()
{
    // A size change of one pixel and back makes the tiles fit the panel again.
    const int p = MonitorsViewerPlace();
    QSplitter* splitter = nullptr;
    QFrame* panel = nullptr;
    // Only the visible panel of the current place is nudged; otherwise nothing happens.
    if ((p == 1 || p == 2) && PanelMonitorsLiveViewV->isVisible()) {
        splitter = SplitterMonitorsLiveViewV;
        panel = PanelMonitorsLiveViewV;
    } else if ((p == 3 || p == 4) && PanelMonitorsLiveViewH->isVisible()) {
        splitter = SplitterMonitorsLiveViewH;
        panel = PanelMonitorsLiveViewH;
    }
    if (!splitter)
        return;
    const QList<int> sizes = splitter->sizes();
    QList<int> nudged = sizes;
    const int i = splitter->indexOf(panel);
    const int other = i == 0 ? 1 : 0;
    // The nudge moves one pixel between the panel and its neighbour, so it needs two sizes.
    if (nudged.size() < 2)
        return;
    nudged[i] += 1;
    nudged[other] -= 1;
    splitter->setSizes(nudged);
    // Both sizes are set in the same call, so the panel ends at its old size after one relayout.
    splitter->setSizes(sizes);
}

void TfMain::updateHeaderFonts(bool vertical)
{
    QWidget* header = vertical ? static_cast<QWidget*>(PanelMonitorsViewerV) : PanelMonitorsViewerH;
    const int extent = vertical ? PanelMonitorsLiveViewV->width() : PanelMonitorsLiveViewH->height();
    // Width counts for the vertical panel and height for the horizontal one. The threshold is 200
    // pixels at 96 dpi, which is 300 at 144 dpi.
    const bool wide = extent >= ScaleByDPI(200, m_dpi);
    // 10 and 8 points at 96 pixels per inch, in pixels scaled as the panels' sizes are.
    QFont f = PixelFont(header->font(), wide ? 13 : 11, m_dpi);
    f.setBold(wide);
    header->setFont(f);
    if (vertical)
        Label_PanelMonitorsViewerV->setFont(f);
    if (TMyMonitorsScreen* list = LiveViewList(vertical))
        for (int i = 0; i < list->Count(); ++i)
            if (TfMonitorScreen* t = list->Tile(i)) {
                QFont lf = t->L_MonHardwareID->font();
                lf.setBold(wide);
                t->L_MonHardwareID->setFont(lf);
            }
}

void TfMain::mmShowMonitorsViewerPopup()
{
    pmmShowMonitorViewer->setChecked(PanelMonitorsLiveViewV->isVisible() || PanelMonitorsLiveViewH->isVisible());
    const int p = MonitorsViewerPlace();
    QAction* items[] = {pmmMonitorsLiveView_L, pmmMonitorsLiveView_R, pmmMonitorsLiveView_T, pmmMonitorsLiveView_B};
    for (int i = 0; i < 4; ++i)
        items[i]->setChecked(p == i + 1);
}

bool TfMain::handleFormKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    // Both Ctrl and Alt are needed, and other modifiers may be held as well. Auto-repeat is
    // ignored, so holding a key does not switch places again and again.
    if (!(m & Qt::ControlModifier) || !(m & Qt::AltModifier) || event->isAutoRepeat())
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
        SetMonitorsViewerPlace(1);
        return true;
    case Qt::Key_Right:
        SetMonitorsViewerPlace(2);
        return true;
    case Qt::Key_Up:
        SetMonitorsViewerPlace(3);
        return true;
    case Qt::Key_Down:
        SetMonitorsViewerPlace(4);
        return true;
    case Qt::Key_T:
        ToggleMonitorsViewer();
        return true;
    default:
        return false;
    }
}

bool TfMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Key preview: the form sees each key first, once per press (the event is offered to
        // the parents too when the focused control leaves it), and passes it on.
        auto* w = static_cast<QWidget*>(watched);
        // Only the focused widget's press counts, or the window's own when nothing has focus.
        // Presses in other windows, such as the previews and dialogs, are left alone. The key is
        // never consumed.
        QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        if (w == first && w->window() == this)
            handleFormKey(static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::Resize &&
               (watched == PanelMonitorsLiveViewV || watched == PanelMonitorsLiveViewH)) {
        // Each resize of either panel sets its header font for the new extent.
        updateHeaderFonts(watched == PanelMonitorsLiveViewV);
    } else if (event->type() == QEvent::MouseButtonPress && watched == SpTBXDockTop) {
        SpTBXDockTopMouseDown(static_cast<QMouseEvent*>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}

QString TfMain::tabCaption(int index) const
{
    // Caption lines: the device name, the size from the vertical tile with the same index (0 x 0
    // without one), then the monitor model followed by "primary" or the editor's description.
    const TProjectTabData d = TabsProject->Data(index);
    const TfMonitorScreen* tile = m_screensV ? m_screensV->Tile(index) : nullptr;
    const QRect r = tile ? tile->FMonitorInfo.rect : QRect();
    QString S;
    if (d.DataObject)
        S = d.DataObject->FIsPrimary ? m_language.Text(LangText::PrimaryMonitor) : d.DataObject->edDescription->text();
    return d.DataString + QLatin1Char('\n') + QString::number(r.width()) + QStringLiteral(" x ") +
           QString::number(r.height()) + QLatin1Char('\n') + (m_screensV ? m_screensV->ModelCaption(d.DataString) : QString()) +
           QLatin1Char(' ') + S;
}

QString TfMain::monitorInfoText(const QString& deviceName, const QRect& rect) const
{
    // For example, a 1920x1080 monitor gives the device name, then "  [1920x1080] ", then its
    // model.
    return deviceName + QStringLiteral("  [") + QString::number(rect.width()) + QLatin1Char('x') +
           QString::number(rect.height()) + QStringLiteral("] ") +
           (m_screensV ? m_screensV->ModelCaption(deviceName) : QString());
}

void TfMain::followMonitors()
{
    // Every tile of both lists follows its monitor first, because the captions then read the
    // vertical tiles' new rectangles.
    for (bool vertical : {true, false})
        if (TMyMonitorsScreen* list = LiveViewList(vertical))
            for (TfMonitorScreen* t : list->Tiles())
                t->FollowMonitor();
    // The captions read the rectangle that the vertical list's tile of each monitor holds.
    for (int k = 0; k < TabsProject->count(); ++k) {
        const TProjectTabData d = TabsProject->Data(k);
        const TfMonitorScreen* tile = m_screensV ? m_screensV->Tile(k) : nullptr;
        // Tabs without an editor or a matching tile are left as they are.
        if (!d.DataObject || !tile)
            continue;
        const QString caption = tabCaption(k);
        TabsProject->setTabText(k, caption);
        TabsProject->setTabToolTip(k, caption);
        const QString info = monitorInfoText(d.DataString, tile->FMonitorInfo.rect);
        d.DataObject->L_MonitorInfo->setText(info);
        d.DataObject->L_MonitorInfo->setToolTip(info);
    }
}

void TfMain::ApplyLanguage()
{
    // First: the windows made below and from now on take Qt's texts in the language.
    m_qtTexts.Apply(m_language.Name());
    // Without a table, the texts set at creation stay.
    if (!m_language.IsLoaded())
        return;
    mmFile->setTitle(m_language.Text(LangText::MenuFile));
    pmmExit->setText(m_language.Text(LangText::Exit));
    Act_OpenExplorer->setText(m_language.Text(LangText::OpenFileManager));
    pmmExplorerWithDirs->setTitle(m_language.Text(LangText::OpenFileManagerInFolder));
    mmShowMonitorsViewer->setTitle(m_language.Text(LangText::MonitorsView));
    pmm_MonitorViewerPosition->setText(m_language.Text(LangText::MonitorsViewPosition));
    pmmMonitorsLiveView_L->setText(m_language.Text(LangText::PositionLeft));
    pmmMonitorsLiveView_R->setText(m_language.Text(LangText::PositionRight));
    pmmMonitorsLiveView_T->setText(m_language.Text(LangText::PositionTop));
    pmmMonitorsLiveView_B->setText(m_language.Text(LangText::PositionBottom));
    pmmShowMonitorViewer->setText(m_language.Text(LangText::ShowMonitorsView));
    // For example, with three screens the header reads the MonitorsView text followed by " ( 3 )".
    const QString header =
        m_language.Text(LangText::MonitorsView) + QStringLiteral(" ( ") + QString::number(ScreenCount()) + QStringLiteral(" )");
    Label_PanelMonitorsViewerV->setText(header);
    PanelMonitorsViewerH->setText(header);
    mmSettings->setTitle(m_language.Text(LangText::MenuSettings));
    mmHelp->setTitle(m_language.Text(LangText::MenuHelp));
    mmmHomePage->setText(m_language.Text(LangText::ProgramWebsite));
    Act_About->setText(m_language.Text(LangText::About));
    // Setting the texts above removed the keys from the menu items, so they are written again
    // here.
    writeKeysInTheirEnglishForm(ToolbarMainMenu);
    for (bool vertical : {true, false})
        if (TMyMonitorsScreen* list = LiveViewList(vertical))
            for (int i = 0; i < list->Count(); ++i)
                if (TfMonitorScreen* t = list->Tile(i))
                    t->ApplyLanguage();
    // The tab captions take the EDID model from the vertical list, which read the records
    // when it built its tiles.
    for (int k = 0; k < TabsProject->count(); ++k) {
        const TProjectTabData d = TabsProject->Data(k);
        if (!d.DataObject)
            continue;
        const QString caption = tabCaption(k);
        TabsProject->setTabText(k, caption);
        TabsProject->setTabToolTip(k, caption);
        d.DataObject->ApplyLanguage();
    }
    applyPreviewLanguage();
}

void TfMain::FormCloseQuery()
{
    // While one question is open, another close does not ask again.
    if (m_closeQuestion)
        return;  // already asked
    QString text = m_language.Text(LangText::CloseQuestion);
    // With more than one screen, a note is added to the question.
    if (ScreenCount() > 1)
        text += QLatin1Char('\n') + m_language.Text(LangText::CloseQuestionNote);
    m_closeQuestion = new QMessageBox(QMessageBox::Question, QStringLiteral("Vantrelo"), text,
                                      QMessageBox::Ok | QMessageBox::Cancel, this);
    m_closeQuestion->setObjectName(QStringLiteral("CloseQuestion"));
    m_closeQuestion->setAttribute(Qt::WA_DeleteOnClose);
    m_closeQuestion->setDefaultButton(QMessageBox::Cancel);
    // Window-modal and opened with open(), so closeEvent returns at once and the answer arrives
    // through finished.
    m_closeQuestion->setWindowModality(Qt::WindowModal);
    connect(m_closeQuestion, &QMessageBox::finished, this, [this](int result) {
        if (result != QMessageBox::Ok)
            return;
        // A failed save answered with Cancel keeps the window open.
        if (!SaveSettingsOrAskToClose())
            return;
        // The approval makes the next closeEvent accept.
        m_closeApproved = true;
        close();
    });
    m_closeQuestion->open();
}

void TfMain::closeEvent(QCloseEvent* event)
{
    if (m_closeApproved) {
        event->accept();
        // The program ends here, whatever show windows are up. Not quit(): that would close
        // (and so destroy) every window first, also those the players still draw into; the
        // players are stopped before their windows go when the main window is destroyed.
        if (QThread::currentThread()->loopLevel() > 0)  // not while nothing runs the loop
            QCoreApplication::exit(0);
        return;
    }
    // The question is asked without blocking; OK closes the window again. A close requested
    // while the first showing builds the sets is asked once they are built.
    event->ignore();
    // While the sets are built, the close is remembered and asked once finishFirstShowing runs.
    if (m_building || !FReady)
        m_closeRequested = true;
    else
        FormCloseQuery();
}

TSaveResult TfMain::saveSettings()
{
    // A write in progress ends first, so this newer state is the last one written. Its
    // last step is dropped; this save makes its own document current.
    m_autoSave.stopAndWait();
    if (m_settingsLost)
        return {TSaveResult::HeldByAnother, {}, {}};  // told already; nothing of this copy's is written any more
    std::vector<ISettingsProjectEditor*> eds(m_editors.begin(), m_editors.end());
    TSaveResult saved;
    try {
        saved = m_settings->SaveSettings(m_paths.Program_WorkSpaceSettingsFN, *this, eds);
    } catch (const std::exception& e) {
        saved.error = QString::fromUtf8(e.what());
    }
    // Only a written save clears the pending flag; after a failure the changes stay pending for
    // the next try.
    if (saved.outcome == TSaveResult::Written) {
        m_savePending = false;
        TimerAutoSave->stop();
    }
    return saved;
}

bool TfMain::SaveSettingsOrAskToClose()
{
    const TSaveResult saved = saveSettings();
    // When another copy holds the settings, the notice is shown and the window may close, since
    // nothing more can be saved.
    if (saved.outcome == TSaveResult::HeldByAnother) {
        SettingsTakenOver(saved.holder, true);  // the operator reads it before the program ends
        return true;
    }
    // A failed write asks whether to close without saving; Cancel keeps the window.
    return saved.outcome == TSaveResult::Written ||
           AskOkCancel(this, QStringLiteral("The settings cannot be saved to %1:\n%2\n\n"
                                            "Close Vantrelo without saving them?")
                                 .arg(m_paths.Program_WorkSpaceSettingsFN, saved.error));
}

void TfMain::CloseWithoutQuestion()
{
    // Nothing is saved before the projects are loaded, because the settings would not yet hold
    // every project.
    if (m_projectsLoaded) {
        const TSaveResult saved = saveSettings();
        if (saved.outcome == TSaveResult::HeldByAnother)
            SettingsTakenOver(saved.holder);
        else if (saved.outcome == TSaveResult::Failed)
            qWarning("Vantrelo: the settings cannot be saved to %s: %s",
                     qPrintable(m_paths.Program_WorkSpaceSettingsFN), qPrintable(saved.error));
    }
    if (m_closeQuestion)
        m_closeQuestion->reject();
    m_closeApproved = true;
    close();
    // A window that was never shown gets no close event: end the loop all the same.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void TfMain::SetSettingsLock(TSettings::LockCheck check)
{
    m_settings->SetLockCheck(std::move(check));
}

void TfMain::SettingsTakenOver(const QString& holder, bool waitForIt)
{
    // The notice is given once; after it nothing is saved and the autosave timer stays stopped.
    if (m_settingsLost)
        return;
    m_settingsLost = true;
    m_savePending = false;
    TimerAutoSave->stop();
    const QString text =
        holder.isEmpty()
            ? m_language.TextOr(LangText::SettingsWrittenByAnother,
                                QStringLiteral("Another copy of Vantrelo has saved the projects meanwhile.\n\n"
                                               "Changes made in this copy from now on are not saved; its shows keep "
                                               "running."))
            : m_language
                  .TextOr(LangText::SettingsTakenOver,
                          QStringLiteral("The projects are now held by the copy of Vantrelo on the computer %1.\n\n"
                                         "Changes made in this copy from now on are not saved; its shows keep running."))
                  .arg(holder);
    qWarning("Vantrelo: %s", qPrintable(text));
    // The close path passes true to use ShowNotice, so the text is read before the program ends;
    // other callers open the notice with OpenNotice.
    if (waitForIt)
        ShowNotice(this, text);
    else
        OpenNotice(this, text);
}

void TfMain::ScheduleSave()
{
    // Changes are ignored before the projects load, after a close is approved, and once another
    // copy holds the settings.
    if (!m_projectsLoaded || m_closeApproved || m_settingsLost)
        return;
    // The count lets autoSaveDone tell whether changes came in while a write ran.
    ++m_changeCount;
    if (!m_savePending) {
        m_savePending = true;
        m_firstUnsaved.start();
    }
    // Debounced: a burst of changes (typing, dragging the volume) is one save, but a
    // steady stream of them still reaches the disk within the longest delay.
    const qint64 left = kAutoSaveMaxDelayMs - m_firstUnsaved.elapsed();
    // The wait is clamped between 0 and kAutoSaveDelayMs. At first the timer waits the full delay.
    // Once the first unsaved change is older than kAutoSaveMaxDelayMs less that delay, it waits
    // only what remains. Past the maximum it fires at once.
    TimerAutoSave->start(int(std::clamp<qint64>(left, 0, kAutoSaveDelayMs)));
}

bool TfMain::SavePendingChanges()
{
    // With nothing pending this succeeds without writing.
    if (!m_savePending)
        return true;
    const TSaveResult saved = saveSettings();
    if (saved.outcome == TSaveResult::HeldByAnother)
        SettingsTakenOver(saved.holder);
    // A write that another copy took over counts as done, because nothing more can be saved.
    if (saved.outcome != TSaveResult::Failed) {
        m_autoSaveProblem.clear();
        return true;
    }
    // Still pending, but not tried in a loop: the next change (after the usual delay), the
    // close or the end tries again.
    TimerAutoSave->stop();
    autoSaveFailed(saved.error);
    return false;
}

void TfMain::StartAutoSave()
{
    if (!m_savePending || m_closeApproved || m_settingsLost)
        return;
    // Only one write runs at a time; this one tries again a tenth of the delay later.
    if (m_autoSave.isRunning()) {
        TimerAutoSave->start(kAutoSaveDelayMs / 10);  // one save at a time: after this one
        return;
    }
    std::vector<ISettingsProjectEditor*> eds(m_editors.begin(), m_editors.end());
    // The snapshot is taken on the main thread, where the editors live; only the file write runs
    // on the loop's thread.
    auto snapshot = std::make_shared<TSettingsSnapshot>();
    try {
        *snapshot = m_settings->TakeSnapshot(*this, eds);
    } catch (const std::exception& e) {
        autoSaveFailed(QString::fromUtf8(e.what()));
        return;
    }
    TSettings* settings = m_settings.get();  // lives until the loop has been stopped
    // The change count at snapshot time travels with the write, so autoSaveDone can tell whether
    // newer changes are still unsaved.
    m_autoSave.start([this, settings, snapshot, changeCount = m_changeCount,
                      fileName = m_paths.Program_WorkSpaceSettingsFN](TaskLoop::Context& ctx) {
        nlohmann::ordered_json doc;
        TSaveResult saved;
        try {
            saved = settings->WriteSnapshot(fileName, *snapshot, doc);
        } catch (const std::exception& e) {
            saved.error = QString::fromUtf8(e.what());
        }
        // The result is handled on the main thread by autoSaveDone.
        ctx.runOnMain([&] { autoSaveDone(changeCount, saved, doc); });
    });
}

void TfMain::autoSaveDone(quint64 changeCount, const TSaveResult& saved, nlohmann::ordered_json& doc)
{
    if (saved.outcome == TSaveResult::HeldByAnother) {
        SettingsTakenOver(saved.holder);
        return;
    }
    // A differing count means changes arrived after the snapshot, and their own timer is running.
    const bool newerChanges = changeCount != m_changeCount;
    if (saved.outcome == TSaveResult::Written) {
        // Adopting the written document makes it the one the settings hold from now on.
        m_settings->Adopt(std::move(doc));
        m_autoSaveProblem.clear();
        if (!newerChanges)
            m_savePending = false;  // the timer of a newer change is running already
        return;
    }
    // After a failure, the timer is stopped only when no newer change is waiting; a newer change's
    // timer still runs and tries again.
    if (!newerChanges)
        TimerAutoSave->stop();
    autoSaveFailed(saved.error);
}

void TfMain::autoSaveFailed(const QString& error)
{
    // The maximum delay counts again from the failure, so the next change waits the usual delay
    // instead of firing at once.
    m_firstUnsaved.start();
    qWarning("Vantrelo: the settings cannot be saved to %s: %s", qPrintable(m_paths.Program_WorkSpaceSettingsFN),
             qPrintable(error));
    // A notice is opened only for an error text different from the last one; a successful save
    // clears it, so the same error later is told again.
    if (error != m_autoSaveProblem) {
        m_autoSaveProblem = error;
        OpenNotice(this, m_language
                             .TextOr(LangText::SettingsNotSaved,
                                     QStringLiteral("The settings cannot be saved to %1:\n%2\n\n"
                                                    "Vantrelo tries again with your next change and when it closes."))
                             .arg(m_paths.Program_WorkSpaceSettingsFN, error));
    }
}

void TfMain::tellVideoCannotShow(const QString& reason)
{
    // Every player of the run finds the same display and configuration: one notice is enough.
    if (m_videoCannotShowTold)
        return;
    m_videoCannotShowTold = true;
    QString text = m_language.TextOr(LangText::VideoCannotShow,
                                     QStringLiteral("Videos cannot be shown on this display: the player's video output "
                                                    "could not be opened. Videos play with their sound only."));
    const QString configFile = TMPVBasePlayer::ConfigFileOf(m_paths.PlayerConfigDir());
    // The configuration hint is added only when that file exists.
    if (QFileInfo::exists(configFile))
        text += QStringLiteral("\n\n")
            + m_language
                  .TextOr(LangText::VideoOutputConfig,
                          QStringLiteral("The player's configuration file %1 may name a video output (vo) this "
                                         "display lacks."))
                  .arg(QDir::toNativeSeparators(configFile));
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n")
            + m_language.TextOr(LangText::VideoOutputReason, QStringLiteral("The player reported: %1")).arg(reason);
    qWarning("Vantrelo: videos play without their picture: %s", qPrintable(reason));
    // The notice is named so it can be found by its object name.
    OpenNotice(this, text)->setObjectName(QStringLiteral("VideoCannotShowNotice"));
}

void TfMain::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Position, size and window state are part of the settings; ScheduleSave ignores them until
    // the projects are loaded.
    ScheduleSave();
}

void TfMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    ScheduleSave();
}

void TfMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ScheduleSave();
}

void TfMain::FormDestroy()
{
    // Removed first, so no event reaches the window while its parts are freed.
    qApp->removeEventFilter(this);
    // Ask every capture loop to stop; nothing waits here.
    for (bool vertical : {true, false})
        if (TMyMonitorsScreen* list = LiveViewList(vertical))
            for (int i = 0; i < list->Count(); ++i)
                if (TfMonitorScreen* t = list->Tile(i))
                    t->SetStop();
    // Per set: image show (its loop ends first), video show (its player goes with it),
    // black screen, then the editor, whose video panel the video show still used.
    for (size_t i = 0; i < m_editors.size(); ++i) {
        if (i < m_imageShows.size() && m_imageShows[i]) {
            m_imageShows[i]->close();
            m_imageShows[i].reset();
        }
        if (i < m_videoShows.size() && m_videoShows[i]) {
            m_videoShows[i]->close();
            m_videoShows[i].reset();
        }
        if (i < m_blackScreens.size())
            m_blackScreens[i].reset();
        delete m_editors[i];  // a child of PanelProjects, freed before the panel
    }
    m_editors.clear();
    // The previews, both tile lists and the settings go after the sets that point at them.
    m_imageViewer.reset();
    m_videoViewer.reset();
    m_screensH.reset();
    m_screensV.reset();
    m_settings.reset();
}

ISettingsMainWindow::State TfMain::SettingsState() const
{
    State st;
    // A minimised window keeps its normal bounds; a maximised one gives its maximised bounds.
    st.bounds = isMinimized() ? normalGeometry() : geometry();
    // A hidden panel reports the size it had when it was last visible.
    st.panelLiveViewH = PanelMonitorsLiveViewH->isVisible() ? PanelMonitorsLiveViewH->height() : m_panelLiveViewH;
    st.panelLiveViewV = PanelMonitorsLiveViewV->isVisible() ? PanelMonitorsLiveViewV->width() : m_panelLiveViewV;
    return st;
}

void TfMain::ApplySettingsState(const State& state)
{
    // Kept for placeOnSavedMonitor, which picks the monitor from these bounds at first showing.
    m_savedBounds = state.bounds;
    setGeometry(state.bounds);
    m_panelLiveViewH = state.panelLiveViewH;
    m_panelLiveViewV = state.panelLiveViewV;
}

bool TfMain::SettingsMaximized() const
{
    return isMaximized();
}

QString TfMain::SettingsLanguage() const
{
    return m_language.Name();
}

void TfMain::ShowSettingsProblem(const QString& text)
{
    // The window is not shown yet while the main window's part loads: tell the user once it is up.
    QTimer::singleShot(0, this, [text] { ShowWarning(nullptr, text); });
}
