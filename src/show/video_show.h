// The full-screen video window of one monitor, hosting one embedded player.
#pragma once

#include "core/file_probe.h"
#include "core/monitor_project.h"
#include "player/mpv_player.h"
#include "player/player_start.h"
#include "player/video_progress.h"
#include "widgets/show_window.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class QTimer;

// How the video show plays. What is not given keeps the show's current value; every later
// start uses the values too.
struct TVideoPlayback {
    std::optional<double> speed;
    std::optional<int> rotation;  // degrees clockwise
    QString audioDevice;          // the player's device name; empty: the output stays as it is
    std::optional<bool> mute;
};

// One start of the video show: the file, whether the project's videos follow it in a loop,
// and how it plays.
struct TVideoShowRequest {
    QString file;
    bool loop = false;
    TVideoPlayback playback;
};

// Covers monitor `MonitorNum` full screen (placed anew at every showing; a monitor that is
// gone keeps it hidden). Keys and the window manager's close request do nothing: shows are
// started and stopped from the project editor, whose close() hides it (and returns false:
// the player's drawing window stays, as the player keeps drawing into it).
class TfVideoShow : public TShowWindow {
    Q_OBJECT
public:
    // A top-level window without owner; frameless and black. Its player keeps its
    // configuration in `playerConfigDir` (empty: the folder beside the program).
    explicit TfVideoShow(QString playerConfigDir = {});
    ~TfVideoShow() override;

    bool FShown = false;
    QString FFileName;
    bool FLoop = false;
    TMonitorProjectLink* ParentMonitorProject = nullptr;
    std::unique_ptr<TMPVBasePlayer> FPlayer;
    int FRotate = 0;
    double FSpeed = 1.0;
    QString FAudioDevice;
    bool FMute = false;

    // Position and duration of the current file in whole seconds (halves to even), from
    // the player's last report for that file; 0 until its first report.
    int FCurSec() const;
    int FTotalSec() const;
    const TVideoProgress& Progress() const { return m_progress; }

    // Makes the player once, drawing into PanelVideoMPV; PlayerWithoutVideo when it has no
    // video output.
    void CreatePlayer();
    // Keeps `playback` for the next starts; a player that plays already is not touched.
    void SetPlayback(const TVideoPlayback& playback);
    // Takes the request and schedules the start (StartPlay: it runs after the caller's
    // handler, once the window is shown). The device and the show's mute also reach a player
    // that plays already at once.
    void Start(const TVideoShowRequest& request);
    void StartPlay();
    void PlayerProgress(TMPVBasePlayer* sender, double curSec, double totalSec);

    QWidget* PanelVideoMPV = nullptr;
    QTimer* TimerStartPlay = nullptr;
    QTimer* TimerShowStatus = nullptr;
    // Polls the player's state after a start until it plays, fails or 5 s have passed.
    QTimer* TimerWaitPlay = nullptr;

Q_SIGNALS:
    // The player found no video output it could open, when CreatePlayer made it or, with an
    // output its configuration put off, when a start needed it: it plays the sound only.
    // Once per player; `reason` is what the player said of the output.
    void PlayerWithoutVideo(const QString& reason);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void FormCreate();
    void FormDestroy();
    QString m_playerConfigDir;
    void TimerStartPlayTimer();
    void StartFinished(TPlayerStart::TOutcome outcome);
    void TimerShowStatusTimer();
    void StartFailed();
    void GoOn();

    TFileProbe m_files;  // whether a file to start is there, never asked on this thread
    TVideoProgress m_progress;
    std::atomic<QObject*> m_progressReceiver{nullptr};
    std::shared_ptr<std::atomic<bool>> m_progressPending = std::make_shared<std::atomic<bool>>(false);
    TPlayerStart* m_start = nullptr;
    bool m_bStartFailed = false;
    int m_nFailsInRow = 0;
    QElapsedTimer m_lastFailedStart;
};
