#include "ui/video_viewer.h"

#include "core/common.h"
#include "core/events.h"
#include "core/lang.h"
#include "platform/file_manager.h"
#include "player/display_aspect.h"
#include "ui/preview_window.h"
#include "widgets/data_module.h"
#include "widgets/msgbox.h"
#include "widgets/widget_util.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace {

QWidget* panel(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// The info line is read from the player at most this often until it is complete.
constexpr int kInfoReadMs = 250;
// Any id other than 0 makes a property request that does not wait for the player.
constexpr MPVUInt64 kNoWait = 1;
// The progress bar grows by this much above and below while the mouse is over it.
constexpr int kBarHeight = 10;
constexpr int kBarGrow = 2;
constexpr QRgb kSilver = 0xC0C0C0;

QToolButton* speedButton(QWidget* parent, const char* name, int dpi)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setFixedSize(ScaleByDPI(QSize(30, 30), dpi));
    b->setIconSize(ScaleByDPI(QSize(24, 24), dpi));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* timeLabel(QWidget* parent, const char* name, int dpi)
{
    auto* l = new QLabel(QStringLiteral("00:00:00"), parent);
    l->setObjectName(QLatin1String(name));
    l->setContentsMargins(ScaleByDPI(QMargins(6, 0, 6, 0), dpi));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    return l;
}

}  // namespace

