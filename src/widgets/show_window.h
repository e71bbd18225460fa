// What the show windows of a monitor (image show, video show, black screen) have in common:
// a frameless black top-level window that covers its whole monitor in full-screen state
// (above panels and docks) on every workspace, placed anew at every showing and whenever its
// monitor takes another mode or position, and that never keeps the program running on its
// own. The window manager is told which monitor the full-screen window belongs to, and a
// window it moved elsewhere all the same is placed again (a few times per placing, so that
// a manager that keeps moving it cannot make a loop).
#pragma once

#include "core/screens.h"
#include "platform/window_fullscreen.h"

#include <QElapsedTimer>
#include <QFlags>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>

class TShowWindow : public QWidget {
    Q_OBJECT
public:
    enum Option {
        NoOptions = 0,
        // Above ordinary windows on every monitor. The others stay above them (and above the
        // panels) only on a monitor other than the primary, where the main window stays
        // within reach.
        StaysOnTop = 1,
        SwallowKeys = 2,               // every key and shortcut is discarded
        IgnoreWindowManagerClose = 4,  // only the program's own close() closes the window
        // close() hides the window but keeps its native window (and those of its native
        // children, such as a player's drawing window), which Qt would otherwise destroy;
        // close() then returns false.
        KeepNativeWindow = 8,
    };
    Q_DECLARE_FLAGS(Options, Option)

    // `owner`: the window that owns this one (kept above it), or none.
    TShowWindow(QWidget* owner, Options options);

    // Index of the monitor in the system's monitor list, set by the main window.
    int32_t MonitorNum = 0;
    // When not empty: the device name of the monitor, looked up at every showing; MonitorNum
    // then follows the monitor's current index.
    QString MonitorName;

    // The monitor the window belongs to now; nothing when it is gone.
    std::optional<ScreenInfo> Monitor() const;

    // Showing a hidden window places it on its monitor's current rectangle, full screen and
    // on every workspace, then calls FormShow(); a monitor that is gone keeps it hidden and
    // calls nothing.
    void setVisible(bool visible) override;

protected:
    // After the window has been placed and shown.
    virtual void FormShow() {}
    // When the window is closed (by the program, or by the window manager unless that is
    // ignored), before it is hidden.
    virtual void FormClose() {}
    // After a visible window was placed anew on its monitor's changed rectangle.
    virtual void MonitorChanged() {}

    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void PlaceOn(const ScreenInfo& monitor);
    // A visible window goes to its monitor's current rectangle when that changed.
    void FollowMonitor();
    // Tells the window manager the monitor the window belongs to and, once it is shown,
    // whether it stays above other windows and panels.
    void TellWindowManager(const ScreenInfo& monitor);
    // Whether the window stays above other windows and panels on `monitor`.
    bool KeepsAbove(const ScreenInfo& monitor) const;
    // Once the window manager has done with the window: a window that does not stand full
    // screen on its monitor is placed there again, within the budget of the last placing;
    // one that does and keeps above is asked above again and raised when a panel came above
    // it since, at most once a second and a few times per placing, new window or focus.
    void CheckPlacement();

    Options m_options;
    QRect m_placedOn;  // the monitor rectangle of the last placing
    int m_replacings = 0;  // placings again since the program last placed the window
    QTimer m_checkTimer;   // runs from the last move or resize of the window
    QElapsedTimer m_raised;  // since the window was last raised over a panel
    int m_raises = 0;        // raises over a panel since the last placing, new window or focus
    StackingWatch m_stackingWatch;
    QElapsedTimer m_desktopAsked;  // since the window manager was last asked for all workspaces
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TShowWindow::Options)
