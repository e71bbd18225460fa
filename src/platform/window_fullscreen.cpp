#include "platform/window_fullscreen.h"

#include "platform/xcb_util.h"

#include <QCoreApplication>

#include <xcb/randr.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Layers of the older desktop hints (_WIN_LAYER): an ordinary window's, and the one above the
// docks and panels, below the layer of a full-screen window that has the focus.
constexpr uint32_t kWinLayerNormal = 4;
constexpr uint32_t kWinLayerAboveDock = 10;

}  // namespace

int WindowManagerMonitorIndex(const QRect& monitor)
{
    xcb_connection_t* c = QtX11Connection();
    if (!c)
        return -1;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return -1;
    // The server lists the primary monitor first, as its Xinerama emulation does; the window
    // managers number their monitors by that list.
    XcbReply<xcb_randr_get_monitors_reply_t> mons(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, DefaultRootWindow(c), 1), nullptr));
    if (!mons)
        return -1;
    int index = 0;
    for (auto m = xcb_randr_get_monitors_monitors_iterator(mons.get()); m.rem; xcb_randr_monitor_info_next(&m), ++index)
        if (QRect(m.data->x, m.data->y, m.data->width, m.data->height) == monitor)
            return index;
    return -1;
}

bool SetFullscreenMonitor(uint32_t window, int index, bool mapped)
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || window == XCB_WINDOW_NONE || index < 0)
        return false;
    const xcb_atom_t monitors = InternAtom(c, "_NET_WM_FULLSCREEN_MONITORS", true);
    if (monitors == XCB_ATOM_NONE)
        return false;
    // Top, bottom, left and right edge: all on the one monitor.
    const auto i = uint32_t(index);
    if (mapped) {
        SendToWindowManager(c, window, monitors, i, i, i, i, kSourceNormalApplication);
    } else {
        const uint32_t value[4] = {i, i, i, i};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, monitors, XCB_ATOM_CARDINAL, 32, 4, value);
    }
    xcb_flush(c);
    return true;
}

bool AskKeepAbove(uint32_t window, bool above)
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || window == XCB_WINDOW_NONE)
        return false;
    const xcb_atom_t state = InternAtom(c, "_NET_WM_STATE", true);
    const xcb_atom_t aboveAtom = InternAtom(c, "_NET_WM_STATE_ABOVE", true);
    if (state == XCB_ATOM_NONE || aboveAtom == XCB_ATOM_NONE)
        return false;
    SendToWindowManager(c, window, state, above ? kNetWmStateAdd : kNetWmStateRemove, aboveAtom, 0,
                        kSourceNormalApplication);
    // A manager that also follows the older layer hints keeps a window that stays on top in a
    // layer below its docks, and lifts a full-screen window above them only while it has the
    // focus: it is asked for the layer above the docks, or an ordinary window's. Asked after
    // the state, whose gain puts the window back in the layer of windows that stay on top.
    const xcb_atom_t layer = InternAtom(c, "_WIN_LAYER", true);
    if (layer != XCB_ATOM_NONE && WindowManagerSupports(c, layer, "_WIN_PROTOCOLS"))
        SendToWindowManager(c, window, layer, above ? kWinLayerAboveDock : kWinLayerNormal, XCB_CURRENT_TIME);
    xcb_flush(c);
    return true;
}

std::optional<QRect> WindowRootGeometry(uint32_t window)
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || window == XCB_WINDOW_NONE)
        return std::nullopt;
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto rootCookie = xcb_translate_coordinates(c, window, DefaultRootWindow(c), 0, 0);
    XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, rootCookie, nullptr));
    if (!g || !t)
        return std::nullopt;
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

bool WaitUntilWithdrawn(uint32_t window, int timeoutMs)
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || window == XCB_WINDOW_NONE)
        return true;
    const xcb_atom_t wmState = InternAtom(c, "WM_STATE", true);
    if (wmState == XCB_ATOM_NONE)
        return true;  // no manager ever took a window on
    constexpr int kPollMs = 5;
    for (int waited = 0;; waited += kPollMs) {
        // Its first value: 0 withdrawn, 1 normal, 3 iconic; gone once the manager let go.
        const std::vector<uint32_t> state = ReadProperty32(c, window, wmState, wmState);
        if (state.empty() || state.front() == 0)
            return true;
        if (waited >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

bool IsMapNotify(const void* xcbEvent, uint32_t window)
{
    const auto* ev = static_cast<const xcb_generic_event_t*>(xcbEvent);
    return ev && (ev->response_type & 0x7f) == XCB_MAP_NOTIFY &&
           static_cast<const xcb_map_notify_event_t*>(xcbEvent)->window == window;
}

bool PanelAbove(uint32_t window, const QRect& area)
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || window == XCB_WINDOW_NONE)
        return false;
    const xcb_atom_t stacking = InternAtom(c, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t type = InternAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = InternAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    if (stacking == XCB_ATOM_NONE || type == XCB_ATOM_NONE || dock == XCB_ATOM_NONE)
        return false;
    // Bottom to top.
    const std::vector<uint32_t> order = ReadProperty32(c, DefaultRootWindow(c), stacking, XCB_ATOM_WINDOW);
    const auto self = std::find(order.begin(), order.end(), window);
    if (self == order.end())
        return false;
    for (auto w = self + 1; w != order.end(); ++w) {
        const std::vector<uint32_t> types = ReadProperty32(c, *w, type, XCB_ATOM_ATOM);
        if (std::find(types.begin(), types.end(), dock) == types.end())
            continue;
        const auto rect = WindowRootGeometry(*w);
        if (rect && rect->intersects(area))
            return true;
    }
    return false;
}

StackingWatch::StackingWatch(std::function<void(Change)> changed) : m_changed(std::move(changed))
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || !QCoreApplication::instance())
        return;
    m_root = DefaultRootWindow(c);
    m_stacking = InternAtom(c, "_NET_CLIENT_LIST_STACKING", true);
    m_clients = InternAtom(c, "_NET_CLIENT_LIST", true);
    m_active = InternAtom(c, "_NET_ACTIVE_WINDOW", true);
    // Removed again by the base class's destructor.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool StackingWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* pn = static_cast<const xcb_property_notify_event_t*>(message);
    if (pn->window != m_root || pn->atom == XCB_ATOM_NONE || !m_changed)
        return false;
    if (pn->atom == m_stacking)
        m_changed(Change::Order);
    else if (pn->atom == m_clients || pn->atom == m_active)
        m_changed(Change::WindowsOrFocus);
    return false;  // others see it too
}
