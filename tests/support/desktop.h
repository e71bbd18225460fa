// What the display tests know of the desktop they run on: a window manager with panels
// (scripts/window-manager, announced by VANTRELO_TEST_WM), or a bare X server.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>

class QWidget;

namespace testsupport {

// VANTRELO_TEST_WM is set: the tests run again under a window manager with a panel on
// every monitor.
bool underWindowManager();
// Root-window rectangles of the panels that lie on `monitor`: the dock windows the window
// manager lists, any shown window that reserves a strip (a manager's own task bar), and any
// shown unmanaged bar along one of its edges (fluxbox's toolbar).
QList<QRect> panelsOn(const QRect& monitor);
// The X window's own rectangle in root pixels, without the window manager's frame; empty
// when the window is gone.
QRect contentsOf(uint32_t window);
// The rectangle a top-level X window takes on the screen with the frame the window manager
// drew around it (its _NET_FRAME_EXTENTS, else its outermost ancestor below the root), root
// pixels; empty when the window is gone.
QRect frameOf(uint32_t window);
// The part of `monitor` free for windows as a user sees it: clear of the panels that stand
// along its edges.
QRect freeAreaOf(const QRect& monitor);
// Sends what a window manager sends when the user closes the window (Alt+F4), on a connection
// of its own to `display` (DISPLAY when empty); true once the server has delivered it.
bool sendDeleteWindow(uint32_t window, const QString& display = {});
bool sendDeleteWindow(QWidget* w);
// Value `index` of a CARDINAL property of the root window (_NET_CURRENT_DESKTOP,
// _NET_NUMBER_OF_DESKTOPS, _NET_DESKTOP_GEOMETRY); -1 when it is not set.
int64_t rootCardinal(const char* property, int index = 0);
// The atom names in the _NET_WM_STATE of the window.
QList<QByteArray> windowStates(QWidget* w);
// Where the window stands on the root window with the window manager's frame around it (the
// window itself when the manager gave it none), as the X server has it now; Qt's
// frameGeometry() keeps the frame's margins from an earlier moment.
QRect outerGeometry(QWidget* w);
// The same for X window `window`.
QRect outerGeometryOf(uint32_t window);

}  // namespace testsupport
