// One live-view tile: a copy of one monitor's screen, refreshed by a capture loop on the
// thread pool, under a caption with the monitor's name, size and EDID model.
#pragma once

#include "core/screens.h"
#include "core/task_loop.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class TScreenGrabber;

// Shows a picture of a monitor fitted into the control (aspect kept) on a silver
// background, with the cursor marker drawn in monitor pixels. The picture may be smaller
// than the monitor (already scaled down by the capture): it is shown in the place that the
// monitor's size gives it and stretched (nearest pixel) only when its size is not the
// fitted one.
class TImage32View : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMarkerRadius = 30;  // monitor pixels
    static constexpr int kMarkerRim = 5;

    explicit TImage32View(QWidget* parent = nullptr);
    // `picture` shows a monitor of `source` pixels (its own size when `source` is empty);
    // `marker` is in that monitor's pixels.
    void SetPicture(const QImage& picture, std::optional<QPoint> marker, QSize source = {});
    // Moves the marker over the picture shown.
    void SetMarker(std::optional<QPoint> marker);
    // Paints the picture opaque black and keeps it so: later calls change nothing. An
    // empty picture stays empty.
    void ClearToBlack();
    // Greys the picture out (a monitor that is not connected) without the marker; later
    // calls change nothing until the next picture. An empty picture stays empty.
    void GreyOut();
    bool IsGreyedOut() const { return m_grey; }
    const QImage& Picture() const { return m_picture; }
    std::optional<QPoint> Marker() const { return m_marker; }
    // The monitor size the picture stands for; empty while there is no picture.
    QSize SourceSize() const;
    // The size in device pixels that a monitor of `source` pixels takes in the control.
    QSize FittedSize(const QSize& source) const;
    // Where the picture lies inside the control.
    QRect PictureRect() const;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    QSize m_source;
    std::optional<QPoint> m_marker;
    bool m_black = false;  // m_picture was painted black and nothing came since
    bool m_grey = false;   // m_picture was greyed out and nothing came since
    bool m_pressed = false;
};

class ILiveViewHost;
class TLanguage;

// One tile, not a list: the live view of a single monitor, which it follows by device name.
// TMyMonitorsScreen creates, owns and lays out the tiles, one per monitor.
class TfMonitorScreen : public QWidget {
    Q_OBJECT
public:
    using GrabberFactory = std::function<std::unique_ptr<TScreenGrabber>()>;

    // `language`: the texts the tile shows; it must outlive the tile. The capture loop takes
    // its grabber from `grabbers` (tests give a fake); the X11 grabber when it is empty.
    // Sizes and fonts follow `dpi` (pixels per inch).
    explicit TfMonitorScreen(const TLanguage& language, QWidget* parent = nullptr, GrabberFactory grabbers = {},
                             int dpi = ProgramDpi());
    ~TfMonitorScreen() override;  // stops the capture loop and waits for it first

    QFrame* PanelSeparatorH;
    QFrame* PanelSeparatorV;
    QFrame* PanelMain;
    QFrame* PanelTop;
    QFrame* PanelMonName;
    QLabel* L_MonName;
    QLabel* L_MonHardwareID;
    QLabel* L_ID;
    QFrame* PanelMonSize;
    QLabel* Label_MonSize;
    QLabel* L_MonPrimary;
    QCheckBox* chkLiveView;
    QFrame* PanelScreen;
    TImage32View* Image32;

    // Set by the tile list before the tile is shown; FMonitorInfo is taken at creation and
    // again when the monitor takes another mode or position (SetMonitorInfo).
    // The tile follows its monitor by FMonitorInfo.deviceName: the position of a monitor
    // in the system's list changes when monitors come and go.
    int Tag = 0;
    bool FVertical = true;
    int FMonitorWidth = 0;
    int FMonitorHeight = 0;
    ScreenInfo FMonitorInfo;

    // The tile's monitor as the system lists it now; nothing while it is not connected.
    std::optional<ScreenInfo> Monitor() const;
    // Takes `info` as the tile's monitor: its rectangle and the size caption.
    void SetMonitorInfo(const ScreenInfo& info);
    // Takes the monitor's current rectangle; a monitor that is not connected changes nothing.
    void FollowMonitor();

    // Starts the capture loop; a loop still running is ended first (at most one per tile).
    void Start_ScreenUpdate_Task();
    // The stop request: set by showing, hiding and destroying the tile and by the main
    // window. IsStopSet is also true when no loop runs.
    void SetStop();
    bool IsStopSet() const;
    bool IsCaptureRunning() const;

    void AdjustSizeToMonitor();
    void ApplyLanguage();
    void ShowCapture();
    void ClearView();
    // The monitor is not connected: no marker, no primary mark, the last picture greyed.
    void ShowMonitorGone();
    void Image32Click();
    // The live-view box was clicked: OnLiveViewBoxClick mirrors it to the other list.
    void chkLiveViewClick();
    // Set by the tile list that owns the tile.
    std::function<void(TfMonitorScreen& tile)> OnLiveViewBoxClick;

    // The main window the tile serves (set by its list); null: a window that is never
    // minimized, without tabs and without tile lists. Main thread only.
    ILiveViewHost* Host() const { return m_host; }
    void SetHost(ILiveViewHost* host) { m_host = host; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const TLanguage& m_language;
    ILiveViewHost* m_host = nullptr;
    GrabberFactory m_grabbers;
    int m_dpi;
    struct PassState;
    void Realign();
    void CaptureLoop(TaskLoop::Context& ctx, const GrabberFactory& factory);
    PassState ReadPassState() const;
    void capture(TScreenGrabber* grabber, const PassState& s);
    void SetPrimaryMark();

    // The capture target and the monitor size it shows, written by the loop and read by
    // ShowCapture while the loop waits; FBitmap is often smaller than the monitor (scaled
    // down by the X server to the size the tile shows). FBitmapFresh: it holds a picture
    // not shown yet.
    QImage FBitmap;
    QSize FBitmapSource;
    bool FBitmapFresh = false;
    TaskLoop m_loop;  // last member: stopped before anything the loop uses goes away
};
