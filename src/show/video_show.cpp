#include "show/video_show.h"

#include "core/common.h"
#include "widgets/widget_util.h"
#include "core/events.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kFailedRetryMs = 1000;

}  // namespace

TfVideoShow::TfVideoShow(QString playerConfigDir)
    : TShowWindow(nullptr, SwallowKeys | IgnoreWindowManagerClose | KeepNativeWindow),
      m_playerConfigDir(std::move(playerConfigDir))
{
    setObjectName(QStringLiteral("fVideoShow"));
    resize(640, 400);

    PanelVideoMPV = new QWidget(this);
    PanelVideoMPV->setObjectName(QStringLiteral("PanelVideoMPV"));
    PanelVideoMPV->setAttribute(Qt::WA_NativeWindow);
    PanelVideoMPV->setAttribute(Qt::WA_DontCreateNativeAncestors);
    SetBlackBackground(PanelVideoMPV);

    m_start = new TPlayerStart(
        this, [this] { return FPlayer.get(); }, [this] { TimerStartPlayTimer(); },
        [this](TPlayerStart::TOutcome outcome) { StartFinished(outcome); });
    connect(m_start, &TPlayerStart::PlayerWithoutVideo, this, &TfVideoShow::PlayerWithoutVideo);
    TimerStartPlay = m_start->DelayTimer();
    TimerWaitPlay = m_start->WaitTimer();
    TimerShowStatus = new QTimer(this);
    TimerShowStatus->setObjectName(QStringLiteral("TimerShowStatus"));
    TimerShowStatus->setInterval(100);
    connect(TimerShowStatus, &QTimer::timeout, this, &TfVideoShow::TimerShowStatusTimer);

    FormCreate();
}

TfVideoShow::~TfVideoShow()
{
    FormDestroy();
}

void TfVideoShow::FormCreate()
{
    FShown = false;
    FLoop = false;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelVideoMPV);
    FSpeed = 1.0;
    FRotate = 0;
    FAudioDevice.clear();
    FMute = false;
}

int TfVideoShow::FCurSec() const
{
    return int(RoundHalfEven(m_progress.CurSec()));
}

int TfVideoShow::FTotalSec() const
{
    return int(RoundHalfEven(m_progress.TotalSec()));
}

void TfVideoShow::CreatePlayer()
{
    if (FPlayer)
        return;
    FPlayer = CreateEmbeddedPlayer(*PanelVideoMPV, m_playerConfigDir, [this](TMPVBasePlayer* sender, double cur, double total) {
        PlayerProgress(sender, cur, total);
    });
    m_start->TellWithoutVideo();
}

void TfVideoShow::SetPlayback(const TVideoPlayback& playback)
{
    if (playback.speed)
        FSpeed = *playback.speed;
    if (playback.rotation)
        FRotate = *playback.rotation;
    if (!playback.audioDevice.isEmpty())
        FAudioDevice = playback.audioDevice;
    if (playback.mute)
        FMute = *playback.mute;
}

void TfVideoShow::Start(const TVideoShowRequest& request)
{
    FLoop = request.loop;
    FFileName = request.file;
    SetPlayback(request.playback);
    StartPlay();
    if (!FPlayer)
        return;
    if (!request.playback.audioDevice.isEmpty())
        FPlayer->SetAudioDevice(request.playback.audioDevice);
    FPlayer->SetMute(FMute);
}

void TfVideoShow::StartPlay()
{
    if (!FShown || FFileName.isEmpty() || !m_files.IsFile(FFileName).value_or(false))
        return;
    // The end test pauses until the new file plays (or has had its time to start).
    TimerShowStatus->stop();
    m_start->Request();
}

void TfVideoShow::PlayerProgress(TMPVBasePlayer* sender, double curSec, double totalSec)
{
    // Event thread. Reports of a file being replaced (or that failed) are not the current
    // file's; the ticket drops one that raced with a new start.
    const TVideoProgress::Ticket ticket = m_progress.Current();
    if (!TPlayerStart::ReportsCurrentFile(sender->GetState()))
        return;
    if (!m_progress.Report(ticket, curSec, totalSec))
        return;
    QObject* receiver = m_progressReceiver.load();
    if (receiver && !m_progressPending->exchange(true))
        QCoreApplication::postEvent(receiver, new TVideoProgressEvent(m_progressPending));
}

