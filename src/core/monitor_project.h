// What the show windows of a monitor know of that monitor's project editor: the operations
// that choose the next file to show, the repaint of its file list (whose row of the file
// being shown is drawn in bold), and its video-control panel with the progress bar. The
// project editor implements it.
#pragma once

#include <QString>

class QObject;

class TMonitorProjectLink {
public:
    virtual ~TMonitorProjectLink() = default;

    // First entry of its kind whose file exists; empty when there is none. Both operations
    // select the entry they return and scroll it into view.
    virtual QString GetFirstImageFile() = 0;
    virtual QString GetFirstVideoFile() = 0;
    // First entry of its kind whose file exists after the entry of `fileName`; empty when
    // there is none, also when `fileName` is no longer listed.
    virtual QString GetNextImageFile(const QString& fileName) = 0;
    virtual QString GetNextVideoFile(const QString& fileName) = 0;
    // Repaints the file list.
    virtual void RepaintFileList() = 0;
    // Shows or hides the editor's PanelVideoControls.
    virtual void SetVideoControlsVisible(bool visible) = 0;
    // The object that repaints the progress bar on WM_VIDEO_PROGRESS (posted from the
    // player's event thread); it must outlive the video show window.
    virtual QObject* ProgressReceiver() = 0;
};
