// Keeping a top-level window on every workspace of the desktop: the window manager then
// shows it whichever workspace the user switches to.
#pragma once

#include <cstdint>

// The _NET_WM_DESKTOP value that stands for every workspace.
inline constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;

// Puts X window `window` on every workspace. Before the window is mapped (`mapped` false)
// this sets its _NET_WM_DESKTOP to all workspaces and adds _NET_WM_STATE_STICKY to its
// _NET_WM_STATE, which the window manager reads when it takes the window on; once it is
// mapped, the same goes to the window manager as requests. False off the xcb platform.
bool PutOnAllDesktops(uint32_t window, bool mapped);

// Whether `xcbEvent` (an xcb_generic_event_t of the application's own connection) tells that
// the window manager gave `window` a workspace of its own: its _NET_WM_DESKTOP changed to
// another value than all workspaces.
bool LeftAllDesktops(const void* xcbEvent, uint32_t window);

// The _NET_WM_DESKTOP of `window`, nothing read (0 returned, `found` false) when it has none.
uint32_t WindowDesktop(uint32_t window, bool* found = nullptr);
