#include "platform/window_move.h"

#include "platform/xcb_util.h"

namespace {

// Whether the window manager lists `atom` in the root window's _NET_SUPPORTED.
bool Supported(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom)
{
    const xcb_atom_t supported = InternAtom(c, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || atom == XCB_ATOM_NONE)
        return false;
    uint32_t offset = 0;
    for (;;) {
        XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, offset, 1024), nullptr));
        if (!r || r->format != 32)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
        const int n = xcb_get_property_value_length(r.get()) / 4;
        for (int i = 0; i < n; ++i)
            if (atoms[i] == atom)
                return true;
        if (r->bytes_after == 0)
            return false;
        offset += uint32_t(n);
    }
}

}  // namespace

bool StartWindowManagerMove(uint32_t window, const QPoint& rootPos, int button)
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || window == XCB_WINDOW_NONE)
        return false;
    const xcb_window_t root = DefaultRootWindow(c);
    // _NET_WM_MOVERESIZE only exists once a window manager has made it.
    const xcb_atom_t moveResize = InternAtom(c, "_NET_WM_MOVERESIZE");
    if (moveResize == XCB_ATOM_NONE || !Supported(c, root, moveResize))
        return false;
    constexpr uint32_t kMove = 8;  // _NET_WM_MOVERESIZE_MOVE
    // The window manager cannot take the pointer while the press holds it for us.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    SendToWindowManager(c, window, moveResize, uint32_t(rootPos.x()), uint32_t(rootPos.y()), kMove,
                        uint32_t(button), kSourceNormalApplication);
    xcb_flush(c);
    return true;
}
