/*
 * Answers questions about the X11 desktop the tests run on, using XCB over the Qt application's
 * own connection. It finds the rectangles panels cover on a monitor, where a window and its
 * manager's frame stand, and what root and window properties hold, and it can ask a window to
 * close as a manager would. Replies are held by Reply so each is released with free(). Every
 * public function returns an empty result or -1 when there is no X11 connection or a request
 * fails. panelsOn gathers panels from three sources and freeAreaOf cuts them from a monitor, while
 * frameOf falls back on outerGeometryOf when the manager publishes no frame extents.
 */
#include "support/desktop.h"

#include "support/x_connection.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace testsupport {

namespace {

// XCB hands out replies allocated with malloc that the caller must release with free(); this
// deleter lets unique_ptr do so on every return path.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, Free>;

// Null when the application does not run on the xcb platform, and every caller turns that into an
// empty answer.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// With only_if_exists 0 the server creates the atom when it is new, so XCB_ATOM_NONE comes back
// only when the reply fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads up to 4096 32-bit items of the property and returns them as numbers, so it serves for
// windows, atoms and cardinals alike; empty when the property is missing, of another type, or not
// 32-bit.
QList<uint32_t> windowsOf(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 4096), nullptr));
    QList<uint32_t> out;
    if (!r || r->format != 32)
        return out;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    // The value length is given in bytes, hence the division by four to count 32-bit items.
    for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i)
        out << v[i];
    return out;
}

// Adds to `out` every shown window below `w` that reserves a strip of the screen.
void strutWindowsBelow(xcb_connection_t* c, xcb_window_t w, QList<uint32_t>& out)
{
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree)
        return;
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL"), strut = atom(c, "_NET_WM_STRUT");
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t child = children[i];
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, child), nullptr));
        // An unmapped window is skipped together with its whole subtree, so strut windows inside
        // hidden windows never count.
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // `out` may already hold the docks panelsOn found, so a dock that also reserves a strip is
        // not listed twice.
        if (!out.contains(child) && (!windowsOf(c, child, partial, XCB_ATOM_CARDINAL).isEmpty() ||
                                     !windowsOf(c, child, strut, XCB_ATOM_CARDINAL).isEmpty()))
            out << child;
        strutWindowsBelow(c, child, out);
    }
}

// Shown children of the root that no manager manages (none a frame around a client) and that
// lie along an edge of `monitor` as a bar does, at least half as long as that edge: a
// manager's own bar that it tells of nowhere (fluxbox's toolbar), border included.
QList<QRect> unmanagedBarsOn(xcb_connection_t* c, xcb_window_t root, const QRect& monitor)
{
    QList<QRect> out;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return out;
    // The managers' frames around their clients are no bars.
    QList<uint32_t> frames;
    // Climbs from each listed client at most eight levels; the ancestor whose parent is the root
    // is the frame the manager put around it, or the client itself when it has none.
    for (uint32_t w : windowsOf(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        for (int depth = 0; depth < 8; ++depth) {
            Reply<xcb_query_tree_reply_t> up(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
            if (!up || up->parent == XCB_WINDOW_NONE)
                break;
            if (up->parent == root) {
                frames << w;
                break;
            }
            w = up->parent;
        }
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr));
        // Only override-redirect windows are looked at, since managed ones appear in the client
        // list; a child that is a client's frame is skipped as well.
        if (!a || !g || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE || frames.contains(children[i]))
            continue;
        // X geometry leaves out the border, so it is added on both sides. Example: on a 1920x1080
        // monitor at 0,0, a 1920x24 window at y 1056 has bottom 1079, equal to the monitor's, and
        // is at least half as wide: a bar along the bottom.
        const QRect r(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
        const bool across = r.width() * 2 >= monitor.width() && (r.top() == monitor.top() || r.bottom() == monitor.bottom());
        const bool along = r.height() * 2 >= monitor.height() && (r.left() == monitor.left() || r.right() == monitor.right());
        // The whole rectangle must lie on the monitor, and one covering the monitor exactly is no
        // bar.
        if (monitor.contains(r) && r != monitor && (across || along))
            out << r;
    }
    return out;
}

}  // namespace

bool underWindowManager()
{
    return !qEnvironmentVariableIsEmpty("VANTRELO_TEST_WM");
}