void TfVideoShow::FormShow()
{
    FShown = true;
    if (ParentMonitorProject)
        ParentMonitorProject->SetVideoControlsVisible(true);
    StartPlay();
}

void TfVideoShow::FormClose()
{
    TimerShowStatus->stop();
    TimerStartPlay->stop();
    TimerWaitPlay->stop();
    if (ParentMonitorProject)
        ParentMonitorProject->SetVideoControlsVisible(false);
    if (FPlayer)
        FPlayer->Stop();
    m_progress.Reset();
    m_bStartFailed = false;
    m_nFailsInRow = 0;
}

void TfVideoShow::FormDestroy()
{
    TimerShowStatus->stop();
    TimerStartPlay->stop();
    TimerWaitPlay->stop();
    if (FPlayer) {
        FPlayer->Stop();
        FPlayer.reset();  // ends the event thread and the libmpv handle before the panel goes
    }
}

void TfVideoShow::TimerStartPlayTimer()
{
    TimerStartPlay->stop();
    CreatePlayer();
    if (!FPlayer)
        return;
    FPlayer->SetPropertyDouble(MPVProp::Speed, FSpeed);
    FPlayer->SetPropertyInt64(MPVProp::VideoRotate, FRotate);
    if (!FAudioDevice.isEmpty())
        FPlayer->SetPropertyString(MPVProp::AudioDevice, FAudioDevice);
    FPlayer->SetMute(FMute);
    m_progressReceiver = ParentMonitorProject ? ParentMonitorProject->ProgressReceiver() : nullptr;
    m_bStartFailed = false;
    const int r = FPlayer->OpenFile(FFileName);
    m_progress.Reset();
    // Waiting for playback polls on a timer: the program goes on meanwhile.
    m_start->WaitForPlay(r);
}

void TfVideoShow::StartFinished(TPlayerStart::TOutcome outcome)
{
    if (outcome == TPlayerStart::TOutcome::Failed) {
        StartFailed();
        return;
    }
    if (outcome == TPlayerStart::TOutcome::Begun) {
        m_nFailsInRow = 0;
        // The player puts "speed" back to its value from the previous file's start when
        // that file ends, which undoes a speed chosen in between.
        double speed = FSpeed;
        if (FPlayer->GetPropertyDouble(MPVProp::Speed, speed, false) == 0 && speed != FSpeed)
            FPlayer->SetPropertyDouble(MPVProp::Speed, FSpeed);
    } else if (FLoop) {
        // Still loading after the time limit (a file that never answers): a loop goes on
        // to the next file as after a failed start. A single video keeps waiting for it.
        StartFailed();
        return;
    }
    TimerShowStatus->start();
}

void TfVideoShow::StartFailed()
{
    m_bStartFailed = true;
    ++m_nFailsInRow;
    m_lastFailedStart.start();
    TimerShowStatus->start();
}

void TfVideoShow::TimerShowStatusTimer()
{
    if (!FPlayer)
        return;
    m_start->TellWithoutVideo();  // an output put off by the configuration fails as a file loads
    const TMPVPlayerState state = FPlayer->GetState();
    if (!m_bStartFailed && state == TMPVPlayerState::mpsErr)
        StartFailed();  // failed after the wait for playback had given up
    if (m_bStartFailed) {
        // A single video that cannot be played stays black; a loop goes on to the next
        // video, and when one failure follows another, at most once a second.
        if (!FLoop)
            return;
        if (m_nFailsInRow > 1 && m_lastFailedStart.elapsed() < kFailedRetryMs)
            return;
        GoOn();
        return;
    }
    if (!TVideoProgress::FileEnded(m_progress.CurSec(), m_progress.TotalSec(), state == TMPVPlayerState::mpsEnd))
        return;
    GoOn();
}

void TfVideoShow::GoOn()
{
    if (FLoop) {
        QString next;
        if (ParentMonitorProject) {
            next = ParentMonitorProject->GetNextVideoFile(FFileName);
            if (next.isEmpty())
                next = ParentMonitorProject->GetFirstVideoFile();
        }
        if (next.isEmpty())
            return;  // nothing to show now; the test repeats at the next tick
        FFileName = next;
    }
    StartPlay();
}
