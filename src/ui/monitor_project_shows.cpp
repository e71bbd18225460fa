// The project editor's show buttons, the controls of the running video with its progress
// bar, and the click on the list's single-show column.
#include "ui/monitor_project.h"

#include "core/caught.h"
#include "core/common.h"
#include "player/mpv_player.h"
#include "show/video_show.h"
#include "project/options_model.h"
#include "project/project_model.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "ui/file_list.h"
#include "ui/group_buttons.h"
#include "widgets/data_module.h"
#include "widgets/msgbox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcEditor, "vantrelo.editor")

const QColor kSilver(0xC0, 0xC0, 0xC0);

// Hands the events of one watched widget to a function; true from it eats the event.
class TEventHook : public QObject {
public:
    TEventHook(QObject* watched, std::function<bool(QEvent*)> fn) : QObject(watched), m_fn(std::move(fn))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override { return m_fn(e); }

private:
    std::function<bool(QEvent*)> m_fn;
};

void setTextIfChanged(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

int tagOf(const QToolButton* b)
{
    return b ? b->property("Tag").toInt() : 0;
}

TMPVBasePlayer* playerOf(const TfVideoShow* show)
{
    return show ? show->FPlayer.get() : nullptr;
}

}  // namespace

void TfMonitorProject::setupShows()
{
    m_runningShow = ShowGroup->Down() ? ShowGroup->Down() : btnShow_DeskTop;
    const std::pair<QToolButton*, void (TfMonitorProject::*)()> shows[] = {
        {btnShow_DeskTop, &TfMonitorProject::btnShow_DeskTopClick},
        {btnShow_BlackScreen, &TfMonitorProject::btnShow_BlackScreenClick},
        {btnShow_SelectedImage, &TfMonitorProject::btnShow_SelectedImageClick},
        {btnShow_ImagesLoop, &TfMonitorProject::btnShow_ImagesLoopClick},
        {btnShow_SelectedVideo, &TfMonitorProject::btnShow_SelectedVideoClick},
        {btnShow_VideoLoop, &TfMonitorProject::btnShow_VideoLoopClick}};
    for (const auto& [b, handler] : shows)
        connect(b, &QToolButton::clicked, this, handler);
    for (QToolButton* b : btnVideoSpeed)
        connect(b, &QToolButton::clicked, this, [this, b] { SpeedButtonClick(b); });
    for (QToolButton* b : btnRotate)
        connect(b, &QToolButton::clicked, this, [this, b] { RotateButtonClick(b); });
    connect(btnVideoPlayPause, &QToolButton::clicked, this, &TfMonitorProject::btnVideoPlayPauseClick);
    connect(btnVolumeMute, &QToolButton::clicked, this, &TfMonitorProject::btnVolumeMuteClick);
    setPlayIcon(TDM::kPlay);

    PaintBox_Progress->OnPaint = [this](QPainter& p) { PaintBox_ProgressPaint(p); };
    new TEventHook(PaintBox_Progress, [this](QEvent* e) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:  // any button
            seekAt(static_cast<QMouseEvent*>(e)->position().toPoint().x());
            return true;
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)
                seekAt(static_cast<QMouseEvent*>(e)->position().toPoint().x());
            return true;
        case QEvent::Enter:
            setProgressHover(true);
            return false;
        case QEvent::Leave:
            setProgressHover(false);
            return false;
        default:
            return false;
        }
    });

    // The click on the inner part of the single-show column (the list shows the hand there).
    QWidget* viewport = vst_files->viewport();
    new TEventHook(viewport, [this](QEvent* e) {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint pos = me->position().toPoint();
            m_markPressRow = me->button() == Qt::LeftButton && InSelectMarkCell(pos) ? vst_files->indexAt(pos).row() : -1;
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint pos = me->position().toPoint();
            const int pressed = std::exchange(m_markPressRow, -1);
            // The press has made the clicked row the focused one.
            if (me->button() == Qt::LeftButton && pressed >= 0 && vst_files->indexAt(pos).row() == pressed)
                vst_filesClick(pos);
            break;
        }
        default:
            break;
        }
        return false;
    });
}

