/*
 * Creates an embedded player and runs a delayed, polled start of a file on Qt timers, so the main
 * thread is never held up. CreateEmbeddedPlayer starts a player in a widget's native window, then
 * switches off the on-screen controller and subtitles. In TPlayerStart, the single-shot delay
 * timer stops any poll and runs the open step. The open step hands OpenFile's result to
 * WaitForPlay, which restarts the clock and then either finishes at once or starts the poll timer.
 * Each poll passes the player's state and the elapsed time to WaitOutcome, and Finish stops
 * polling, reports a missing video output and calls the finished handler.
 */
#include "player/player_start.h"

#include <QTimer>
#include <QWidget>

std::unique_ptr<TMPVBasePlayer> CreateEmbeddedPlayer(QWidget& panel, const QString& configDir,
                                                     TMPVProgressEvent onProgress)
{
    auto player = std::make_unique<TMPVBasePlayer>();
    // An empty configuration folder: the binding puts the program's own in its place.
    player->InitPlayer(QString::number(quintptr(panel.winId())), QString(), configDir, QString(), 0.5);
    player->SetOnProgress(std::move(onProgress));
    player->SetPropertyString(MPVProp::Osc, QStringLiteral("no"));
    player->SetPropertyBool(MPVProp::SubVisibility, false);
    player->SetPropertyBool(MPVProp::SecondarySubVisibility, false);
    return player;
}

TPlayerStart::TPlayerStart(QObject* parent, PlayerOf player, OpenStep open, Finished finished)
    : QObject(parent),
      m_player(std::move(player)),
      m_open(std::move(open)),
      m_finished(std::move(finished)),
      m_delay(new QTimer(this)),
      m_wait(new QTimer(this))
{
    setObjectName(QStringLiteral("PlayerStart"));
    m_delay->setObjectName(QStringLiteral("TimerStartPlay"));
    m_delay->setInterval(kDelayMs);
    m_delay->setSingleShot(true);
    m_wait->setObjectName(QStringLiteral("TimerWaitPlay"));
    m_wait->setInterval(kPollMs);
    // A firing delay stops any poll left from an earlier start before the open step runs, so only
    // the new start's WaitForPlay can begin polling again.
    connect(m_delay, &QTimer::timeout, this, [this] {
        m_wait->stop();
        if (m_open)
            m_open();
    });
    connect(m_wait, &QTimer::timeout, this, &TPlayerStart::Poll);
}

void TPlayerStart::Request()
{
    m_wait->stop();
    // Starting the running single-shot timer again pushes the open step back a full 50 ms.
    m_delay->start();
}

void TPlayerStart::Cancel()
{
    m_delay->stop();
    m_wait->stop();
}

bool TPlayerStart::Busy() const
{
    return m_delay->isActive() || m_wait->isActive();
}

void TPlayerStart::WaitForPlay(int openResult)
{
    // The clock starts before the checks, so Poll measures from the open. A nonzero result, no
    // player, or a state that is already mpsErr finishes as Failed without polling.
    m_clock.start();
    const TMPVBasePlayer* player = m_player ? m_player() : nullptr;
    if (openResult != 0 || !player || player->GetState() == TMPVPlayerState::mpsErr) {
        Finish(TOutcome::Failed);
        return;
    }
    m_wait->start();
}

void TPlayerStart::Poll()
{
    const TMPVBasePlayer* player = m_player ? m_player() : nullptr;
    // A player that is gone counts as mpsErr, so the wait ends as Failed.
    const TMPVPlayerState state = player ? player->GetState() : TMPVPlayerState::mpsErr;
    if (const auto outcome = WaitOutcome(state, m_clock.elapsed()))
        Finish(*outcome);
}

void TPlayerStart::TellWithoutVideo()
{
    const TMPVBasePlayer* player = m_player ? m_player() : nullptr;
    if (!player)
        return;
    if (const std::optional<QString> reason = player->TakeWithoutVideoNotice())
        emit PlayerWithoutVideo(*reason);
}

void TPlayerStart::Finish(TOutcome outcome)
{
    // Polling stops first, so no later tick can finish the same start a second time.
    m_wait->stop();
    TellWithoutVideo();
    if (m_finished)
        m_finished(outcome);
}

std::optional<TPlayerStart::TOutcome> TPlayerStart::WaitOutcome(TMPVPlayerState state, qint64 elapsedMs)
{
    // Failure is checked before time. Any state past loading counts as begun: mpsPause at 6000 ms
    // gives Begun, mpsLoading at 5000 ms gives TimedOut, and mpsLoading at 4990 ms gives no
    // outcome yet.
    if (state == TMPVPlayerState::mpsErr)
        return TOutcome::Failed;
    if (state != TMPVPlayerState::mpsLoading && state != TMPVPlayerState::mpsUnk)
        return TOutcome::Begun;
    if (elapsedMs >= kWaitMs)
        return TOutcome::TimedOut;
    return std::nullopt;
}

bool TPlayerStart::ReportsCurrentFile(TMPVPlayerState state)
{
    // mpsEnd, mpsPause and mpsPlay count, along with the declared mpsStep and mpsStop.
    return state != TMPVPlayerState::mpsLoading && state != TMPVPlayerState::mpsErr
        && state != TMPVPlayerState::mpsUnk;
}
