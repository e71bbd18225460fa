/*
 * Builds a DPI-scaled Qt editor for one monitor's project. It holds a file list backed by
 * TProjectModel, show-mode buttons, an image pause, and video controls for audio device, speed,
 * rotation, volume and mute. Each control writes into a TProjectOptions model. Changes to that
 * model, or to the list's entries, raise ProjectChanged. The constructor builds the panels in a
 * fixed order, sets defaults in FormCreate and connects the change signals last. Loaded options
 * flow from settings into the model and then back into the controls through showOptions. The
 * Get*File methods pick a row by file type, record it as handed out and report its file name.
 */
#include "ui/monitor_project.h"

#include "core/common.h"
#include "core/events.h"
#include "core/lang.h"
#include "player/mpv_player.h"
#include "show/video_show.h"
#include "project/options_model.h"
#include "project/project_model.h"
#include "project/thumbnail_loader.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "ui/file_list.h"
#include "ui/group_buttons.h"
#include "widgets/data_module.h"
#include "widgets/widget_util.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The value of the button that is down; none when all are up.
template <size_t N>
std::optional<int> downValue(const std::array<QToolButton*, N>& buttons, const std::array<int, N>& values)
{
    // Scans in array order and returns the value paired with the first checked button, so
    // buttons[i] must line up with values[i].
    for (size_t i = 0; i < N; ++i)
        if (buttons[i]->isChecked())
            return values[i];
    return std::nullopt;
}

// A default QColor is invalid, so without a colour the panel keeps the inherited background; with
// one, the Window role is filled by auto-fill.
QFrame* makePanel(QWidget* parent, const QString& name, const QColor& colour = {})
{
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    if (colour.isValid()) {
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, colour);
        p->setPalette(pal);
        p->setAutoFillBackground(true);
    }
    return p;
}

// `at` and the font's pixel height are given at 96 pixels per inch and scaled to `dpi`.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, QPoint at, int pixelSize, int dpi,
                  bool bold = false)
{
    // adjustSize fixes the label to the current text at the scaled font, so any later setText
    // needs another adjustSize, as ApplyLanguage does.
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f = PixelFont(l->font(), pixelSize, dpi);
    f.setBold(bold);
    l->setFont(f);
    l->move(ScaleByDPI(at, dpi));
    l->adjustSize();
    return l;
}

QToolButton* makeFlatButton(QWidget* parent, const QString& name, const QRect& geometry, int dpi)
{
    // Buttons take no keyboard focus and their geometry, given at 96 dpi, is scaled like the
    // labels' positions.
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setGeometry(ScaleByDPI(geometry, dpi));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The label and the accessible name follow the caption.
void setCaption(QToolButton* b, const QString& text)
{
    b->setText(text);
    b->setAccessibleName(text);
}

}  // namespace

// With no OnPaint callback set, the widget paints nothing.
void TBarWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (OnPaint)
        OnPaint(p);
}

// The order matters: PanelOptions is created as a child of PanelFiles, buildActions needs the top
// buttons and vst_files, and connectChangeSignals runs last.
TfMonitorProject::TfMonitorProject(const TLanguage& language, QWidget* parent, TDM* dm, int dpi)
    : QWidget(parent), m_language(language), m_dm(dm), m_dpi(dpi), m_thumbnailBox(ThumbnailBox(dpi)), m_model(new TProjectModel(this)),
      m_options(new TProjectOptions(this))
{
    setObjectName(QStringLiteral("fMonitorProject"));
    resize(ScaleByDPI(QSize(893, 560), m_dpi));
    setFont(PixelFont(font(), 12, m_dpi));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildTop();
    root->addWidget(PanelTop);

    PanelFiles = makePanel(this, QStringLiteral("Panel1"), palette().color(QPalette::Base));
    auto* p1 = new QVBoxLayout(PanelFiles);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->setSpacing(0);
    // m_dm may be null, in which case the list gets no small system image list.
    vst_files = new TFileListView(m_thumbnailBox, m_dpi, m_dm ? m_dm->SysImageListSmall : nullptr, PanelFiles);
    vst_files->SetProjectModel(m_model);
    // Stretch 1 gives the list all spare height, so the fixed 130-pixel options panel stays at the
    // bottom.
    p1->addWidget(vst_files, 1);
    buildOptions();
    p1->addWidget(PanelOptions);
    root->addWidget(PanelFiles, 1);
    buildActions();
    FormCreate();
    setupShows();
    setupFileActions();
    connectChangeSignals();
}

TfMonitorProject::~TfMonitorProject() = default;

