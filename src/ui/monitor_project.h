// The project editor of one monitor: its file list, file actions, show buttons, the controls
// of the running video and the project's options. One per monitor, embedded in the main
// window's projects panel and shown while its monitor's tab is active.
#pragma once

#include "core/monitor_project.h"
#include "core/settings.h"

#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QSpinBox;
class QToolButton;
class TBarWidget;
class TFileListView;
class TGroupButtons;
class TMPVBasePlayer;
class TProjectModel;
class TfBlackScreen;
class TfImageShow;
class TfVideoShow;

class TfMonitorProject : public QWidget, public ISettingsProjectEditor, public TMonitorProjectLink {
    Q_OBJECT
public:
    explicit TfMonitorProject(QWidget* parent = nullptr);
    ~TfMonitorProject() override;

    // Set by the main window when it builds the monitor's window set.
    QString FMonitorKey;         // the monitor's device name
    int FMonitorIndex = -1;      // its index in the system's monitor list at start
    bool FIsPrimary = false;
    TfImageShow* FImageShow = nullptr;
    TfVideoShow* FVideoShow = nullptr;
    TfBlackScreen* FBlackScreen = nullptr;

    TProjectModel* Model() const { return m_model; }

    // Fills the audio-device box from `player`'s "audio-device-list" and selects the first.
    void FillAudioDevicesOut(TMPVBasePlayer* player);
    // Sets the option controls from the project's member of the settings document. A key
    // that is missing or of another type keeps the control's designed value.
    void LoadProjectOptions();
    // Language texts of the editor.
    void ApplyLanguage();
    // Marks the only entry of a one-entry list.
    void MarkSingleFileSelected();

    // The device name of the chosen audio device; empty when none is chosen.
    QString SelectedAudioDevice() const;
    // The speed of the speed button that is down; 1.0 when all are up.
    double SelectedSpeed() const;
    bool Muted() const { return m_muteIcon == kMuteOnIcon; }

    // ISettingsProjectEditor
    QString MonitorKey() const override { return FMonitorKey; }
    Options ProjectOptions() const override;
    void ClearFiles() override;
    void AppendFile(const TFilesData& data, bool checked) override;
    int FileCount() const override;
    const TFilesData& FileAt(int index) const override;
    bool FileChecked(int index) const override;
    void FocusFirstFile() override;

    // TMonitorProjectLink
    QString GetFirstImageFile() override;
    QString GetFirstVideoFile() override;
    QString GetNextImageFile(const QString& fileName) override;
    QString GetNextVideoFile(const QString& fileName) override;
    QString GetSelectedImageFile();
    QString GetSelectedVideoFile();
    void RepaintFileList() override;
    void SetVideoControlsVisible(bool bVisible) override;
    QObject* ProgressReceiver() override { return this; }

    // Components, named as in the form.
    QFrame* PanelTop;
    QFrame* PanelMonitorInfo;
    QLabel* L_MonitorInfo;
    QLineEdit* edDescription;
    QFrame* PanelTopButtons;
    QToolButton* SpTBXButton1;
    QToolButton* SpTBXButton2;
    QToolButton* SpTBXButton3;
    QToolButton* SpTBXButton4;
    QFrame* Panel1;
    TFileListView* vst_files;
    QFrame* PanelOptions;
    QFrame* Panel3;
    QToolButton* btnShow_DeskTop;
    QToolButton* btnShow_BlackScreen;
    QToolButton* btnShow_SelectedImage;
    QToolButton* btnShow_ImagesLoop;
    QToolButton* btnShow_SelectedVideo;
    QToolButton* btnShow_VideoLoop;
    QLabel* L_PauseForImage;
    QSpinBox* ed_PauseSec;
    QFrame* PanelVideoControls;
    QFrame* PanelMpvButtons;
    QToolButton* btnVideoPlayPause;
    QLabel* L_MPV_Time1;
    QLabel* L_MPV_Time2;
    TBarWidget* PaintBox_Progress;
    QLabel* L_VideoStatus;
    QFrame* PanelMpvAudio;
    QSlider* TrackBar_Volume;
    QToolButton* btnVolumeMute;
    QFrame* Panel4;
    QLabel* L_AudioOut;
    QComboBox* cbAudioDevicesOut;
    QLabel* L_SpeedVideo;
    std::array<QToolButton*, 8> btnVideoSpeed{};  // x0.2 ... x3.0
    QLabel* L_Rotate;
    std::array<QToolButton*, 4> btnRotate{};      // 0, 90, 180, 270
    QAction* Act_AddImages;
    QAction* Act_AddVideo;
    QAction* Act_DeleteAll;
    QAction* Act_DeleteSelected;
    QAction* Act_DeleteImages;
    QAction* Act_DeleteVideo;
    QAction* Act_OpenInExplorer;
    QMenu* pm_Files;
    TGroupButtons* ShowGroup;
    TGroupButtons* SpeedGroup;
    TGroupButtons* RotateGroup;

    static constexpr int kMuteOffIcon = 32;  // sound on
    static constexpr int kMuteOnIcon = 33;   // muted
    static constexpr std::array<int, 8> kSpeedTags = {2, 5, 10, 12, 15, 17, 20, 30};
    static constexpr std::array<int, 4> kRotateTags = {0, 90, 180, 270};

    // Icon index of btnVolumeMute (32 sound on, 33 muted).
    int MuteIcon() const { return m_muteIcon; }
    void SetMuteIcon(int index);

    // --- Show buttons and video controls ---

    // --- File actions, list clicks and keys, drag and drop, thumbnails ---

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate();
    void buildTop();
    void buildOptions();
    void buildVideoControls();
    void buildActions();
    QString takeRow(int row, int fileType);
    void cbAudioDevicesOutCloseUp();
    void TrackBar_VolumeChange(int position);
    void WMVideoProgress();

    TProjectModel* m_model;
    int m_muteIcon = kMuteOffIcon;
    // --- Show buttons and video controls: state ---

    // --- File actions, drag and drop, thumbnails: state ---

};

// A plain bar that paints through a handler (the progress bar's paint box).
class TBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit TBarWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    std::function<void(QPainter&)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
};