// --- Helpers of the show buttons ---

std::optional<ScreenInfo> TfMonitorProject::currentMonitor()
{
    const int index = ScreenIndexByName(FMonitorKey);
    std::optional<ScreenInfo> screen = ScreenAt(index);
    if (!screen)
        return std::nullopt;
    if (FImageShow)
        FImageShow->MonitorNum = index;
    if (FVideoShow)
        FVideoShow->MonitorNum = index;
    if (FBlackScreen)
        FBlackScreen->MonitorNum = index;
    return screen;
}

void TfMonitorProject::restoreShowGroup()
{
    for (QToolButton* b : ShowGroup->Buttons())
        if (b != m_runningShow)
            ShowGroup->SetDown(b, false);
    ShowGroup->SetDown(m_runningShow, true);
}

void TfMonitorProject::noteShowStarted(QToolButton* button)
{
    m_runningShow = button;
    ShowGroup->SetDown(button, true);
}

void TfMonitorProject::openNotice(const QString& text)
{
    // One notice at a time: a new one replaces a notice still open.
    if (m_notice)
        m_notice->close();
    m_notice = OpenNotice(this, text);
}

QMessageBox* TfMonitorProject::Notice() const
{
    return m_notice.data();
}

void TfMonitorProject::closeImageShow()
{
    if (!FImageShow)
        return;
    FImageShow->TimerLoop->stop();
    FImageShow->FPauseSec = 0;
    FImageShow->close();
}

void TfMonitorProject::closeVideoShow()
{
    if (!FVideoShow)
        return;
    FVideoShow->FLoop = false;
    // The window's own close (player stopped, controls hidden), then hidden only:
    // QWidget::close() of a top-level window also destroys its native window, and with it
    // the X window the player draws into; the player would go on into a dead window.
    QCloseEvent close;
    QCoreApplication::sendEvent(FVideoShow, &close);
    if (close.isAccepted())
        FVideoShow->hide();
}

void TfMonitorProject::closeBlackScreen()
{
    if (FBlackScreen)
        FBlackScreen->close();
}

bool TfMonitorProject::startImageShow(const QString& file, bool loop)
{
    const std::optional<ScreenInfo> monitor = currentMonitor();
    if (!monitor || !FImageShow)
        return false;
    TfImageShow* show = FImageShow;
    if (show->geometry() != monitor->rect)
        show->setGeometry(monitor->rect);
    TImageShowRequest request;
    request.file = file;
    request.rotation = m_options->Values().rotation.value_or(0);
    // One picture: a running loop ends, none starts.
    request.pauseSec = loop ? uint64_t(m_options->Values().pauseSec) : 0;
    show->Start(request);
    if (!show->isVisible())
        return false;
    closeVideoShow();
    closeBlackScreen();
    return true;
}

bool TfMonitorProject::startVideoShow(const QString& file, bool loop)
{
    const std::optional<ScreenInfo> monitor = currentMonitor();
    if (!monitor || !FVideoShow)
        return false;
    TfVideoShow* show = FVideoShow;
    if (show->geometry() != monitor->rect)
        show->setGeometry(monitor->rect);
    TVideoShowRequest request;
    request.file = file;
    request.loop = loop;
    request.playback = videoPlayback();
    show->Start(request);
    if (!show->isVisible())
        show->show();
    if (!show->isVisible())
        return false;
    closeImageShow();
    closeBlackScreen();
    return true;
}

// --- Show buttons ---

void TfMonitorProject::btnShow_DeskTopClick()
{
    ShowGroup->SetDown(btnShow_DeskTop);
    closeImageShow();
    closeVideoShow();
    closeBlackScreen();
    noteShowStarted(btnShow_DeskTop);
    RepaintFileList();
}

void TfMonitorProject::btnShow_BlackScreenClick()
{
    ShowGroup->SetDown(btnShow_BlackScreen);
    if (!currentMonitor() || !FBlackScreen) {
        restoreShowGroup();
        return;
    }
    if (FBlackScreen->isVisible())
        FBlackScreen->raise();
    else
        FBlackScreen->show();
    if (!FBlackScreen->isVisible()) {
        restoreShowGroup();
        return;
    }
    closeImageShow();
    closeVideoShow();
    noteShowStarted(btnShow_BlackScreen);
    RepaintFileList();
}