void TfMonitorProject::connectChangeSignals()
{
    // One lambda serves every structural change of the list and every options change.
    const auto changed = [this] { emit ProjectChanged(); };
    // The list: entries added, removed, moved or marked. Thumbnails, the bold current file
    // and the files' facts read after the load are not saved.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(m_model, &QAbstractItemModel::modelReset, this, changed);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // Only a change whose roles list equals exactly one of these three sets is
                // ignored. An empty roles list (all roles) or a mix such as thumbnail plus display
                // text still counts as a project change.
                if (roles != QList<int>{TProjectModel::ThumbnailRole} && roles != QList<int>{Qt::FontRole} &&
                    roles != TProjectModel::FactsRoles())
                    emit ProjectChanged();
            });
    // The options: each control writes into the model, whose changes are the project's.
    connect(m_options, &TProjectOptions::changed, this, changed);
    connect(edDescription, &QLineEdit::textChanged, m_options, &TProjectOptions::SetDescription);
    connect(ed_PauseSec, &QSpinBox::valueChanged, m_options, &TProjectOptions::SetPauseSec);
    connect(TrackBar_Volume, &QSlider::valueChanged, m_options, &TProjectOptions::SetVolume);
    // Clearing the box reports index -1, which stores no device rather than an empty name;
    // otherwise the item's data (the device name) is stored.
    connect(cbAudioDevicesOut, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_options->SetAudioDevice(i < 0 ? std::nullopt
                                        : std::optional<QString>(cbAudioDevicesOut->itemData(i).toString()));
    });
    // Each toggle recomputes the value from the whole group, so the last call after a switch sees
    // the final state even if an intermediate call saw two buttons up.
    for (QToolButton* b : btnVideoSpeed)
        connect(b, &QToolButton::toggled, this,
                [this] { m_options->SetSpeedTenths(downValue(btnVideoSpeed, Options::kSpeedTenths)); });
    for (QToolButton* b : btnRotate)
        connect(b, &QToolButton::toggled, this,
                [this] { m_options->SetRotation(downValue(btnRotate, Options::kRotations)); });
}

void TfMonitorProject::buildTop()
{
    // The top strip is a fixed 45 pixels high at 96 dpi, scaled.
    PanelTop = makePanel(this, QStringLiteral("PanelTop"), palette().color(QPalette::Base));
    PanelTop->setFixedHeight(ScaleByDPI(45, m_dpi));
    auto* row = new QHBoxLayout(PanelTop);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    PanelMonitorInfo = makePanel(PanelTop, QStringLiteral("PanelMonitorInfo"));
    PanelMonitorInfo->setFixedWidth(ScaleByDPI(320, m_dpi));
    PanelMonitorInfo->setFrameShape(QFrame::StyledPanel);
    // Left empty here and cleared again in FormCreate.
    L_MonitorInfo = makeLabel(PanelMonitorInfo, QStringLiteral("L_MonitorInfo"), QString(), {2, 2}, 13, m_dpi, true);
    L_MonitorInfo->setFixedWidth(ScaleByDPI(314, m_dpi));
    edDescription = new QLineEdit(PanelMonitorInfo);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edDescription->setGeometry(ScaleByDPI(QRect(2, 22, 293, 21), m_dpi));
    edDescription->setFrame(false);
    edDescription->setPlaceholderText(QStringLiteral("Описание монитора"));
    edDescription->setToolTip(QStringLiteral("Описание монитора"));
    edDescription->setAccessibleName(QStringLiteral("Описание монитора"));
    {
        edDescription->setFont(PixelFont(edDescription->font(), 13, m_dpi));
        QPalette pal = edDescription->palette();
        // Description text is drawn in navy.
        pal.setColor(QPalette::Text, QColor(0, 0, 128));
        edDescription->setPalette(pal);
    }
    row->addWidget(PanelMonitorInfo);

    PanelTopButtons = makePanel(PanelTop, QStringLiteral("PanelTopButtons"));
    PanelTopButtons->setFixedWidth(ScaleByDPI(436, m_dpi));
    btnAddImages = makeFlatButton(PanelTopButtons, QStringLiteral("SpTBXButton1"), {1, 1, 80, 43}, m_dpi);
    btnAddVideo = makeFlatButton(PanelTopButtons, QStringLiteral("SpTBXButton2"), {83, 1, 80, 43}, m_dpi);
    // The delete buttons are wider (120) than the add buttons (80) and start after a gap from 163
    // to 182.
    btnDeleteImages = makeFlatButton(PanelTopButtons, QStringLiteral("SpTBXButton3"), {182, 1, 120, 43}, m_dpi);
    btnDeleteVideo = makeFlatButton(PanelTopButtons, QStringLiteral("SpTBXButton4"), {303, 1, 120, 43}, m_dpi);
    // Their captions come from the bound actions in buildActions.
    for (QToolButton* b : {btnAddImages, btnAddVideo, btnDeleteImages, btnDeleteVideo})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(PanelTopButtons);
    // The stretch takes any extra width, so the two panels keep their fixed widths of 320 and 436.
    row->addStretch(1);
}

