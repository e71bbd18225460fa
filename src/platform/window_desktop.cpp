/*
 * Keeps a window on every workspace: before mapping by writing _NET_WM_DESKTOP and _NET_WM_STATE
 * directly, once mapped by client messages to the window manager. WindowDesktop reads the
 * workspace back, and LeftAllDesktops narrows a property-change event to that read, so a caller
 * can notice when the manager pinned the window to one workspace.
 */
#include "platform/window_desktop.h"

#include "platform/xcb_util.h"

#include <algorithm>
#include <vector>

bool PutOnAllDesktops(uint32_t window, bool mapped)
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || window == XCB_WINDOW_NONE)
        return false;
    const xcb_atom_t desktop = InternAtom(c, "_NET_WM_DESKTOP", true);
    const xcb_atom_t state = InternAtom(c, "_NET_WM_STATE", true);
    const xcb_atom_t sticky = InternAtom(c, "_NET_WM_STATE_STICKY", true);
    if (desktop == XCB_ATOM_NONE || state == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE)
        return false;
    if (mapped) {
        SendToWindowManager(c, window, desktop, kAllDesktops, kSourceNormalApplication, 0, 0);
        SendToWindowManager(c, window, state, kNetWmStateAdd, sticky, 0, kSourceNormalApplication);
    } else {
        // While unmapped, the window manager is not yet involved, so the value is written directly
        // as one 32-bit CARDINAL.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
        // The other states (full screen, above) are the toolkit's, which keeps ours when it
        // writes them at the mapping.
        std::vector<xcb_atom_t> states = ReadProperty32(c, window, state, XCB_ATOM_ATOM);
        // Appended only when missing, so a repeated call adds no duplicate: {FULLSCREEN} becomes
        // {FULLSCREEN, STICKY}, then stays so.
        if (std::find(states.begin(), states.end(), sticky) == states.end()) {
            states.push_back(sticky);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                                uint32_t(states.size()), states.data());
        }
    }
    xcb_flush(c);
    return true;
}

uint32_t WindowDesktop(uint32_t window, bool* found)
{
    if (found)
        *found = false;
    xcb_connection_t* c = QtX11Connection();
    if (!c)
        return 0;
    const xcb_atom_t desktop = InternAtom(c, "_NET_WM_DESKTOP");
    if (desktop == XCB_ATOM_NONE)
        return 0;
    XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, desktop, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // Needs a 32-bit reply with at least one value; a missing property leaves found false.
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return 0;
    if (found)
        *found = true;
    return *static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
}

bool LeftAllDesktops(const void* xcbEvent, uint32_t window)
{
    const auto* ev = static_cast<const xcb_generic_event_t*>(xcbEvent);
    // The mask drops the bit set on events sent by another client, so synthetic notifications
    // match too.
    if (!ev || (ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* pn = static_cast<const xcb_property_notify_event_t*>(xcbEvent);
    if (pn->window != window || pn->state != XCB_PROPERTY_NEW_VALUE)
        return false;
    xcb_connection_t* c = QtX11Connection();
    if (!c || pn->atom != InternAtom(c, "_NET_WM_DESKTOP"))
        return false;
    bool found = false;
    const uint32_t desktop = WindowDesktop(window, &found);
    // A deleted property gives found false and so false; a value of 2 gives true, 0xFFFFFFFF
    // false.
    return found && desktop != kAllDesktops;
}
