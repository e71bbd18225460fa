#include "platform/xcb_util.h"

XcbDisplay ConnectDefaultDisplay()
{
    int screenNum = 0;
    XcbConnection conn(xcb_connect(nullptr, &screenNum));
    if (xcb_connection_has_error(conn.get()))
        return {};
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn.get()));
    for (int i = 0; i < screenNum && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return {};
    return {std::move(conn), it.data};
}