void TfMonitorProject::buildOptions()
{
    PanelOptions = makePanel(PanelFiles, QStringLiteral("PanelOptions"));
    PanelOptions->setFixedHeight(ScaleByDPI(130, m_dpi));
    auto* row = new QHBoxLayout(PanelOptions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    PanelShows = makePanel(PanelOptions, QStringLiteral("Panel3"));
    PanelShows->setFixedWidth(ScaleByDPI(559, m_dpi));
    // All six show buttons share one group, each built with tag 0.
    ShowGroup = new TGroupButtons(this);
    btnShow_DeskTop = MakeGroupButton(PanelShows, QStringLiteral("btnShow_DeskTop"),
                                      QStringLiteral("Показать рабочий стол"), {4, 3, 145, 30}, 0, m_dpi);
    btnShow_BlackScreen = MakeGroupButton(PanelShows, QStringLiteral("btnShow_BlackScreen"),
                                          QStringLiteral("Черный пустой экран"), {4, 35, 145, 30}, 0, m_dpi);
    btnShow_SelectedImage = MakeGroupButton(PanelShows, QStringLiteral("btnShow_SelectedImage"),
                                            QStringLiteral("Выбранный файл с картинкой"), {152, 3, 215, 30}, 0, m_dpi);
    btnShow_ImagesLoop = MakeGroupButton(PanelShows, QStringLiteral("btnShow_ImagesLoop"),
                                         QStringLiteral("Все файлы с картинками (по кругу)"), {152, 35, 215, 30}, 0, m_dpi);
    btnShow_SelectedVideo = MakeGroupButton(PanelShows, QStringLiteral("btnShow_SelectedVideo"),
                                            QStringLiteral("Выбранный файл с видео"), {370, 3, 185, 30}, 0, m_dpi);
    btnShow_VideoLoop = MakeGroupButton(PanelShows, QStringLiteral("btnShow_VideoLoop"),
                                        QStringLiteral("Все файлы с видео (по кругу)"), {370, 35, 185, 30}, 0, m_dpi);
    // The rule is appended so the style set by MakeGroupButton is kept; the colour applies only
    // while the button is not checked.
    btnShow_SelectedImage->setStyleSheet(btnShow_SelectedImage->styleSheet() +
                                         QStringLiteral("QToolButton:!checked { color: green; }"));
    btnShow_SelectedVideo->setStyleSheet(btnShow_SelectedVideo->styleSheet() +
                                         QStringLiteral("QToolButton:!checked { color: blue; }"));
    for (QToolButton* b : {btnShow_DeskTop, btnShow_BlackScreen, btnShow_SelectedImage, btnShow_ImagesLoop,
                           btnShow_SelectedVideo, btnShow_VideoLoop})
        ShowGroup->Add(b);

    L_PauseForImage = makeLabel(PanelShows, QStringLiteral("L_PauseForImage"),
                                QStringLiteral("Пауза (для смены картинок по кругу), сек:"), {4, 72}, 12, m_dpi);
    ed_PauseSec = new QSpinBox(PanelShows);
    ed_PauseSec->setObjectName(QStringLiteral("ed_PauseSec"));
    ed_PauseSec->setGeometry(ScaleByDPI(QRect(296, 69, 120, 23), m_dpi));
    // The spin box starts at the lowest allowed pause; loaded options replace it in showOptions.
    ed_PauseSec->setRange(TProjectOptionsData::kPauseSecMin, TProjectOptionsData::kPauseSecMax);
    ed_PauseSec->setValue(TProjectOptionsData::kPauseSecMin);
    ed_PauseSec->setSingleStep(1);
    ed_PauseSec->setAccessibleName(L_PauseForImage->text());
    buildVideoControls();
    row->addWidget(PanelShows);

    PanelPlayOptions = makePanel(PanelOptions, QStringLiteral("Panel4"));
    // Resizes of this panel reach eventFilter, which widens the device box to match.
    PanelPlayOptions->installEventFilter(this);
    L_AudioOut = makeLabel(PanelPlayOptions, QStringLiteral("L_AudioOut"), QStringLiteral("Вывод звука для видео:"), {4, 2}, 12, m_dpi);
    cbAudioDevicesOut = new QComboBox(PanelPlayOptions);
    cbAudioDevicesOut->setObjectName(QStringLiteral("cbAudioDevicesOut"));
    cbAudioDevicesOut->setGeometry(ScaleByDPI(QRect(4, 20, 325, 23), m_dpi));
    cbAudioDevicesOut->setEditable(false);  // only devices the player offers can be chosen
    cbAudioDevicesOut->setMaxVisibleItems(17);
    cbAudioDevicesOut->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbAudioDevicesOut->setAccessibleName(L_AudioOut->text());
    // activated fires only on a user's pick, never on programmatic index changes, so the running
    // video switches device only when the user chooses.
    connect(cbAudioDevicesOut, &QComboBox::activated, this, [this](int) { cbAudioDevicesOutCloseUp(); });

    L_SpeedVideo = makeLabel(PanelPlayOptions, QStringLiteral("L_SpeedVideo"), QStringLiteral("Скорость:"), {4, 49}, 12, m_dpi);
    SpeedGroup = new TGroupButtons(this);
    // The loop below reads eight entries from both this table and kSpeedTags, which must stay the
    // same length and order.
    static const char* const kSpeedNames[8] = {"btnVideoSpeed_02", "btnVideoSpeed_05", "btnVideoSpeed_10",
                                               "btnVideoSpeed_12", "btnVideoSpeed_15", "btnVideoSpeed_17",
                                               "btnVideoSpeed_20", "btnVideoSpeed_30"};
    for (size_t i = 0; i < 8; ++i) {
        const int tag = kSpeedTags[i];
        // The tag is in tenths: a tag of 12 gives "x1.2" and a tag of 5 gives "x0.5".
        const QString caption = QStringLiteral("x%1.%2").arg(tag / 10).arg(tag % 10);
        // Buttons step 32 pixels from x 72, so the eighth starts at 296 and ends at 326.
        btnVideoSpeed[i] = MakeGroupButton(PanelPlayOptions, QString::fromLatin1(kSpeedNames[i]), caption,
                                           {72 + 32 * int(i), 45, 30, 24}, tag, m_dpi);
        SpeedGroup->Add(btnVideoSpeed[i]);
    }
    L_Rotate = makeLabel(PanelPlayOptions, QStringLiteral("L_Rotate"), QStringLiteral("Поворот:"), {4, 75}, 12, m_dpi);
    RotateGroup = new TGroupButtons(this);
    for (size_t i = 0; i < 4; ++i) {
        const int tag = kRotateTags[i];
        // The tag serves as the angle in both the object name and the caption; a tag of 90 gives
        // "btnRotate90" and "90°".
        btnRotate[i] = MakeGroupButton(PanelPlayOptions, QStringLiteral("btnRotate%1").arg(tag),
                                       QStringLiteral("%1°").arg(tag), {136 + 32 * int(i), 71, 30, 24}, tag, m_dpi);
        RotateGroup->Add(btnRotate[i]);
    }
    // Stretch 1 lets this panel take the remaining width, which eventFilter passes on to the
    // device box.
    row->addWidget(PanelPlayOptions, 1);
}

void TfMonitorProject::buildVideoControls()
{
    PanelVideoControls = makePanel(PanelShows, QStringLiteral("PanelVideoControls"));
    // The strip sits at y 95 with height 35, so it ends at 130, the full height of PanelOptions.
    PanelVideoControls->setGeometry(ScaleByDPI(QRect(0, 95, 559, 35), m_dpi));
    PanelMpvButtons = makePanel(PanelVideoControls, QStringLiteral("PanelMpvButtons"));
    PanelMpvButtons->setGeometry(ScaleByDPI(QRect(0, 0, 35, 35), m_dpi));
    btnVideoPlayPause = makeFlatButton(PanelMpvButtons, QStringLiteral("btnVideoPlayPause"), {0, 0, 30, 35}, m_dpi);
    // m_dm may be null here as in the constructor; PlayerIcon receives it as is.
    btnVideoPlayPause->setIcon(PlayerIcon(m_dm, TDM::kPlay));
    btnVideoPlayPause->setIconSize(ScaleByDPI(QSize(24, 24), m_dpi));
    btnVideoPlayPause->setAccessibleName(QStringLiteral("Play / pause"));
    btnVideoPlayPause->setToolTip(QStringLiteral("Play / pause"));
    L_MPV_Time1 = makeLabel(PanelVideoControls, QStringLiteral("L_MPV_Time1"), QStringLiteral("00:00:00"), {40, 4}, 12, m_dpi);
    L_MPV_Time2 = makeLabel(PanelVideoControls, QStringLiteral("L_MPV_Time2"), QStringLiteral("00:00:00"), {40, 19}, 12, m_dpi);
    // Room for any "hh:nn:ss" in the labels' font; the bar and the file name start clear of it.
    const QFontMetrics timeMetrics(L_MPV_Time1->font());
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, timeMetrics.horizontalAdvance(QLatin1Char(c)));
    // The width fits six of the widest digit, two colons and 2 scaled pixels. With digits 7 pixels
    // and a colon 3 pixels wide, that is 42 + 6 + 2 = 50.
    const int timeWidth = 6 * digit + 2 * timeMetrics.horizontalAdvance(QLatin1Char(':')) + ScaleByDPI(2, m_dpi);
    L_MPV_Time1->setFixedWidth(timeWidth);
    L_MPV_Time2->setFixedWidth(timeWidth);
    // The bar never starts before 90 scaled pixels. With a 50-pixel time width at 96 dpi it starts
    // at 40 + 50 + 8 = 98, leaving 300 pixels up to 398.
    const int barLeft = std::max(ScaleByDPI(90, m_dpi), ScaleByDPI(40, m_dpi) + timeWidth + ScaleByDPI(8, m_dpi));
    const int barRight = ScaleByDPI(398, m_dpi);  // clear of the volume controls
    PaintBox_Progress = new TBarWidget(PanelVideoControls);
    PaintBox_Progress->setObjectName(QStringLiteral("PaintBox_Progress"));
    PaintBox_Progress->setGeometry(barLeft, ScaleByDPI(7, m_dpi), barRight - barLeft, ScaleByDPI(12, m_dpi));
    L_VideoStatus = makeLabel(PanelVideoControls, QStringLiteral("L_VideoStatus"), QString(), {0, 20}, 11, m_dpi);
    // The x from makeLabel is replaced by barLeft, which is already in device pixels and so is not
    // scaled again.
    L_VideoStatus->move(barLeft, L_VideoStatus->y());
    L_VideoStatus->setFixedWidth(barRight - barLeft);
    PanelMpvAudio = makePanel(PanelVideoControls, QStringLiteral("PanelMpvAudio"));
    // The audio panel is right-aligned at 411 to 559, so barRight at 398 leaves a 13-pixel gap
    // before it.
    PanelMpvAudio->setGeometry(ScaleByDPI(QRect(559 - 148, 0, 148, 35), m_dpi));
    TrackBar_Volume = new QSlider(Qt::Horizontal, PanelMpvAudio);
    TrackBar_Volume->setObjectName(QStringLiteral("TrackBar_Volume"));
    TrackBar_Volume->setGeometry(ScaleByDPI(QRect(8, 3, 98, 22), m_dpi));
    TrackBar_Volume->setRange(0, 100);
    TrackBar_Volume->setValue(100);
    TrackBar_Volume->setPageStep(5);
    TrackBar_Volume->setAccessibleName(QStringLiteral("Volume"));
    // The slider drives the player directly here, and the options model through
    // connectChangeSignals.
    connect(TrackBar_Volume, &QSlider::valueChanged, this, &TfMonitorProject::TrackBar_VolumeChange);
    btnVolumeMute = makeFlatButton(PanelMpvAudio, QStringLiteral("btnVolumeMute"), {114, 1, 30, 30}, m_dpi);
    btnVolumeMute->setIconSize(ScaleByDPI(QSize(24, 24), m_dpi));
    btnVolumeMute->setAccessibleName(QStringLiteral("Mute"));
    btnVolumeMute->setToolTip(QStringLiteral("Mute"));
    // This also writes mute off into the options model. It runs before connectChangeSignals, so it
    // raises no ProjectChanged.
    SetMuteIcon(kMuteOffIcon);
}

