// The video preview: one video of a project list played in a window of its own, with a
// progress bar, play/pause, mute and volume. Its player also tells the project editors
// which audio outputs there are.
#pragma once

#include "player/mpv_player.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QSlider;
class QToolButton;
class QPushButton;

class TfVideoViewer : public QWidget {
    Q_OBJECT
public:
    // A modal window over `owner` (the main window), sized to the owner less 20 pixels each
    // way. Window flags and modality are fixed here, before any player draws into the panel.
    explicit TfVideoViewer(QWidget* owner);
    ~TfVideoViewer() override;

    bool FShown = false;
    QString FFileName;
    // The window's player; null until CreatePlayer(). Lives until the window goes.
    std::unique_ptr<TMPVBasePlayer> FPlayer;
    double FSpeed = 1.0;

    // Creates and initialises the player once, drawing into PanelVideoMPV, with no file.
    void CreatePlayer();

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

private:
    void FormCreate();
    void FormDestroy();
};