TfVideoViewer::TfVideoViewer(QWidget* owner, const TLanguage& language, TDM* dm, QString playerConfigDir, int dpi)
    : QWidget(owner, PreviewWindowFlags()), m_language(language), m_dm(dm), m_playerConfigDir(std::move(playerConfigDir)),
      m_dpi(dpi)
{
    setObjectName(QStringLiteral("fVideoViewer"));
    setWindowTitle(QStringLiteral("Просмотр видео"));
    resize(ScaleByDPI(QSize(888, 662), m_dpi));
    SetUpPreviewWindow(this, owner);

    PanelVideo = panel(this, "PanelVideo");
    SetBlackBackground(PanelVideo);
    PanelVideoMPV = panel(PanelVideo, "PanelVideoMPV");
    PanelVideoMPV->setAttribute(Qt::WA_NativeWindow);
    PanelVideoMPV->setAttribute(Qt::WA_DontCreateNativeAncestors);
    SetBlackBackground(PanelVideoMPV);
    PanelVideoControls = panel(PanelVideo, "PanelVideoControls");
    PanelVideoControls->setFixedHeight(ScaleByDPI(30, m_dpi));

    PanelMpvButtons = panel(PanelVideoControls, "PanelMpvButtons");
    PanelMpvButtons->setFixedWidth(ScaleByDPI(35, m_dpi));
    btnVideoPlayPause = speedButton(PanelMpvButtons, "btnVideoPlayPause", m_dpi);
    L_MPV_Time1 = timeLabel(PanelVideoControls, "L_MPV_Time1", m_dpi);
    PaintBox_Progress = panel(PanelVideoControls, "PaintBox_Progress");
    PaintBox_Progress->setFixedHeight(ScaleByDPI(kBarHeight, m_dpi));
    PaintBox_Progress->setCursor(Qt::PointingHandCursor);
    PaintBox_Progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    L_MPV_Time2 = timeLabel(PanelVideoControls, "L_MPV_Time2", m_dpi);
    PanelMpvAudio = panel(PanelVideoControls, "PanelMpvAudio");
    PanelMpvAudio->setFixedWidth(ScaleByDPI(128, m_dpi));
    btnVolumeMute = speedButton(PanelMpvAudio, "btnVolumeMute", m_dpi);
    TrackBar_Volume = new QSlider(Qt::Horizontal, PanelMpvAudio);
    TrackBar_Volume->setObjectName(QStringLiteral("TrackBar_Volume"));
    TrackBar_Volume->setRange(0, 100);
    TrackBar_Volume->setValue(100);
    TrackBar_Volume->setTickPosition(QSlider::NoTicks);
    TrackBar_Volume->setFocusPolicy(Qt::NoFocus);

    PanelBottom = panel(this, "PanelBottom");
    PanelBottom->setFixedHeight(ScaleByDPI(34, m_dpi));
    Label_Info = new QLabel(PanelBottom);
    Label_Info->setObjectName(QStringLiteral("Label_Info"));
    QFont bold = PixelFont(Label_Info->font(), 13, m_dpi);
    bold.setBold(true);
    Label_Info->setFont(bold);
    PanelButtons = panel(PanelBottom, "PanelButtons");
    PanelButtons->setFixedWidth(ScaleByDPI(226, m_dpi));
    btnExplorer = new QPushButton(QStringLiteral("Проводник"), PanelButtons);
    btnExplorer->setObjectName(QStringLiteral("btnExplorer"));
    btnExplorer->setToolTip(QStringLiteral("Открыть директорию с файлом в проводнике"));
    btnExplorer->setFocusPolicy(Qt::NoFocus);
    btnExplorer->setGeometry(ScaleByDPI(QRect(10, 2, 100, 30), m_dpi));
    btnExplorer->setFont(PixelSized(btnExplorer->font(), m_dpi));
    btnClose = new QPushButton(QStringLiteral("Закрыть"), PanelButtons);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setGeometry(ScaleByDPI(QRect(118, 2, 100, 30), m_dpi));
    btnClose->setFont(PixelSized(btnClose->font(), m_dpi));

    // The button panels keep the window's own colour: the icons are drawn for it.
    for (QWidget* w : {PanelMpvButtons, PanelMpvAudio}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
    btnVideoPlayPause->move(ScaleByDPI(2, m_dpi), 0);
    btnVolumeMute->move(0, 0);
    TrackBar_Volume->setGeometry(ScaleByDPI(QRect(32, 5, 92, 20), m_dpi));
    Label_Info->setContentsMargins(ScaleByDPI(6, m_dpi), 0, 0, 0);
    SetAlign(PanelBottom, TAlign::alBottom);
    SetAlign(PanelVideo, TAlign::alClient);
    SetAlign(PanelVideoControls, TAlign::alBottom);
    SetAlign(PanelVideoMPV, TAlign::alClient);
    SetAlign(PanelMpvButtons, TAlign::alLeft);
    SetAlign(L_MPV_Time1, TAlign::alLeft);
    SetAlign(PaintBox_Progress, TAlign::alClient);  // stretched between the two times
    SetAlign(PanelMpvAudio, TAlign::alRight);
    SetAlign(L_MPV_Time2, TAlign::alRight);
    SetAlign(PanelButtons, TAlign::alRight);
    SetAlign(Label_Info, TAlign::alClient);

    setFocusPolicy(Qt::StrongFocus);  // every key comes to the window (no child takes focus)
    PaintBox_Progress->installEventFilter(this);
    PanelVideoMPV->installEventFilter(this);
    connect(btnVideoPlayPause, &QToolButton::clicked, this, &TfVideoViewer::btnVideoPlayPauseClick);
    connect(btnVolumeMute, &QToolButton::clicked, this, &TfVideoViewer::btnVolumeMuteClick);
    connect(TrackBar_Volume, &QSlider::valueChanged, this, &TfVideoViewer::TrackBar_VolumeChange);
    connect(btnExplorer, &QPushButton::clicked, this, &TfVideoViewer::btnExplorerClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    m_start = new TPlayerStart(
        this, [this] { return FPlayer.get(); }, [this] { TimerStartPlayTimer(); },
        [this](TPlayerStart::TOutcome outcome) { StartFinished(outcome); });
    connect(m_start, &TPlayerStart::PlayerWithoutVideo, this, &TfVideoViewer::PlayerWithoutVideo);
    TimerStartPlay = m_start->DelayTimer();
    TimerWaitPlay = m_start->WaitTimer();

    FormCreate();
}

TfVideoViewer::~TfVideoViewer()
{
    FormDestroy();
}

void TfVideoViewer::FormCreate()
{
    FShown = false;
    FRotate = 0;
    FSpeed = 1.0;
    Label_Info->clear();
    SetPlayPauseImage(TDM::kPlay);
    SetMuteImage(TDM::kSoundHigh);
}

int TfVideoViewer::FCurSec() const
{
    return int(RoundHalfEven(m_progress.CurSec()));
}

int TfVideoViewer::FTotalSec() const
{
    return int(RoundHalfEven(m_progress.TotalSec()));
}

int TfVideoViewer::SecondAt(int x, int width, int totalSec)
{
    if (width <= 0 || totalSec <= 0 || x < 0 || x > width)
        return -1;
    return int(RoundHalfEven(double(x) / (double(width) / totalSec)));
}

void TfVideoViewer::SetPlayPauseImage(int image)
{
    m_playPauseImage = image;
    btnVideoPlayPause->setIcon(PlayerIcon(m_dm, image));
}

void TfVideoViewer::SetMuteImage(int image)
{
    m_muteImage = image;
    btnVolumeMute->setIcon(PlayerIcon(m_dm, image));
}

void TfVideoViewer::ApplyLanguage()
{
    if (!m_language.IsLoaded())
        return;
    btnExplorer->setText(m_language.Text(LangText::FileManager));
    btnClose->setText(m_language.Text(LangText::Close));
    setWindowTitle(m_language.Text(LangText::VideoPreviewTitle));
}

void TfVideoViewer::ShowFile(const QString& fileName)
{
    FFileName = fileName;
    if (isVisible())
        StartPlay();  // a hidden window starts the file as it is shown
    ShowPreviewWindow(this);
}

void TfVideoViewer::CreatePlayer()
{
    if (FPlayer)
        return;
    FPlayer = CreateEmbeddedPlayer(*PanelVideoMPV, m_playerConfigDir, [this](TMPVBasePlayer* sender, double cur, double total) {
        PlayerProgress(sender, cur, total);
    });
    KeepNativeWindowOnClose(this);  // a close only hides: the player keeps its window
    m_start->TellWithoutVideo();
}

void TfVideoViewer::StartPlay()
{
    if (!FShown || FFileName.isEmpty() || !m_files.IsFile(FFileName).value_or(false))
        return;
    FRotate = 0;
    m_start->Request();
}

void TfVideoViewer::TimerStartPlayTimer()
{
    setWindowTitle(QStringLiteral("Просмотр видео: ") + QFileInfo(FFileName).fileName());
    CreatePlayer();
    if (!FPlayer)
        return;
    // Switched off since CreatePlayer: asked again without waiting for the player.
    FPlayer->SetPropertyString(MPVProp::Osc, QStringLiteral("no"), kNoWait);
    // Waited for: they must hold before the file opens.
    FPlayer->SetPropertyDouble(MPVProp::Speed, FSpeed);
    FPlayer->SetPropertyInt64(MPVProp::VideoRotate, FRotate);
    SetPlayPauseImage(TDM::kPause);
    ++m_startGen;
    const int r = FPlayer->OpenFile(FFileName);
    m_progress.Reset();
    m_reporting = true;
    // Waiting for playback polls on a timer: the program goes on meanwhile.
    m_start->WaitForPlay(r);
}

void TfVideoViewer::StartFinished(TPlayerStart::TOutcome)
{
    // Whether it plays or not, the window goes on; the bar shows what the player reports.
    PanelVideoControls->update();
}

void TfVideoViewer::PlayerProgress(TMPVBasePlayer* sender, double curSec, double totalSec)
{
    // Event thread: no widget is touched here. Reports of a file being replaced (or that
    // failed) are not the current file's; the ticket drops one that raced with a new start.
    // The ticket is taken before the window's flag is read: a close between the two
    // resets the pair, so the report is dropped either way.
    const TVideoProgress::Ticket ticket = m_progress.Current();
    if (!m_reporting || !TPlayerStart::ReportsCurrentFile(sender->GetState()))
        return;
    if (!m_progress.Report(ticket, curSec, totalSec))
        return;
    if (RoundHalfEven(totalSec) > 0)
        ReadInfo(*sender);
    if (!m_progressPending->exchange(true))
        QCoreApplication::postEvent(this, new TVideoProgressEvent(m_progressPending));
}

void TfVideoViewer::ReadInfo(TMPVBasePlayer& player)
{
    const uint64_t gen = m_startGen.load();
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    {
        std::lock_guard lock(m_infoLock);
        if (m_info.gen == gen && (m_info.complete || now - m_infoReadAtMs < kInfoReadMs))
            return;
    }
    m_infoReadAtMs = now;
    // A value the player cannot give counts as 0 or empty.
    int64_t w = 0;
    int64_t h = 0;
    QString aspect;
    QString codec;
    if (player.GetPropertyInt64(MPVProp::VideoParamsW, w) != 0)
        w = 0;
    if (player.GetPropertyInt64(MPVProp::VideoParamsH, h) != 0)
        h = 0;
    if (player.GetPropertyString(MPVProp::VideoAspectName, aspect) != 0)
        aspect.clear();
    if (aspect.isEmpty()) {
        // Players that do not name the aspect get it named here, from the picture's size
        // and the shape of its pixels.
        double pixelAspect = 1.0;
        if (player.GetPropertyDouble(MPVProp::VideoParamsPar, pixelAspect) != 0)
            pixelAspect = 1.0;
        aspect = VideoAspectName(w, h, pixelAspect);
    }
    if (player.GetPropertyString(MPVProp::FirstTrackCodec, codec) != 0)
        codec.clear();
    std::lock_guard lock(m_infoLock);
    m_info = {QStringLiteral("%1 x %2  (%3)  Codec: %4").arg(w).arg(h).arg(aspect, codec), gen, w > 0 && h > 0};
}

bool TfVideoViewer::event(QEvent* e)
{
    if (e->type() == WM_VIDEO_PROGRESS) {
        WMVideoProgress();
        return true;
    }
    return QWidget::event(e);
}

void TfVideoViewer::WMVideoProgress()
{
    // A report that arrives after the window was closed changes nothing.
    if (!isVisible() || !FPlayer)
        return;
    m_start->TellWithoutVideo();  // an output put off by the configuration fails as a file loads
    L_MPV_Time1->setText(SecondsToTimeStr(m_progress.CurSec(), false));
    L_MPV_Time2->setText(SecondsToTimeStr(m_progress.TotalSec(), false));
    {
        // The bar follows the player's volume without handing it back to the player.
        const QSignalBlocker quiet(TrackBar_Volume);
        TrackBar_Volume->setValue(int(RoundHalfEven(FPlayer->Volume())));
    }
    // At the end the preview pauses. The player reports the last position before it counts
    // the file as ended, so the position is looked at as well.
    const TMPVPlayerState state = FPlayer->GetState();
    if (state == TMPVPlayerState::mpsEnd
        || (state == TMPVPlayerState::mpsPlay
            && FPlayer->CurrentSeconds() >= MPVState::EndThreshold(FPlayer->TotalSeconds())))
        FPlayer->SetPropertyBool(MPVProp::Pause, true, kNoWait);
    QString info;
    {
        std::lock_guard lock(m_infoLock);
        if (m_info.gen == m_startGen.load())
            info = m_info.text;
    }
    if (!info.isEmpty() && Label_Info->text() != info)
        Label_Info->setText(info);
    PaintBox_Progress->update();
}

void TfVideoViewer::PaintBox_ProgressPaint()
{
    QPainter p(PaintBox_Progress);
    const QRect r = PaintBox_Progress->rect();
    const int total = FTotalSec();
    if (!FPlayer || total <= 0) {
        p.fillRect(r, QColor(kSilver));
        return;
    }
    const int x = int(RoundHalfEven(double(r.width()) / total * FCurSec()));
    p.fillRect(QRect(QPoint(x, 0), QPoint(r.right(), r.bottom())), QColor(kSilver));
    p.fillRect(QRect(0, 0, std::clamp(x, 0, r.width()), r.height()), palette().color(QPalette::Highlight));
}

void TfVideoViewer::SeekToMouse(int x)
{
    if (!FPlayer || FTotalSec() <= 0)
        return;
    // Positions outside the bar seek nowhere: left of it a negative second would count
    // from the end, right of it the file would end.
    if (const int second = SecondAt(x, PaintBox_Progress->width(), FTotalSec()); second >= 0)
        FPlayer->Seek(second, false);
}

bool TfVideoViewer::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == PaintBox_Progress) {
        switch (e->type()) {
        case QEvent::Paint:
            PaintBox_ProgressPaint();
            return true;
        case QEvent::MouseButtonPress:
            SeekToMouse(int(static_cast<QMouseEvent*>(e)->position().x()));
            return true;
        case QEvent::MouseMove: {
            const auto* me = static_cast<QMouseEvent*>(e);
            if (me->buttons() & Qt::LeftButton)
                SeekToMouse(int(me->position().x()));
            return true;
        }
        case QEvent::Enter:
            PaintBox_Progress->setFixedHeight(ScaleByDPI(kBarHeight + 2 * kBarGrow, m_dpi));
            break;
        case QEvent::Leave:
            PaintBox_Progress->setFixedHeight(ScaleByDPI(kBarHeight, m_dpi));
            break;
        default:
            break;
        }
    } else if (watched == PanelVideoMPV && e->type() == QEvent::MouseButtonPress) {
        // Dragging the picture drags the window (where a window manager can move it).
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && windowHandle()) {
            windowHandle()->startSystemMove();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TfVideoViewer::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Space:
        btnVideoPlayPauseClick();
        return;
    case Qt::Key_Left:
        if (FPlayer && FTotalSec() > 0) {
            const int64_t to = RoundHalfEven(FPlayer->CurrentSeconds()) - 5;
            FPlayer->Seek(double(std::max<int64_t>(to, 0)), false);
        }
        return;
    case Qt::Key_Right:
        if (FPlayer && FTotalSec() > 0) {
            const int64_t to = RoundHalfEven(FPlayer->CurrentSeconds()) + 5;
            FPlayer->Seek(double(std::min(to, RoundHalfEven(FPlayer->TotalSeconds()))), false);
        }
        return;
    case Qt::Key_R:
        if (FPlayer) {
            FRotate = (FRotate + 90) % 360;
            FPlayer->SetPropertyInt64(MPVProp::VideoRotate, FRotate, kNoWait);
        }
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void TfVideoViewer::btnVideoPlayPauseClick()
{
    if (!FPlayer)
        return;
    if (FPlayer->GetState() == TMPVPlayerState::mpsPause) {
        SetPlayPauseImage(TDM::kPause);
        FPlayer->SetPropertyBool(MPVProp::Pause, false, kNoWait);
    } else {
        SetPlayPauseImage(TDM::kPlay);
        FPlayer->SetPropertyBool(MPVProp::Pause, true, kNoWait);
    }
}

void TfVideoViewer::btnVolumeMuteClick()
{
    if (!FPlayer)
        return;
    // What this button asked for last, not the player's report of it, which may still be
    // on its way after a quick second click.
    m_mute = !m_mute;
    FPlayer->SetMute(m_mute);
    SetMuteImage(m_mute ? TDM::kSoundOff : TDM::kSoundHigh);
}

void TfVideoViewer::TrackBar_VolumeChange(int value)
{
    // Not waiting for the player: dragging the bar sends many values.
    if (FPlayer && value >= 0)
        FPlayer->SetPropertyDouble(MPVProp::Volume, value, kNoWait);
}

void TfVideoViewer::btnExplorerClick()
{
    if (!FFileName.isEmpty() && m_files.IsFile(FFileName).value_or(false))
        ShowFileInFileManager(FFileName, TellWhenNothingShows(this, FFileName, m_language));
}

void TfVideoViewer::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    KeepNativeWindowOnClose(this);
    if (!e->spontaneous())
        FormShow();
}

void TfVideoViewer::FormShow()
{
    FShown = true;
    ApplyLanguage();
    StartPlay();
    setFocus(Qt::ActiveWindowFocusReason);
}

void TfVideoViewer::closeEvent(QCloseEvent* e)
{
    FormClose();
    e->accept();
}

void TfVideoViewer::FormClose()
{
    Label_Info->clear();
    m_start->Cancel();
    m_reporting = false;
    m_progress.Reset();  // a report of the stopped file is dropped
    if (FPlayer)
        FPlayer->Stop();
    PaintBox_Progress->update();
}

void TfVideoViewer::FormDestroy()
{
    m_start->Cancel();
    if (FPlayer) {
        FPlayer->Stop();
        FPlayer.reset();  // ends the event thread and the libmpv handle before the panel goes
    }
}
