// The project editor of one monitor: its file list, file actions, show buttons, the controls
// of the running video and the project's options. One per monitor, embedded in the main
// window's projects panel and shown while its monitor's tab is active.
#pragma once

#include "core/monitor_project.h"
#include "core/screens.h"
#include "core/settings.h"
#include "widgets/widget_util.h"

#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

class QAction;
class QComboBox;
class QFileDialog;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QSlider;
class QSpinBox;
class QToolButton;
class TBarWidget;
class TDM;
class TFileListView;
class TGroupButtons;
class TLanguage;
class TMPVBasePlayer;
class TProjectModel;
class TProjectOptions;
class TThumbnailLoader;
class TThumbnailReadyEvent;
class TfBlackScreen;
class TfImageShow;
class TfImageViewer;
class TfVideoShow;
class TfVideoViewer;
struct TVideoPlayback;

class TfMonitorProject : public QWidget, public ISettingsProjectEditor, public TMonitorProjectLink {
    Q_OBJECT
public:
    // `language` gives the editor its texts and must outlive it. The player buttons and the
    // file list take their icons from `dm` (none when null); the thumbnails' box follows `dpi`.
    explicit TfMonitorProject(const TLanguage& language, QWidget* parent = nullptr, TDM* dm = nullptr,
                              int dpi = ProgramDpi());
    ~TfMonitorProject() override;

    // Set by the main window when it builds the monitor's window set.
    QString FMonitorKey;         // the monitor's device name
    int FMonitorIndex = -1;      // its index in the system's monitor list at start
    bool FIsPrimary = false;
    TfImageShow* FImageShow = nullptr;
    TfVideoShow* FVideoShow = nullptr;
    TfBlackScreen* FBlackScreen = nullptr;
    // The two previews shared by every editor; a double click shows its entry in one of them.
    QPointer<TfImageViewer> FImageViewer;
    QPointer<TfVideoViewer> FVideoViewer;

    TProjectModel* Model() const { return m_model; }
    // The project's options; the option controls show it and write into it.
    TProjectOptions* OptionsModel() const { return m_options; }

    // Fills the audio-device box from `player`'s "audio-device-list" and selects the first.
    void FillAudioDevicesOut(TMPVBasePlayer* player);
    // Takes the options the settings keep for the monitor into the options model and shows
    // them in the controls. What the settings do not hold keeps its current value.
    void LoadProjectOptions(const TSettings& settings);
    // Language texts of the editor.
    void ApplyLanguage();
    // Marks the only entry of a one-entry list.
    void MarkSingleFileSelected();

    // The device name of the chosen audio device; empty when none is chosen.
    QString SelectedAudioDevice() const;
    // The speed of the speed button that is down; 1.0 when all are up.
    double SelectedSpeed() const;
    bool Muted() const;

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
    void SetVideoControlsVisible(bool visible) override;
    QObject* ProgressReceiver() override { return this; }

    // Components, named as in the form; a numbered one goes by what it is, its objectName kept.
    QFrame* PanelTop;
    QFrame* PanelMonitorInfo;
    QLabel* L_MonitorInfo;
    QLineEdit* edDescription;
    QFrame* PanelTopButtons;
    QToolButton* btnAddImages;  // objectName "SpTBXButton1"
    QToolButton* btnAddVideo;  // objectName "SpTBXButton2"
    QToolButton* btnDeleteImages;  // objectName "SpTBXButton3"
    QToolButton* btnDeleteVideo;  // objectName "SpTBXButton4"
    QFrame* PanelFiles;  // objectName "Panel1"
    TFileListView* vst_files;
    QFrame* PanelOptions;
    QFrame* PanelShows;  // objectName "Panel3"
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
    QFrame* PanelPlayOptions;  // objectName "Panel4"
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
    // The buttons' Tags: ten times their speed, their rotation in degrees.
    static constexpr std::array<int, 8> kSpeedTags = TProjectOptionsData::kSpeedTenths;
    static constexpr std::array<int, 4> kRotateTags = TProjectOptionsData::kRotations;

    // Icon index of btnVolumeMute (32 sound on, 33 muted).
    int MuteIcon() const { return m_muteIcon; }
    void SetMuteIcon(int index);

    // --- Show buttons and video controls ---
    // The six show buttons. Each puts its button down, fills and shows the monitor's show
    // window and closes the other two. A button that cannot start its show (no file to show,
    // the monitor is gone) leaves the monitor and the buttons as they were; a missing file
    // is told in a notice.
    void btnShow_DeskTopClick();
    void btnShow_BlackScreenClick();
    void btnShow_ImagesLoopClick();
    void btnShow_SelectedImageClick();
    void btnShow_SelectedVideoClick();
    void btnShow_VideoLoopClick();
    // Video controls; each acts on the monitor's video show and its player.
    void btnVideoPlayPauseClick();
    // Toggles the editor's mute choice; the video show keeps it for every later start.
    void btnVolumeMuteClick();
    // Turns a visible image show and a visible video show by `sender`'s Tag (0, 90, 180, 270).
    void RotateButtonClick(QToolButton* sender);
    // Sets the speed of `sender`'s Tag (ten times the speed) for the playing and later videos.
    void SpeedButtonClick(QToolButton* sender);
    // Paints the progress bar and sets the time labels, the file label and the play icon.
    void PaintBox_ProgressPaint(QPainter& painter);
    // Icon index of btnVideoPlayPause (37 playing, 39 paused).
    int PlayIcon() const { return m_playIcon; }
    // The notice a show button has open; null when none is.
    QMessageBox* Notice() const;
    // Width of the played part of a bar `width` pixels wide; 0 while the length is unknown.
    static int ProgressFillWidth(int width, double totalSec, double curSec);
    // Whole second that a click at `x` on a bar `width` pixels wide seeks to, within
    // [0, totalSec]; -1 when it seeks nowhere (no width, no known length, or `x` outside
    // the bar).
    static int ProgressSeekSecond(int x, int width, int totalSec);
    // True when `pos` (viewport coordinates of vst_files) lies inside the inner part of a
    // row's single-show cell, where a click marks the entry.
    bool InSelectMarkCell(const QPoint& pos) const;
    // A click on the list at `pos` (viewport coordinates): in the single-show cell it marks the
    // focused entry and shows it at once when its kind of show window is visible.
    void vst_filesClick(const QPoint& pos);

