// The video preview: one video of a project list played in a window of its own, with a
// progress bar, play/pause, mute and volume. Its player also tells the project editors
// which audio outputs there are.
#pragma once

#include "player/mpv_player.h"
#include "player/player_start.h"
#include "player/video_progress.h"

#include "core/file_probe.h"
#include "core/screens.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

class QLabel;
class QSlider;
class QToolButton;
class QPushButton;
class QTimer;
class TDM;
class TLanguage;

class TfVideoViewer : public QWidget {
    Q_OBJECT
public:
    // A modal window over `owner` (the main window), sized to the owner less 20 pixels each
    // way. Window flags and modality are fixed here, before any player draws into the panel.
    // `language` gives its texts and must outlive the window. The player keeps its
    // configuration in `playerConfigDir` (empty: beside the program).
    // The buttons take their icons from `dm` (none when null).
    // Sizes and fonts follow `dpi` (pixels per inch).
    TfVideoViewer(QWidget* owner, const TLanguage& language, TDM* dm = nullptr, QString playerConfigDir = {},
                  int dpi = ProgramDpi());
    ~TfVideoViewer() override;

    // Previews `fileName`: shows the window (centred over its owner) or, when it is open
    // already, starts the new file in it. Returns at once; the window stays open until
    // the user closes it. A file that does not exist leaves the window empty.
    void ShowFile(const QString& fileName);

    bool FShown = false;
    QString FFileName;
    // The window's player; null until CreatePlayer(). Lives until the window goes.
    std::unique_ptr<TMPVBasePlayer> FPlayer;
    int FRotate = 0;  // "video-rotate": 0, 90, 180 or 270; 0 at every start
    double FSpeed = 1.0;

    // Position and duration in whole seconds (halves to even) from the player's last report
    // for the current file; 0 until then.
    int FCurSec() const;
    int FTotalSec() const;

    // Creates and initialises the player once, drawing into PanelVideoMPV, with no file;
    // PlayerWithoutVideo when it has no video output.
    void CreatePlayer();
    // When the window has been shown and FFileName exists: starts it unrotated, 50 ms later
    // and without waiting for the player on the main thread.
    void StartPlay();
    // Sets the captions from the language table when one is loaded.
    void ApplyLanguage();

    QWidget* PanelBottom = nullptr;
    QLabel* Label_Info = nullptr;
    QWidget* PanelButtons = nullptr;
    QPushButton* btnExplorer = nullptr;
    QPushButton* btnClose = nullptr;
    QWidget* PanelVideo = nullptr;
    QWidget* PanelVideoMPV = nullptr;
    QWidget* PanelVideoControls = nullptr;
    QLabel* L_MPV_Time1 = nullptr;
    QWidget* PaintBox_Progress = nullptr;
    QLabel* L_MPV_Time2 = nullptr;
    QWidget* PanelMpvButtons = nullptr;
    QToolButton* btnVideoPlayPause = nullptr;
    QWidget* PanelMpvAudio = nullptr;
    QToolButton* btnVolumeMute = nullptr;
    QSlider* TrackBar_Volume = nullptr;
    QTimer* TimerStartPlay = nullptr;  // 50 ms, one start
    QTimer* TimerWaitPlay = nullptr;   // polls the player after a start

    // The icon entry (TDM) each speed button shows now.
    int PlayPauseImage() const { return m_playPauseImage; }
    int MuteImage() const { return m_muteImage; }

    // The second of a `totalSec`-long file under x on a bar `width` pixels wide; -1 for
    // positions outside the bar, a bar of no width or an unknown length.
    static int SecondAt(int x, int width, int totalSec);

Q_SIGNALS:
    // The player found no video output it could open, when CreatePlayer made it or, with an
    // output its configuration put off, when a start needed it: it plays the sound only.
    // Once per player; `reason` is what the player said of the output.
    void PlayerWithoutVideo(const QString& reason);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    const TLanguage& m_language;
    TDM* m_dm;
    QString m_playerConfigDir;
    int m_dpi;
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void TimerStartPlayTimer();
    void StartFinished(TPlayerStart::TOutcome outcome);
    // Event thread: stores the report and asks the main thread to show it.
    void PlayerProgress(TMPVBasePlayer* sender, double curSec, double totalSec);
    // Main thread: the times, the volume bar, the info line and the bar of the last report.
    void WMVideoProgress();
    // Event thread: reads the info line from the player when the current start has none
    // yet (at most every 250 ms until it has the picture size). Reading waits for the
    // player, which is why the main thread does not do it.
    void ReadInfo(TMPVBasePlayer& player);
    void PaintBox_ProgressPaint();
    void SeekToMouse(int x);
    void btnVideoPlayPauseClick();
    void btnVolumeMuteClick();
    void TrackBar_VolumeChange(int value);
    void btnExplorerClick();
    void SetPlayPauseImage(int image);
    void SetMuteImage(int image);

    TPlayerStart* m_start = nullptr;
    TVideoProgress m_progress;
    std::atomic<bool> m_reporting{false};  // from a start until the window closes
    std::shared_ptr<std::atomic<bool>> m_progressPending = std::make_shared<std::atomic<bool>>(false);
    std::atomic<uint64_t> m_startGen{0};  // counts the starts
    struct TInfo {
        QString text;
        uint64_t gen = 0;       // the start it was read for
        bool complete = false;  // with the picture size
    };
    std::mutex m_infoLock;
    TInfo m_info;               // under m_infoLock
    int64_t m_infoReadAtMs = 0;  // event thread only
    bool m_mute = false;       // what the mute button last asked the player for
    int m_playPauseImage = 0;
    TFileProbe m_files;  // whether the file to play is there, asked of a worker
    int m_muteImage = 0;
};