void TfMonitorProject::buildActions()
{
    // Each action is owned by the form and named for lookup.
    const auto make = [this](const char* name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    Act_AddImages = make("Act_AddImages", QStringLiteral("Добавить картинки"));
    Act_AddVideo = make("Act_AddVideo", QStringLiteral("Добавить видео"));
    Act_DeleteAll = make("Act_DeleteAll", QStringLiteral("Удалить всё"));
    Act_DeleteSelected = make("Act_DeleteSelected", QStringLiteral("Удалить выделенное"));
    Act_DeleteImages = make("Act_DeleteImages", QStringLiteral("Удалить из списка картинки"));
    Act_DeleteVideo = make("Act_DeleteVideo", QStringLiteral("Удалить из списка видео"));
    Act_OpenInExplorer = make("Act_OpenInExplorer", QStringLiteral("Открыть в проводнике"));
    // The four top buttons show their action's caption, wrapped to the button's width.
    const std::pair<QToolButton*, QAction*> bound[] = {{btnAddImages, Act_AddImages}, {btnAddVideo, Act_AddVideo},
                                                       {btnDeleteImages, Act_DeleteImages}, {btnDeleteVideo, Act_DeleteVideo}};
    for (const auto& [b, a] : bound) {
        // Init-captures copy the two pointers so the lambda outlives the loop. The wrapped text
        // becomes the visible caption, then the accessible name is reset to the unwrapped action
        // text.
        const auto sync = [b = b, a = a] {
            setCaption(b, WrapToWidth(a->text(), b->fontMetrics(), b->width() - 6));
            b->setAccessibleName(a->text());
        };
        sync();
        // QAction::changed fires on setText, so ApplyLanguage re-wraps the captions. Using b as
        // context drops the connection when the button goes.
        connect(a, &QAction::changed, b, sync);
        connect(b, &QToolButton::clicked, a, &QAction::trigger);
    }

    pm_Files = new QMenu(this);
    pm_Files->setObjectName(QStringLiteral("pm_Files"));
    pm_Files->addAction(Act_OpenInExplorer);
    pm_Files->addSeparator();
    pm_Files->addAction(Act_AddImages);
    pm_Files->addAction(Act_AddVideo);
    pm_Files->addSeparator();
    pm_Files->addAction(Act_DeleteImages);
    pm_Files->addAction(Act_DeleteVideo);
    pm_Files->addSeparator();
    pm_Files->addAction(Act_DeleteSelected);
    pm_Files->addAction(Act_DeleteAll);
    // The position arrives in viewport coordinates and is mapped to global before the menu pops
    // up.
    connect(vst_files, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pm_Files->popup(vst_files->viewport()->mapToGlobal(pos)); });
}

