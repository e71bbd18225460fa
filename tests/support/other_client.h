// A second X client on the current DISPLAY: it may own a focused window and grab keys of
// its own, as another program would.
#pragma once

#include "support/x_connection.h"

#include <QPoint>
#include <QRect>

#include <utility>
#include <vector>

namespace testsupport {

class OtherClient {
public:
    OtherClient();
    // Lets go of the keys it still holds and closes its window.
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool ok() const { return m_display.screen != nullptr; }
    xcb_connection_t* conn() const { return m_display.conn.get(); }
    xcb_window_t root() const { return m_display.screen->root; }

    // Grabs `code` with `modifiers` on the root window; false when another client holds it.
    bool grab(uint16_t modifiers, xcb_keycode_t code);
    void ungrab(uint16_t modifiers, xcb_keycode_t code);

    // A 300x200 window at `topLeft` (root coordinates) that takes the keyboard focus; true once
    // the server reports it focused.
    bool showFocusedWindow(QPoint topLeft);
    // A panel (a dock window) of `rect` (root coordinates); true once the server reports it
    // mapped.
    bool showPanel(const QRect& rect);
    // Raises the panel when the window manager stacks X window `window` above it, as a panel
    // that keeps itself on top does; true when it did.
    bool raisePanelOver(uint32_t window);
    // Presses of `code` that the focused window received since the last call.
    int pressesSeen(xcb_keycode_t code);
    // The pointer's modifier and button mask.
    uint16_t pointerMask();

private:
    OwnXDisplay m_display;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_window_t m_panel = XCB_WINDOW_NONE;
    std::vector<std::pair<uint16_t, xcb_keycode_t>> m_grabs;
};

}  // namespace testsupport
