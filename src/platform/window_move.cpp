/*
 * Hands a pointer-driven move to the window manager, or asks for a new position and size through a
 * configure request; both flush, since xcb only buffers requests.
 */
#include "platform/window_move.h"

#include "platform/xcb_util.h"

bool StartWindowManagerMove(uint32_t window, const QPoint& rootPos, int button)
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || window == XCB_WINDOW_NONE)
        return false;
    // _NET_WM_MOVERESIZE only exists once a window manager has made it.
    const xcb_atom_t moveResize = InternAtom(c, "_NET_WM_MOVERESIZE");
    if (moveResize == XCB_ATOM_NONE || !WindowManagerSupports(c, moveResize))
        return false;
    constexpr uint32_t kMove = 8;  // _NET_WM_MOVERESIZE_MOVE
    // The window manager cannot take the pointer while the press holds it for us.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    // Data order: root x, root y, direction, button, source.
    SendToWindowManager(c, window, moveResize, uint32_t(rootPos.x()), uint32_t(rootPos.y()), kMove,
                        uint32_t(button), kSourceNormalApplication);
    xcb_flush(c);
    return true;
}

bool RequestWindowPlace(uint32_t window, const QRect& contents)
{
    xcb_connection_t* c = QtX11Connection();
    // An empty rectangle is refused, as the request cannot give a window zero width or height.
    if (!c || window == XCB_WINDOW_NONE || contents.isEmpty())
        return false;
    // A negative x such as -10 becomes 0xFFFFFFF6, which the request carries back as its signed
    // value.
    const uint32_t values[] = {uint32_t(contents.x()), uint32_t(contents.y()), uint32_t(contents.width()),
                               uint32_t(contents.height())};
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
    return true;
}