void TfMonitorProject::FormCreate()
{
    // Defaults are set before connectChangeSignals, so these presses do not reach the options
    // model through the toggled handlers.
    ShowGroup->SetDown(btnShow_DeskTop);
    SpeedGroup->SetDown(btnVideoSpeed[2]);   // x1.0
    RotateGroup->SetDown(btnRotate[0]);      // 0°
    // Video controls stay hidden until SetVideoControlsVisible(true).
    PanelVideoControls->hide();
    cbAudioDevicesOut->clear();
    L_MonitorInfo->clear();
}

void TfMonitorProject::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The margins are applied again on every show, scaled to the form's dpi.
    edDescription->setTextMargins(ScaleByDPI(QMargins(4, 0, 4, 0), m_dpi));
}

bool TfMonitorProject::eventFilter(QObject* watched, QEvent* e)
{
    // The device box stretches with its panel.
    if (watched == PanelPlayOptions && e->type() == QEvent::Resize)
        cbAudioDevicesOut->setFixedWidth(std::max(ScaleByDPI(60, m_dpi), PanelPlayOptions->width() - ScaleByDPI(9, m_dpi)));
    return QWidget::eventFilter(watched, e);
}

bool TfMonitorProject::event(QEvent* e)
{
    // Progress events only trigger a repaint and are consumed.
    if (e->type() == WM_VIDEO_PROGRESS) {
        WMVideoProgress();
        return true;
    }
    if (e->type() == WM_THUMBNAIL_READY) {
        // The event is consumed even when it is not a TThumbnailReadyEvent; only a matching one is
        // handled.
        if (const auto* ready = dynamic_cast<const TThumbnailReadyEvent*>(e))
            WMThumbnailReady(*ready);
        return true;
    }
    return QWidget::event(e);
}