    // --- File actions, list clicks and keys, drag and drop, thumbnails ---

    // The file actions. None of them waits: the add actions open OpenImageEnDialog and the
    // delete actions their question, and the work is done when the user answers.
    void Act_AddImagesExecute();
    void Act_AddVideoExecute();
    void Act_DeleteAllExecute();
    // The entries selected when it is called are the ones deleted after OK, whatever the
    // selection is by then (a running show selects the entries it shows).
    void Act_DeleteSelectedExecute();
    void Act_DeleteImagesExecute();
    void Act_DeleteVideoExecute();
    // Shows the focused entry's file selected in the file manager, or its folder when the
    // file is gone; nothing when neither exists.
    void Act_OpenInExplorerExecute();

    // Adds entries of kind `fileType` (0 picture, 1 video) for `files`, in their order,
    // before `row` (at the end when out of range). Names that are not, or no longer,
    // regular files are passed over. Returns the number of entries added.
    int AddFiles(const QStringList& files, int fileType, int row = -1);
    // Opens the preview of the entry in `row` in the main window's preview window; nothing
    // for a row that does not exist or outside a main window.
    void ShowFileViewer(int row);

    // The add actions' open dialog; made at the first add.
    QFileDialog* OpenImageEnDialog = nullptr;
    // Where the operator last added files through the dialog, shared by the main window's
    // editors for the run; an editor on its own keeps its own. The string must outlive the
    // editor.
    QString* FAddFolder = &m_addFolder;
    // The folder the add dialog opens in: that of the last add, else that of the list's
    // last entry whose folder exists; empty (the dialog's own choice) when there is neither.
    QString AddDialogFolder() const;
    // The delete question while it is open.
    QMessageBox* Question() const { return m_question.data(); }
    TThumbnailLoader* ThumbnailLoader() const { return m_thumbs.get(); }

signals:
    // The project's files, their order or marks, or one of its options changed: what the
    // settings would write for this project is no longer what they wrote.
    void ProjectChanged();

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
    void connectChangeSignals();
    // Sets the option controls from the options model.
    void showOptions();
    // How the video show plays by the options: the audio device, the mute, and the speed and
    // rotation of the buttons that are down.
    TVideoPlayback videoPlayback() const;
    QString takeRow(int row, int fileType);
    void cbAudioDevicesOutCloseUp();
    void TrackBar_VolumeChange(int position);
    void WMVideoProgress();

    const TLanguage& m_language;
    TDM* m_dm;
    int m_dpi;  // sizes and fonts follow it
    QString m_addFolder;  // the last add's folder while no other string is shared
    QSize m_thumbnailBox;
    TProjectModel* m_model;
    TProjectOptions* m_options;
    int m_muteIcon = kMuteOffIcon;
    // --- Show buttons and video controls: state ---
    void setupShows();
    // The monitor's place in the system's list now, found by its device name; also gives
    // the show windows that index. Nothing when the monitor is gone.
    std::optional<ScreenInfo> currentMonitor();
    // Puts the show button of the last show that started down again (and no other).
    void restoreShowGroup();
    void noteShowStarted(QToolButton* button);
    void openNotice(const QString& text);
    void closeImageShow();
    void closeVideoShow();
    void closeBlackScreen();
    bool startImageShow(const QString& file, bool loop);
    bool startVideoShow(const QString& file, bool loop);
    // One file show: the button down, the file from `choose` (its notice when there is none),
    // the show started; the buttons as they were when it cannot start.
    void runFileShow(QToolButton* button, QString (TfMonitorProject::*choose)(), const QString& notice, bool video,
                     bool loop);
    void setPlayIcon(int index);
    void seekAt(int x);
    void setProgressHover(bool on);
    QToolButton* m_runningShow = nullptr;  // button of the show that started last
    QPointer<QMessageBox> m_notice;
    int m_playIcon = 39;  // TDM::kPlay: paused
    bool m_progressHover = false;
    int m_markPressRow = -1;  // row pressed in the single-show column, -1 when none

    // --- File actions, drag and drop, thumbnails: state ---
    void setupFileActions();
    void openAddDialog(int fileType);
    void OpenImageEnDialogFinished(int result);
    void ask(const QString& text, bool okIsDefault, std::function<void(bool ok)> done);
    // Deletes every entry of one kind after its question.
    void deleteKind(int fileType, const QString& question);
    // Puts btnShow_BlackScreen down and runs its click handler.
    void showBlackScreen();
    void vst_filesKeyDown(QKeyEvent* event);
    void vst_filesDblClick(const QModelIndex& index);
    void vst_filesDragDrop(const QStringList& files, int row);
    void requestThumbnail(int row);
    void forgetThumbnails(int first, int last);
    void WMThumbnailReady(const TThumbnailReadyEvent& event);

    std::unique_ptr<TThumbnailLoader> m_thumbs;
    std::unordered_set<uint64_t> m_thumbsPending;  // rows whose thumbnail is on its way
    int m_thumbsPriority = 0;  // grows as the list scrolls: rows in view go first
    int m_dialogFileType = 0;
    QPointer<QMessageBox> m_question;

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
