// What a full-screen top-level window tells the window manager besides the full-screen state
// itself: the monitor it belongs to, and that it stays above other windows.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <cstdint>
#include <functional>
#include <optional>

// The number by which window managers know the monitor of rectangle `monitor` (root-window
// pixels): its place in the server's monitor list, primary first, the order the Xinerama
// extension reports. -1 when no monitor has that rectangle or off the xcb platform.
int WindowManagerMonitorIndex(const QRect& monitor);

// Ties the full-screen state of X window `window` to monitor `index` (as numbered by
// WindowManagerMonitorIndex) through _NET_WM_FULLSCREEN_MONITORS: the window manager makes it
// cover that monitor wherever the window stood when it went full screen. Before the window
// is mapped (`mapped` false) this sets the property, which the manager reads when it takes
// the window on; once mapped it asks the manager. False off the xcb platform or for a
// negative index.
bool SetFullscreenMonitor(uint32_t window, int index, bool mapped);

// Asks the window manager to keep mapped X window `window` above ordinary windows and
// panels (_NET_WM_STATE_ABOVE, and for a manager of the older layer hints the layer above its
// docks), or (`above` false) to stack it as an ordinary window again. Needed once mapped:
// some managers take no ABOVE that came together with the full-screen state at the mapping.
// False off the xcb platform.
bool AskKeepAbove(uint32_t window, bool above);

// Where X window `window` stands on the root window now, as the server has it (after any
// move of the window manager's); nothing off the xcb platform or when it cannot be read.
std::optional<QRect> WindowRootGeometry(uint32_t window);

// Waits at most `timeoutMs` until the window manager has let go of hidden X window `window`
// (its WM_STATE is gone or withdrawn), as a window is to be mapped again only then: a manager
// that handles the new mapping before the old withdrawal takes the window's properties away
// and may leave it unmapped. True once it is withdrawn (or was never taken on).
bool WaitUntilWithdrawn(uint32_t window, int timeoutMs);

// Whether `xcbEvent` (an xcb_generic_event_t of the application's own connection) tells
// that `window` was mapped.
bool IsMapNotify(const void* xcbEvent, uint32_t window);

// Whether a panel (a dock window) that overlaps `area` stands above X window `window` in the
// window manager's stacking order (_NET_CLIENT_LIST_STACKING). False off the xcb platform.
bool PanelAbove(uint32_t window, const QRect& area);

// Calls `changed` whenever the window manager's stacking order changes, or its windows or the
// focus, for as long as it lives (from the root window's _NET_CLIENT_LIST_STACKING,
// _NET_CLIENT_LIST and _NET_ACTIVE_WINDOW, read on the application's own X connection). Does
// nothing off the xcb platform.
class StackingWatch : public QAbstractNativeEventFilter {
public:
    enum class Change {
        Order,           // only the order: windows raised or lowered
        WindowsOrFocus,  // a window came or went, or another has the focus
    };
    explicit StackingWatch(std::function<void(Change)> changed);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void(Change)> m_changed;
    uint32_t m_root = 0;
    // The atoms, none until a window manager made them.
    uint32_t m_stacking = 0;
    uint32_t m_clients = 0;
    uint32_t m_active = 0;
};