void TfMonitorProject::WMVideoProgress()
{
    // repaint draws at once instead of queueing an update.
    PaintBox_Progress->repaint();
}

void TfMonitorProject::SetMuteIcon(int index)
{
    // Any index other than kMuteOnIcon counts as off, so m_muteIcon holds one of only two values.
    m_muteIcon = index == kMuteOnIcon ? kMuteOnIcon : kMuteOffIcon;
    btnVolumeMute->setIcon(PlayerIcon(m_dm, m_muteIcon));
    // The mute state lives in the options model; Muted reads it back from there.
    m_options->SetMute(m_muteIcon == kMuteOnIcon);
}

bool TfMonitorProject::Muted() const
{
    return m_options->Values().mute;
}

void TfMonitorProject::FillAudioDevicesOut(TMPVBasePlayer* player)
{
    // Clearing first means a null player, a failed read or an unparsable list leaves the box
    // empty. It also clears the stored device through currentIndexChanged(-1).
    cbAudioDevicesOut->clear();
    if (!player)
        return;
    QString text;
    // A negative result from the property read, or an empty text, ends the fill.
    if (player->GetPropertyString(MPVProp::AudioDeviceList, text, true) < 0 || text.isEmpty())
        return;
    // With exceptions off, invalid JSON yields a discarded value that is not an array, so the fill
    // stops quietly.
    const nlohmann::json list = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!list.is_array())
        return;
    for (const nlohmann::json& el : list) {
        if (!el.is_object())
            continue;
        // A missing or non-string key gives an empty string, so an entry without a name is still
        // added with empty data.
        const auto str = [&el](const char* key) {
            const auto it = el.find(key);
            return it != el.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        };
        // The description is shown and the name is stored as item data; the name is what the
        // options keep and what findData matches.
        cbAudioDevicesOut->addItem(str("description"), str("name"));
    }
    // Selecting the first entry stores its name as the option's device until showOptions or the
    // user picks another.
    if (cbAudioDevicesOut->count() > 0)
        cbAudioDevicesOut->setCurrentIndex(0);
}

