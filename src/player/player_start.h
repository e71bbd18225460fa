// Starting a file in an embedded player without holding up the program.
#pragma once

#include "player/mpv_player.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

// A started player drawing into `panel` (a native child window that outlives the player),
// with the configuration folder `configDir` (empty: TMPVBasePlayer::DefaultConfigDir()),
// `onProgress` as its progress handler, and
// libmpv's on-screen controller and subtitles off. The controller is switched off before
// any file: switching it off later waits for it.
std::unique_ptr<TMPVBasePlayer> CreateEmbeddedPlayer(QWidget& panel, const QString& configDir,
                                                     TMPVProgressEvent onProgress);

// Request() runs the owner's open step 50 ms later, once the handler that asked for the
// start has returned. The open step prepares the player, opens the file and hands the
// result of OpenFile to WaitForPlay(), which polls the player's state every 10 ms until the
// file has begun, has failed or has had 5 s, and then calls the finished handler once with
// the outcome. The main thread goes on meanwhile. A new Request() or Cancel() drops a start
// that is on its way; its finished handler is not called.
class TPlayerStart : public QObject {
    Q_OBJECT
public:
    enum class TOutcome { Begun, Failed, TimedOut };
    using PlayerOf = std::function<const TMPVBasePlayer*()>;
    using OpenStep = std::function<void()>;
    using Finished = std::function<void(TOutcome)>;

    static constexpr int kDelayMs = 50;
    static constexpr int kPollMs = 10;
    static constexpr int kWaitMs = 5000;

    TPlayerStart(QObject* parent, PlayerOf player, OpenStep open, Finished finished);

    void Request();
    void Cancel();
    // After the open step's OpenFile, with its result.
    void WaitForPlay(int openResult);
    // A start is waiting for its open step or for the player.
    bool Busy() const;
    // PlayerWithoutVideo, once per player, when the player has no video output (since its
    // start, or since an output put off by its configuration failed). Every finished start
    // asks too, before its finished handler; the windows also ask while a file plays.
    void TellWithoutVideo();

    // Where a wait stands `elapsedMs` after the file was opened, with the player in `state`:
    // begun once the file has left loading, failed on a load error, timed out after 5 s;
    // no outcome yet otherwise.
    static std::optional<TOutcome> WaitOutcome(TMPVPlayerState state, qint64 elapsedMs);
    // Whether a progress report given in `state` belongs to the file the player was last
    // asked for: not while it is loading, has failed, or before any file.
    static bool ReportsCurrentFile(TMPVPlayerState state);

    QTimer* DelayTimer() const { return m_delay; }  // "TimerStartPlay"
    QTimer* WaitTimer() const { return m_wait; }    // "TimerWaitPlay"

Q_SIGNALS:
    // `reason` is what the player said of its video output.
    void PlayerWithoutVideo(const QString& reason);

private:
    void Poll();
    void Finish(TOutcome outcome);

    PlayerOf m_player;
    OpenStep m_open;
    Finished m_finished;
    QTimer* m_delay;
    QTimer* m_wait;
    QElapsedTimer m_clock;  // since the file was opened
};
