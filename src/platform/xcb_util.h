// Small RAII pieces for talking to the X server through xcb. A connection belongs to the
// thread that made it.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

struct XcbFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// A reply (or error) that xcb allocated for us.
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFreeDeleter>;

struct XcbDisconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// A new connection to the default display and its default screen; both null when no X
// server can be reached.
struct XcbDisplay {
    XcbConnection conn;
    xcb_screen_t* screen = nullptr;
};
// `name` null: the process's DISPLAY.
XcbDisplay ConnectDefaultDisplay(const char* name = nullptr);

// The X connection of the running Qt application, or null when it does not run on the xcb
// platform (offscreen, Wayland) or no application exists. Requests on it go out in order
// with Qt's own; Qt's event thread keeps reading its events.
xcb_connection_t* QtX11Connection();
// The root window of the screen named by DISPLAY on `conn` (the first screen when DISPLAY
// names none or one the server lacks).
xcb_window_t DefaultRootWindow(xcb_connection_t* conn);
// The atom named `name`; without `create`, XCB_ATOM_NONE when the server has none of that
// name yet (as before any window manager made its names).
xcb_atom_t InternAtom(xcb_connection_t* conn, const char* name, bool create = false);
// The 32-bit values of property `property` of `window` when it has type `type`; empty when
// it is not set or has another type or format.
std::vector<uint32_t> ReadProperty32(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type);
// The same for a request sent already (several asked at once, their answers read after),
// whatever the property's type; empty when it is not set or not of format 32.
std::vector<uint32_t> Property32Reply(xcb_connection_t* conn, xcb_get_property_cookie_t cookie);
// Whether the window manager lists `atom` in the root window's `list`: _NET_SUPPORTED, or
// _WIN_PROTOCOLS for the older desktop hints (layers) that some managers still follow.
bool WindowManagerSupports(xcb_connection_t* conn, xcb_atom_t atom, const char* list = "_NET_SUPPORTED");
// Values of the desktop conventions' requests: a state removed or added
// (_NET_WM_STATE_REMOVE, _NET_WM_STATE_ADD), and a request that comes from a normal
// application.
inline constexpr uint32_t kNetWmStateRemove = 0;
inline constexpr uint32_t kNetWmStateAdd = 1;
inline constexpr uint32_t kSourceNormalApplication = 1;
// Sends the client message `type` about `window` with `data` to the window manager (to the
// root window, as the desktop conventions ask of requests about a managed window). Not
// flushed.
void SendToWindowManager(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t type, uint32_t d0,
                         uint32_t d1 = 0, uint32_t d2 = 0, uint32_t d3 = 0, uint32_t d4 = 0);

// The server's key symbols per key code and its modifier map, as read at construction.
class XcbKeyboardTables {
public:
    explicit XcbKeyboardTables(xcb_connection_t* conn);
    // Key codes whose plain or shifted symbol is `sym` (for a lower-case letter, also its
    // upper case). Codes that give it unshifted, when there are any, come alone.
    std::vector<xcb_keycode_t> keycodesOf(xcb_keysym_t sym) const;
    // The modifier bit (1 << modifier index) that a key giving `sym` sets, 0 when no
    // modifier holds such a key (NumLock: usually Mod2).
    uint16_t modifierMaskOf(xcb_keysym_t sym) const;

private:
    xcb_keycode_t m_minKeycode = 0;
    int m_perKeycode = 0;
    std::vector<xcb_keysym_t> m_syms;
    int m_perModifier = 0;
    std::vector<xcb_keycode_t> m_modKeycodes;
};