QString TfMonitorProject::SelectedAudioDevice() const
{
    // Gives an empty string when no device is stored.
    return m_options->Values().audioDevice.value_or(QString());
}

double TfMonitorProject::SelectedSpeed() const
{
    return m_options->Values().Speed();
}

void TfMonitorProject::LoadProjectOptions(const TSettings& settings)
{
    // The current values serve as defaults for anything the settings lack for this monitor.
    m_options->SetValues(settings.ProjectOptionsOf(FMonitorKey, m_options->Values()));
    showOptions();

    // The video show keeps the restored speed, device and mute for its first start.
    if (FVideoShow) {
        TVideoPlayback playback = videoPlayback();
        // Unlike videoPlayback, the speed is always filled here from Speed(), even with no speed
        // button down.
        playback.speed = SelectedSpeed();
        playback.rotation.reset();  // each start gives it
        FVideoShow->SetPlayback(playback);
    }
}

TVideoPlayback TfMonitorProject::videoPlayback() const
{
    const Options& o = m_options->Values();
    TVideoPlayback p;
    // With no speed (or rotation) button down the show keeps its last one.
    if (o.speedTenths)
        p.speed = o.Speed();
    p.rotation = o.rotation;
    p.audioDevice = o.audioDevice.value_or(QString());
    p.mute = o.mute;
    return p;
}

void TfMonitorProject::showOptions()
{
    // A copy: the controls write into the model while they are set.
    const Options o = m_options->Values();
    edDescription->setText(o.description);
    // A stored device missing from the box leaves the current index unchanged; the lines at the
    // end then replace the stored device with the box's choice.
    if (o.audioDevice) {
        const int i = cbAudioDevicesOut->findData(*o.audioDevice);
        if (i >= 0)
            cbAudioDevicesOut->setCurrentIndex(i);
    }
    TrackBar_Volume->setValue(o.volume);
    ed_PauseSec->setValue(o.pauseSec);
    // Each button goes down only if its value equals the chosen one; with no value chosen, all go
    // up. A speedTenths of 15 presses the button whose table value is 15.
    const auto setGroup = [](TGroupButtons* group, const auto& buttons, const auto& values, std::optional<int> chosen) {
        for (size_t i = 0; i < buttons.size(); ++i)
            group->SetDown(buttons[i], chosen == values[i]);
    };
    setGroup(SpeedGroup, btnVideoSpeed, Options::kSpeedTenths, o.speedTenths);
    setGroup(RotateGroup, btnRotate, Options::kRotations, o.rotation);
    // SetMuteIcon writes the same mute value back into the model.
    SetMuteIcon(o.mute ? kMuteOnIcon : kMuteOffIcon);
    // Only the devices the player offers can be chosen: a kept device it does not offer
    // gives way to the box's choice.
    const int i = cbAudioDevicesOut->currentIndex();
    m_options->SetAudioDevice(i < 0 ? std::nullopt : std::optional<QString>(cbAudioDevicesOut->itemData(i).toString()));
}

void TfMonitorProject::cbAudioDevicesOutCloseUp()
{
    // The device is read from the options model, which the currentIndexChanged handler keeps in
    // step with the box.
    const QString dev = SelectedAudioDevice();
    if (dev.isEmpty() || !FVideoShow)
        return;  // no device chosen: the output stays as it is
    // Only the device is filled in; the other playback fields keep their defaults.
    TVideoPlayback playback;
    playback.audioDevice = dev;
    FVideoShow->SetPlayback(playback);
    // The device is switched on a running player at once as well.
    if (FVideoShow->FPlayer)
        FVideoShow->FPlayer->SetAudioDevice(dev);
}

void TfMonitorProject::TrackBar_VolumeChange(int position)
{
    // Without a video show and player, the volume is only recorded in the options model.
    if (FVideoShow && FVideoShow->FPlayer)
        FVideoShow->FPlayer->SetVolume(position);
}