QList<QRect> panelsOn(const QRect& monitor)
{
    QList<QRect> out;
    xcb_connection_t* c = connection();
    if (!c)
        return out;
    // Only the first screen's root window is looked at.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE"), dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    QList<uint32_t> panels;
    for (const uint32_t w : windowsOf(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW))
        if (windowsOf(c, w, type, XCB_ATOM_ATOM).contains(dock))
            panels << w;
    // A manager's own task bar may be no client of its list, only a window reserving a strip.
    strutWindowsBelow(c, root, panels);
    // Coordinates are translated to the root because a dock may sit inside another window; width
    // and height leave out the border here, unlike in unmanagedBarsOn. Equal rectangles from
    // different windows are kept once.
    for (const uint32_t w : panels) {
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        Reply<xcb_translate_coordinates_reply_t> t(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr));
        if (!g || !t)
            continue;
        const QRect r(t->dst_x, t->dst_y, g->width, g->height);
        if (monitor.contains(r) && !out.contains(r))
            out << r;
    }
    for (const QRect& r : unmanagedBarsOn(c, root, monitor))
        if (!out.contains(r))
            out << r;
    return out;
}

QRect contentsOf(uint32_t window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Both requests are sent before either reply is awaited, so the two cost a single round trip.
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto rootCookie = xcb_translate_coordinates(c, window, root, 0, 0);
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, rootCookie, nullptr));
    return g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
}

QRect frameOf(uint32_t window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    // The frame as the manager draws it; some draw less than their frame window holds
    // (metacity's borders for the mouse are invisible).
    const QList<uint32_t> extents = windowsOf(c, window, atom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    // _NET_FRAME_EXTENTS lists left, right, top, bottom while QMargins takes left, top, right,
    // bottom, hence indices 0, 2, 1, 3. Example: extents 4, 4, 24, 4 around contents 100x50 at
    // 10,30 give 108x78 at 6,6.
    if (extents.size() == 4) {
        const QRect contents = contentsOf(window);
        // Empty contents mean the window could not be queried, and they stay empty rather than
        // becoming a frame made of margins alone.
        return contents.isEmpty() ? contents
                                  : contents.marginsAdded(QMargins(int(extents[0]), int(extents[2]), int(extents[1]),
                                                                   int(extents[3])));
    }
    // Without that, the outermost window around it below the root.
    return outerGeometryOf(window);
}

QRect freeAreaOf(const QRect& monitor)
{
    QRect free = monitor;
    for (const QRect& p : panelsOn(monitor)) {
        // A panel lies along the edge it touches, across the longer of its sides.
        const bool across = p.width() >= p.height();
        if (across && p.top() == monitor.top())
            free.setTop(std::max(free.top(), p.bottom() + 1));
        else if (across && p.bottom() == monitor.bottom())
            free.setBottom(std::min(free.bottom(), p.top() - 1));
        else if (!across && p.left() == monitor.left())
            free.setLeft(std::max(free.left(), p.right() + 1));
        else if (!across && p.right() == monitor.right())
            free.setRight(std::min(free.right(), p.left() - 1));
    }
    return free;
}

bool sendDeleteWindow(uint32_t window, const QString& display)
{
    const OwnXDisplay d = ConnectOwnDisplay(display);
    xcb_connection_t* c = d.conn.get();
    if (!c)
        return false;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = atom(c, "WM_PROTOCOLS");
    ev.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // With no propagation and an empty event mask, X delivers the event to the client that created
    // the window. xcb_request_check flushes and waits, so a null error means the server accepted
    // the send.
    const Reply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev))));
    // Also false when either atom could not be interned, even though the event was already sent.
    return !error && ev.type != XCB_ATOM_NONE && ev.data.data32[0] != XCB_ATOM_NONE;
}

bool sendDeleteWindow(QWidget* w)
{
    // winId() makes the widget native when it is not yet, so there is always an id to send to; the
    // default display is used.
    return sendDeleteWindow(uint32_t(w->winId()));
}

int64_t rootCardinal(const char* property, int index)
{
    xcb_connection_t* c = connection();
    if (!c)
        return -1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QList<uint32_t> v = windowsOf(c, root, atom(c, property), XCB_ATOM_CARDINAL);
    // -1 covers no connection, a missing property and an index outside the values; any 32-bit
    // value fits the int64_t.
    return index < 0 || index >= v.size() ? -1 : int64_t(v.at(index));
}

QList<QByteArray> windowStates(QWidget* w)
{
    QList<QByteArray> names;
    xcb_connection_t* c = connection();
    if (!c)
        return names;
    for (const uint32_t a : windowsOf(c, xcb_window_t(w->winId()), atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM)) {
        // One round trip per atom; names that cannot be fetched are left out.
        Reply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
        if (r)
            names << QByteArray(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
    }
    return names;
}

QRect outerGeometry(QWidget* w)
{
    return outerGeometryOf(uint32_t(w->winId()));
}

QRect outerGeometryOf(uint32_t window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    xcb_window_t outer = window;
    // Climbs parents until the next one is the root, so a top-level window without a frame is its
    // own outer window.
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, outer), nullptr));
        if (!tree)
            return {};
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        outer = tree->parent;
    }
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, outer), nullptr));
    if (!g)
        return {};
    // The outermost window's position is already relative to the root, its parent; its border is
    // added on both sides.
    return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

}  // namespace testsupport
