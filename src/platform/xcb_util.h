// Small RAII pieces for talking to the X server through xcb. A connection belongs to the
// thread that made it.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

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
XcbDisplay ConnectDefaultDisplay();
