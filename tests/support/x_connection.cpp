/*
 * Makes X connections that do a round trip before they close, so requests sent just before the
 * disconnect still reach the server. ConnectOwnDisplay hands the connection from
 * ConnectDefaultDisplay to OwnXConnection, whose deleter first does the round trip and then
 * disconnects.
 */
#include "support/x_connection.h"

namespace testsupport {

bool XRoundTrip(xcb_connection_t* c)
{
    return XcbReply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) !=
           nullptr;
}

void XRoundTripThenDisconnect::operator()(xcb_connection_t* c) const
{
    XRoundTrip(c);
    xcb_disconnect(c);
}

OwnXDisplay ConnectOwnDisplay(const QString& display)
{
    const QByteArray name = display.toLocal8Bit();
    XcbDisplay d = ConnectDefaultDisplay(display.isEmpty() ? nullptr : name.constData());
    return {OwnXConnection(d.conn.release()), d.screen};
}

}  // namespace testsupport