void TfMonitorProject::runFileShow(QToolButton* button, QString (TfMonitorProject::*choose)(), const QString& notice,
                                   bool video, bool loop)
{
    ShowGroup->SetDown(button);
    const QString file = (this->*choose)();
    if (file.isEmpty()) {
        restoreShowGroup();
        openNotice(notice);
        return;
    }
    if (!(video ? startVideoShow(file, loop) : startImageShow(file, loop))) {
        restoreShowGroup();
        return;
    }
    noteShowStarted(button);
    RepaintFileList();
}

void TfMonitorProject::btnShow_ImagesLoopClick()
{
    runFileShow(btnShow_ImagesLoop, &TfMonitorProject::GetFirstImageFile,
                QStringLiteral("В списке отсутствуют файлы с картинками. Необходимо их добавить."), false, true);
}

void TfMonitorProject::btnShow_SelectedImageClick()
{
    runFileShow(btnShow_SelectedImage, &TfMonitorProject::GetSelectedImageFile,
                QStringLiteral("Пожалуйста, задайте файл с картинкой для одиночного показа."), false, false);
}

void TfMonitorProject::btnShow_SelectedVideoClick()
{
    runFileShow(btnShow_SelectedVideo, &TfMonitorProject::GetSelectedVideoFile,
                QStringLiteral("Пожалуйста, задайте файл с видео для одиночного показа."), true, false);
}

void TfMonitorProject::btnShow_VideoLoopClick()
{
    runFileShow(btnShow_VideoLoop, &TfMonitorProject::GetFirstVideoFile,
                QStringLiteral("В списке отсутствуют видео файлы."), true, true);
}

// --- Video controls ---

void TfMonitorProject::setPlayIcon(int index)
{
    if (index == m_playIcon && !btnVideoPlayPause->icon().isNull())
        return;
    m_playIcon = index;
    btnVideoPlayPause->setIcon(PlayerIcon(m_dm, index));
}

void TfMonitorProject::btnVideoPlayPauseClick()
{
    TMPVBasePlayer* player = playerOf(FVideoShow);
    if (!player)
        return;
    if (player->GetState() == TMPVPlayerState::mpsPause) {
        setPlayIcon(TDM::kPause);
        player->SetPropertyBool(MPVProp::Pause, false);
    } else {
        setPlayIcon(TDM::kPlay);
        player->SetPropertyBool(MPVProp::Pause, true);
    }
}

void TfMonitorProject::btnVolumeMuteClick()
{
    // The editor's own choice decides, not the player's flag, which follows only later.
    const bool mute = !Muted();
    SetMuteIcon(mute ? kMuteOnIcon : kMuteOffIcon);
    if (!FVideoShow)
        return;
    TVideoPlayback playback;
    playback.mute = mute;
    FVideoShow->SetPlayback(playback);  // every later start of the show applies it
    if (FVideoShow->FPlayer)
        FVideoShow->FPlayer->SetMute(mute);
}

void TfMonitorProject::RotateButtonClick(QToolButton* sender)
{
    const int angle = tagOf(sender);
    if (FImageShow && FImageShow->isVisible()) {
        FImageShow->FRotateAngle = -angle;
        FImageShow->LoadCurrentImage();
        FImageShow->show();
        FImageShow->raise();
    }
    if (FVideoShow && FVideoShow->FPlayer && FVideoShow->isVisible()) {
        FVideoShow->FRotate = angle;  // also for the next file and the next start
        FVideoShow->FPlayer->SetPropertyInt64(MPVProp::VideoRotate, angle);
    }
}

void TfMonitorProject::SpeedButtonClick(QToolButton* sender)
{
    if (!FVideoShow)
        return;
    FVideoShow->FSpeed = tagOf(sender) / 10.0;  // also for the next file and the next start
    if (FVideoShow->FPlayer)
        FVideoShow->FPlayer->SetPropertyDouble(MPVProp::Speed, FVideoShow->FSpeed);
}

