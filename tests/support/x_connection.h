// Connections of a test's own to the X server. The server closes a client whose hang-up it
// sees before it has read the client's last requests, and those requests are lost: a close
// request sent just before the disconnect then never reaches its window. So these connections
// make a round trip (the server has handled everything sent before) before they disconnect.
#pragma once

#include "platform/xcb_util.h"

#include <QString>

#include <memory>

namespace testsupport {

// Waits until the server has handled every request sent on `c` so far; false when the
// connection has failed.
bool XRoundTrip(xcb_connection_t* c);

struct XRoundTripThenDisconnect {
    void operator()(xcb_connection_t* c) const;
};
using OwnXConnection = std::unique_ptr<xcb_connection_t, XRoundTripThenDisconnect>;

struct OwnXDisplay {
    OwnXConnection conn;
    xcb_screen_t* screen = nullptr;
};
// A new connection to `display` (DISPLAY when empty) and its screen; both null when no X
// server can be reached there.
OwnXDisplay ConnectOwnDisplay(const QString& display = {});

}  // namespace testsupport
