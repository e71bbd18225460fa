// Moving a top-level window with the mouse, as a drag on its title bar does: the window
// manager takes the pointer and the window follows it until the button is released.
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>

// Hands the move of X window `window` to the window manager (_NET_WM_MOVERESIZE), the
// pointer at `rootPos` (root-window pixels, where `button` went down). Our own hold on
// the pointer is let go first. False, and nothing happens, off the xcb platform or when no
// window manager offers such moves.
bool StartWindowManagerMove(uint32_t window, const QPoint& rootPos, int button);

// Asks that top-level X window `window` have its contents at `contents` (root-window pixels),
// as a configure request of the window's own that the window manager then carries out. For
// when the toolkit takes a window to stand where it already asked for and would ask nothing.
// False off the xcb platform.
bool RequestWindowPlace(uint32_t window, const QRect& contents);