void TfMonitorProject::ApplyLanguage()
{
    // With no language loaded, the built-in captions stay unchanged.
    if (!m_language.IsLoaded())
        return;
    const std::pair<QAction*, int> actions[] = {
        {Act_AddImages, LangText::AddImages},           {Act_AddVideo, LangText::AddVideo},
        {Act_DeleteAll, LangText::RemoveAll},           {Act_DeleteSelected, LangText::RemoveSelected},
        {Act_DeleteImages, LangText::RemoveImages},     {Act_DeleteVideo, LangText::RemoveVideos},
        {Act_OpenInExplorer, LangText::OpenInFileManager}};
    for (const auto& [a, n] : actions)
        a->setText(m_language.Text(n));
    // Columns 1 to 4 take consecutive texts: column 1 gets ColumnPreview and column 4 gets
    // ColumnPreview + 3. Column 0 keeps its header.
    for (int col = 1; col <= 4; ++col)
        m_model->setHeaderData(col, Qt::Horizontal, m_language.Text(LangText::ColumnPreview - 1 + col));
    m_model->SetMissingFileText(m_language.Text(LangText::EntryFileMissing));
    const std::pair<QToolButton*, int> buttons[] = {
        {btnShow_DeskTop, LangText::ShowDesktop},             {btnShow_BlackScreen, LangText::BlackScreen},
        {btnShow_SelectedImage, LangText::ShowSelectedImage}, {btnShow_ImagesLoop, LangText::ShowImagesLoop},
        {btnShow_SelectedVideo, LangText::ShowSelectedVideo}, {btnShow_VideoLoop, LangText::ShowVideosLoop}};
    for (const auto& [b, n] : buttons)
        SetGroupCaption(b, m_language.Text(n));
    const std::pair<QLabel*, int> labels[] = {{L_AudioOut, LangText::VideoSoundOutput}, {L_PauseForImage, LangText::ImagePause},
                                              {L_SpeedVideo, LangText::VideoSpeed},       {L_Rotate, LangText::Rotation}};
    for (const auto& [l, n] : labels) {
        l->setText(m_language.Text(n));
        // The labels have fixed sizes from makeLabel, so each must be resized to fit the new text.
        l->adjustSize();
    }
    // The accessible names follow the translated labels.
    cbAudioDevicesOut->setAccessibleName(L_AudioOut->text());
    ed_PauseSec->setAccessibleName(L_PauseForImage->text());
}

void TfMonitorProject::MarkSingleFileSelected()
{
    m_model->MarkSingleFileSelected();
}

ISettingsProjectEditor::Options TfMonitorProject::ProjectOptions() const
{
    return m_options->Values();
}

void TfMonitorProject::ClearFiles()
{
    m_model->Clear();
}

void TfMonitorProject::AppendFile(const TFilesData& data, bool checked)
{
    m_model->Append(data, checked);
}

int TfMonitorProject::FileCount() const
{
    return m_model->Count();
}

const TFilesData& TfMonitorProject::FileAt(int index) const
{
    return m_model->At(index);
}

bool TfMonitorProject::FileChecked(int index) const
{
    return m_model->CheckedAt(index);
}

void TfMonitorProject::FocusFirstFile()
{
    // An empty list leaves the selection untouched.
    if (m_model->Count() == 0)
        return;
    const QModelIndex first = m_model->index(0, 0);
    // The first row becomes current and the only selected row.
    vst_files->selectionModel()->setCurrentIndex(
        first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString TfMonitorProject::takeRow(int row, int fileType)
{
    // A negative row means none was found. It gives an empty name and leaves the model and the
    // list untouched.
    if (row < 0)
        return QString();
    // The row is recorded in the model and passed to the list before its file name is read back.
    m_model->NoteHandedOut(fileType, row);
    vst_files->TakeRow(row);
    return m_model->At(row).FileName;
}

QString TfMonitorProject::GetFirstImageFile()
{
    return takeRow(m_model->FirstOfType(TProjectModel::kImage), TProjectModel::kImage);
}

QString TfMonitorProject::GetFirstVideoFile()
{
    return takeRow(m_model->FirstOfType(TProjectModel::kVideo), TProjectModel::kVideo);
}

QString TfMonitorProject::GetNextImageFile(const QString& fileName)
{
    // The next file of the type is looked up relative to fileName, then handed out like the first.
    return takeRow(m_model->NextOfType(TProjectModel::kImage, fileName), TProjectModel::kImage);
}

QString TfMonitorProject::GetNextVideoFile(const QString& fileName)
{
    return takeRow(m_model->NextOfType(TProjectModel::kVideo, fileName), TProjectModel::kVideo);
}

QString TfMonitorProject::GetSelectedImageFile()
{
    return takeRow(m_model->SelectedOfType(TProjectModel::kImage), TProjectModel::kImage);
}

QString TfMonitorProject::GetSelectedVideoFile()
{
    return takeRow(m_model->SelectedOfType(TProjectModel::kVideo), TProjectModel::kVideo);
}

void TfMonitorProject::RepaintFileList()
{
    // A show contributes its file name only while it exists and is visible; otherwise an empty
    // name is passed.
    const QString image = FImageShow && FImageShow->isVisible() ? FImageShow->FFileName : QString();
    const QString video = FVideoShow && FVideoShow->isVisible() ? FVideoShow->FFileName : QString();
    // The model marks the shown files and the viewport is redrawn to show the change.
    m_model->SetShownFiles(image, video);
    vst_files->viewport()->update();
}

void TfMonitorProject::SetVideoControlsVisible(bool visible)
{
    // Shown or hidden on request; FormCreate starts it hidden.
    PanelVideoControls->setVisible(visible);
}
