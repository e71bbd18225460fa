/*
 * Acts as a second X client on its own connection. It grabs keys on the root window, shows a
 * focused window or a dock-type panel, asks the window manager to raise the panel, and counts the
 * key presses its window received. Each window gets user-position hints, and the code waits up to
 * 5 s for the server to confirm it. The destructor releases every recorded grab and destroys
 * whichever windows were made.
 */
#include "support/other_client.h"

#include "support/testsupport.h"

#include <algorithm>

namespace testsupport {

namespace {

// Asks the window manager to leave `window` where the user put it: at `rect`.
void placeAsTheUserAsks(xcb_connection_t* c, xcb_window_t window, const QRect& rect)
{
    // The hints property is 18 words of 32 bits. Only the flags and the x, y, width and height
    // words after them are set; the rest stay zero.
    constexpr uint32_t kUserPosition = 1, kUserSize = 2;  // WM_NORMAL_HINTS flags
    uint32_t hints[18] = {kUserPosition | kUserSize, uint32_t(rect.x()), uint32_t(rect.y()), uint32_t(rect.width()),
                          uint32_t(rect.height())};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        hints);
}

}  // namespace

OtherClient::OtherClient() : m_display(ConnectOwnDisplay()) {}

OtherClient::~OtherClient()
{
    if (!conn())
        return;
    for (const auto& [modifiers, code] : m_grabs)
        xcb_ungrab_key(conn(), code, root(), modifiers);
    if (m_window != XCB_WINDOW_NONE)
        xcb_destroy_window(conn(), m_window);
    if (m_panel != XCB_WINDOW_NONE)
        xcb_destroy_window(conn(), m_panel);
}

bool OtherClient::grab(uint16_t modifiers, xcb_keycode_t code)
{
    // The request is checked at once, so a grab refused by the server, for example one that
    // another client already holds, fails here and is not recorded. Only recorded grabs are
    // released by the destructor.
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        conn(), xcb_grab_key_checked(conn(), 0, root(), modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    if (error)
        return false;
    m_grabs.emplace_back(modifiers, code);
    return true;
}

void OtherClient::ungrab(uint16_t modifiers, xcb_keycode_t code)
{
    xcb_ungrab_key(conn(), code, root(), modifiers);
    // The round trip makes sure the server has handled the ungrab before the test goes on.
    std::erase(m_grabs, std::pair{modifiers, code});
    XRoundTrip(conn());
}

bool OtherClient::showFocusedWindow(QPoint topLeft)
{
    m_window = xcb_generate_id(conn());
    const uint32_t values[] = {m_display.screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(conn(), XCB_COPY_FROM_PARENT, m_window, root(), int16_t(topLeft.x()), int16_t(topLeft.y()), 300,
                      200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_display.screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    placeAsTheUserAsks(conn(), m_window, QRect(topLeft, QSize(300, 200)));
    xcb_map_window(conn(), m_window);
    xcb_flush(conn());
    // Without a window manager the map is immediate, but wait for it all the same.
    return waitUntil(
        [&] {
            // Focus is requested again on every poll until the mapped window can take it. Success
            // is read back from the server rather than assumed from the request.
            XcbReply<xcb_generic_error_t> error(xcb_request_check(
                conn(),
                xcb_set_input_focus_checked(conn(), XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME)));
            if (error)
                return false;
            XcbReply<xcb_get_input_focus_reply_t> focus(
                xcb_get_input_focus_reply(conn(), xcb_get_input_focus(conn()), nullptr));
            return focus && focus->focus == m_window;
        },
        5000);
}

bool OtherClient::showPanel(const QRect& rect)
{
    m_panel = xcb_generate_id(conn());
    const uint32_t background = m_display.screen->white_pixel;
    xcb_create_window(conn(), XCB_COPY_FROM_PARENT, m_panel, root(), int16_t(rect.x()), int16_t(rect.y()),
                      uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      m_display.screen->root_visual, XCB_CW_BACK_PIXEL, &background);
    // The dock window type asks the window manager to treat the window as a panel.
    const xcb_atom_t dock = InternAtom(conn(), "_NET_WM_WINDOW_TYPE_DOCK", true);
    xcb_change_property(conn(), XCB_PROP_MODE_REPLACE, m_panel, InternAtom(conn(), "_NET_WM_WINDOW_TYPE", true),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    placeAsTheUserAsks(conn(), m_panel, rect);
    xcb_map_window(conn(), m_panel);
    xcb_flush(conn());
    return waitUntil(
        [&] {
            XcbReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(conn(), xcb_get_window_attributes(conn(), m_panel), nullptr));
            // Viewable means the window is mapped and so is every ancestor.
            return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        },
        5000);
}

bool OtherClient::raisePanelOver(uint32_t window)
{
    // Bottom to top.
    const std::vector<uint32_t> order =
        ReadProperty32(conn(), root(), InternAtom(conn(), "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    const auto panel = std::find(order.begin(), order.end(), m_panel);
    // A restack is asked for only when both windows appear in the stacking list and the panel lies
    // below `window`.
    if (panel == order.end() || std::find(panel, order.end(), window) == order.end())
        return false;
    // As a pager asks it, which managers honour from any window.
    constexpr uint32_t kSourcePager = 2;
    // Stack mode above, with no sibling given, asks for the panel to be placed on top.
    SendToWindowManager(conn(), m_panel, InternAtom(conn(), "_NET_RESTACK_WINDOW", true), kSourcePager,
                        XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE);
    XRoundTrip(conn());
    return true;
}

int OtherClient::pressesSeen(xcb_keycode_t code)
{
    // A round trip first: every event sent before it is then in the queue.
    XRoundTrip(conn());
    int n = 0;
    // The queue is drained completely. The top bit of the response type marks events sent by
    // another client and is masked off, so sent presses count as well.
    while (XcbReply<xcb_generic_event_t> ev{xcb_poll_for_event(conn())}) {
        if ((ev->response_type & 0x7f) == XCB_KEY_PRESS &&
            reinterpret_cast<xcb_key_press_event_t*>(ev.get())->detail == code)
            ++n;
    }
    return n;
}

uint16_t OtherClient::pointerMask()
{
    XcbReply<xcb_query_pointer_reply_t> r(xcb_query_pointer_reply(conn(), xcb_query_pointer(conn(), root()), nullptr));
    // The mask holds the pointer buttons and modifier keys that are down; it is 0 when the query
    // fails.
    return r ? r->mask : 0;
}

}  // namespace testsupport