int TfMonitorProject::ProgressFillWidth(int width, double totalSec, double curSec)
{
    const int64_t total = RoundHalfEven(totalSec);
    const int64_t current = RoundHalfEven(curSec);
    if (width <= 0 || total <= 0)
        return 0;
    const int64_t x = RoundHalfEven(double(width) * double(current) / double(total));
    return int(std::clamp<int64_t>(x, 0, width));
}

int TfMonitorProject::ProgressSeekSecond(int x, int width, int totalSec)
{
    // A drag that leaves the bar seeks nowhere: beyond its right end it would end the file
    // (and a loop would go on to the next one).
    if (width <= 0 || totalSec <= 0 || x < 0 || x > width)
        return -1;
    // x * total / width: the same ratio as x / (width / total), without its rounding error
    // (a click at 5 of 300 pixels on 90 s is exactly 1.5 s, which goes to 2).
    return int(RoundHalfEven(double(x) * double(totalSec) / double(width)));
}

void TfMonitorProject::PaintBox_ProgressPaint(QPainter& painter)
{
    const QRect bar = PaintBox_Progress->rect();
    try {
        TMPVBasePlayer* player = playerOf(FVideoShow);
        if (!player || FVideoShow->FTotalSec() <= 0) {
            painter.fillRect(bar, kSilver);
            return;
        }
        // The show's own pair of the current file: position and length always belong together.
        const TVideoProgress& progress = FVideoShow->Progress();
        const int x = ProgressFillWidth(bar.width(), progress.TotalSec(), progress.CurSec());
        painter.fillRect(QRect(x, 0, bar.width() - x, bar.height()), kSilver);
        painter.fillRect(QRect(0, 0, x, bar.height()), palette().color(QPalette::Highlight));
        setTextIfChanged(L_MPV_Time1, SecondsToTimeStr(FVideoShow->FCurSec(), false));
        setTextIfChanged(L_MPV_Time2, SecondsToTimeStr(FVideoShow->FTotalSec(), false));
        setPlayIcon(player->GetState() == TMPVPlayerState::mpsPause ? TDM::kPlay : TDM::kPause);
        setTextIfChanged(L_VideoStatus, QFileInfo(FVideoShow->FFileName).fileName());
    } catch (...) {
        // The bar keeps what was painted so far.
        WarnCaught(lcEditor(), "painting the progress bar");
    }
}

void TfMonitorProject::seekAt(int x)
{
    TMPVBasePlayer* player = playerOf(FVideoShow);
    if (!player)
        return;
    const int second = ProgressSeekSecond(x, PaintBox_Progress->width(), FVideoShow->FTotalSec());
    if (second >= 0)
        player->Seek(second, false);
}

void TfMonitorProject::setProgressHover(bool on)
{
    if (on == m_progressHover)
        return;
    m_progressHover = on;
    // The bar grows by 2 pixels (at 96 pixels per inch) above and below while the mouse is over it.
    const int grow = ScaleByDPI(2, m_dpi);
    const QRect g = PaintBox_Progress->geometry();
    PaintBox_Progress->setGeometry(on ? g.adjusted(0, -grow, 0, grow) : g.adjusted(0, grow, 0, -grow));
}

// --- The single-show column of the list ---

bool TfMonitorProject::InSelectMarkCell(const QPoint& pos) const
{
    return vst_files->InMarkArea(pos);
}

void TfMonitorProject::vst_filesClick(const QPoint& pos)
{
    if (!InSelectMarkCell(pos))
        return;
    const QModelIndex focused = vst_files->currentIndex();
    if (!focused.isValid())
        return;
    const int row = focused.row();
    m_model->MarkForShow(row);
    vst_files->viewport()->update();
    const int kind = m_model->At(row).FileType;
    if (kind == TProjectModel::kImage && FImageShow && FImageShow->isVisible())
        btnShow_SelectedImageClick();
    else if (kind == TProjectModel::kVideo && FVideoShow && FVideoShow->isVisible())
        btnShow_SelectedVideoClick();
}
