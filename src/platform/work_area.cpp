#include "platform/work_area.h"

#include "platform/xcb_util.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace {

using Edge = TStrut::Edge;

xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, uint32_t values)
{
    return xcb_get_property(c, 0, window, property, type, 0, values);
}

// A window manager runs: the window named by the root's _NET_SUPPORTING_WM_CHECK names itself
// there too (a manager that ended may have left the root's properties behind).
bool ManagerRuns(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = InternAtom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const std::vector<uint32_t> named = Property32Reply(c, AskProperty(c, root, check, XCB_ATOM_WINDOW, 1));
    if (named.empty())
        return false;
    const std::vector<uint32_t> self = Property32Reply(c, AskProperty(c, named.front(), check, XCB_ATOM_WINDOW, 1));
    return !self.empty() && self.front() == named.front();
}

// Whether the strip's span along its edge [first, last] meets the range [from, to].
bool Meets(const TStrut& s, int from, int to)
{
    return s.first <= to && s.last >= from;
}

// The children of `root` that hold each of `windows`: a managed window's frame.
std::set<uint32_t> FramesOf(xcb_connection_t* c, xcb_window_t root, std::vector<uint32_t> windows)
{
    std::set<uint32_t> frames;
    // A level of the tree per pass, all windows of a level asked at once.
    for (int depth = 0; depth < 8 && !windows.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> asked;
        asked.reserve(windows.size());
        for (const uint32_t w : windows)
            asked.push_back(xcb_query_tree(c, w));
        std::vector<uint32_t> parents;
        for (size_t i = 0; i < asked.size(); ++i) {
            XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, asked[i], nullptr));
            if (!tree || tree->parent == XCB_WINDOW_NONE)
                continue;
            if (tree->parent == root)
                frames.insert(windows[i]);
            else
                parents.push_back(tree->parent);
        }
        windows = std::move(parents);
    }
    return frames;
}

}  // namespace

std::vector<TStrut> StrutsOf(const std::vector<uint32_t>& values, const QSize& root)
{
    std::vector<uint32_t> v = values;
    if (v.size() == 4) {
        // The whole length of each edge.
        const auto w = uint32_t(std::max(root.width(), 1) - 1);
        const auto h = uint32_t(std::max(root.height(), 1) - 1);
        v.insert(v.end(), {0, h, 0, h, 0, w, 0, w});
    }
    if (v.size() < 12)
        return {};
    std::vector<TStrut> out;
    const Edge edges[] = {Edge::Left, Edge::Right, Edge::Top, Edge::Bottom};
    for (int i = 0; i < 4; ++i) {
        // A value past what an int holds is no strip any window could mean.
        if (v[size_t(i)] == 0 || v[size_t(i)] > uint32_t(INT32_MAX))
            continue;
        TStrut s;
        s.edge = edges[i];
        s.width = int(v[size_t(i)]);
        s.first = int(std::min<uint32_t>(v[size_t(4 + 2 * i)], INT32_MAX));
        s.last = int(std::min<uint32_t>(v[size_t(5 + 2 * i)], INT32_MAX));
        out.push_back(s);
    }
    return out;
}

QRect WorkAreaOn(const QRect& monitor, const TWorkAreaFacts& facts)
{
    QRect work = monitor;
    int widest[4] = {};  // per edge, the widest strip of all
    for (const TStrut& s : facts.struts) {
        int& w = widest[int(s.edge)];
        w = std::max(w, s.width);
        // A strip belongs to the monitor its inner line (the last row or column it reserves)
        // lies on: a panel at that monitor's edge. The root's edge may be another monitor's.
        switch (s.edge) {
        case Edge::Left:
            if (s.width - 1 >= monitor.left() && s.width - 1 <= monitor.right() && Meets(s, monitor.top(), monitor.bottom()))
                work.setLeft(std::max(work.left(), s.width));
            break;
        case Edge::Right: {
            const int inner = facts.root.width() - s.width;
            if (inner >= monitor.left() && inner <= monitor.right() && Meets(s, monitor.top(), monitor.bottom()))
                work.setRight(std::min(work.right(), inner - 1));
            break;
        }
        case Edge::Top:
            if (s.width - 1 >= monitor.top() && s.width - 1 <= monitor.bottom() && Meets(s, monitor.left(), monitor.right()))
                work.setTop(std::max(work.top(), s.width));
            break;
        case Edge::Bottom: {
            const int inner = facts.root.height() - s.width;
            if (inner >= monitor.top() && inner <= monitor.bottom() && Meets(s, monitor.left(), monitor.right()))
                work.setBottom(std::min(work.bottom(), inner - 1));
            break;
        }
        }
    }
    // The manager's one rectangle for all monitors: an edge of it that the widest strip at that
    // edge explains was laid on the monitors above. Any more is the manager's own (a margin, a
    // task bar it lists no strip for), and like a strip it belongs to the monitors it lies on.
    const QRect& net = facts.netWorkArea;
    const auto across = [](int line, int from, int to) { return line >= from && line <= to; };
    if (net.isValid()) {
        if (net.left() > widest[int(Edge::Left)] && across(net.left(), monitor.left(), monitor.right()))
            work.setLeft(std::max(work.left(), net.left()));
        if (facts.root.width() - 1 - net.right() > widest[int(Edge::Right)] && across(net.right(), monitor.left(), monitor.right()))
            work.setRight(std::min(work.right(), net.right()));
        if (net.top() > widest[int(Edge::Top)] && across(net.top(), monitor.top(), monitor.bottom()))
            work.setTop(std::max(work.top(), net.top()));
        if (facts.root.height() - 1 - net.bottom() > widest[int(Edge::Bottom)] && across(net.bottom(), monitor.top(), monitor.bottom()))
            work.setBottom(std::min(work.bottom(), net.bottom()));
    }
    // A bar of the manager's own that it tells of nowhere, along an edge of this monitor.
    for (const QRect& bar : facts.unmanaged) {
        if (!monitor.contains(bar))
            continue;
        const bool across = bar.width() * 2 >= monitor.width() && bar.height() * 4 <= monitor.height();
        const bool along = bar.height() * 2 >= monitor.height() && bar.width() * 4 <= monitor.width();
        if (across && bar.top() == monitor.top())
            work.setTop(std::max(work.top(), bar.bottom() + 1));
        else if (across && bar.bottom() == monitor.bottom())
            work.setBottom(std::min(work.bottom(), bar.top() - 1));
        else if (along && bar.left() == monitor.left())
            work.setLeft(std::max(work.left(), bar.right() + 1));
        else if (along && bar.right() == monitor.right())
            work.setRight(std::min(work.right(), bar.left() - 1));
    }
    return work.isEmpty() ? monitor : work;
}

std::optional<TWorkAreaFacts> ReadWorkAreaFacts()
{
    xcb_connection_t* c = QtX11Connection();
    if (!c)
        return std::nullopt;
    const xcb_window_t root = DefaultRootWindow(c);
    const xcb_atom_t workArea = InternAtom(c, "_NET_WORKAREA");
    if (root == XCB_WINDOW_NONE || workArea == XCB_ATOM_NONE || !ManagerRuns(c, root))
        return std::nullopt;
    const xcb_atom_t current = InternAtom(c, "_NET_CURRENT_DESKTOP");
    const xcb_atom_t clients = InternAtom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t partial = InternAtom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t strut = InternAtom(c, "_NET_WM_STRUT");

    const auto geometryCookie = xcb_get_geometry(c, root);
    const auto areasCookie = AskProperty(c, root, workArea, XCB_ATOM_CARDINAL, 4096);
    const auto currentCookie = AskProperty(c, root, current, XCB_ATOM_CARDINAL, 1);
    const auto clientsCookie = AskProperty(c, root, clients, XCB_ATOM_WINDOW, 65536);
    const auto treeCookie = xcb_query_tree(c, root);

    TWorkAreaFacts facts;
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const std::vector<uint32_t> areas = Property32Reply(c, areasCookie);
    const std::vector<uint32_t> desktop = Property32Reply(c, currentCookie);
    std::vector<uint32_t> list = Property32Reply(c, clientsCookie);
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    if (!geometry || areas.size() < 4)
        return std::nullopt;
    facts.root = QSize(geometry->width, geometry->height);
    // Four values per workspace; the current one's, the first when that is not listed.
    size_t at = desktop.empty() ? 0 : size_t(desktop.front()) * 4;
    if (at + 4 > areas.size())
        at = 0;
    facts.netWorkArea = QRect(int(std::min<uint32_t>(areas[at], INT16_MAX)), int(std::min<uint32_t>(areas[at + 1], INT16_MAX)),
                              int(std::min<uint32_t>(areas[at + 2], INT16_MAX)), int(std::min<uint32_t>(areas[at + 3], INT16_MAX)));

    // Panels are the manager's clients or, not managed at all, the root's own children.
    const std::set<uint32_t> frames = FramesOf(c, root, list);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        list.insert(list.end(), children, children + xcb_query_tree_children_length(tree.get()));
    }
    const std::set<uint32_t> windows(list.begin(), list.end());
    struct Asked {
        uint32_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t strut;
        xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (const uint32_t w : windows)
        asked.push_back({w, xcb_get_window_attributes(c, w), AskProperty(c, w, partial, XCB_ATOM_CARDINAL, 12),
                         AskProperty(c, w, strut, XCB_ATOM_CARDINAL, 4), xcb_get_geometry(c, w)});
    for (const Asked& a : asked) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, a.attributes, nullptr));
        std::vector<uint32_t> values = Property32Reply(c, a.partial);
        if (values.size() < 12)
            values = Property32Reply(c, a.strut);
        else
            xcb_discard_reply(c, a.strut.sequence);
        XcbReply<xcb_get_geometry_reply_t> at(xcb_get_geometry_reply(c, a.geometry, nullptr));
        // A hidden panel reserves nothing.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        for (const TStrut& s : StrutsOf(values, facts.root))
            facts.struts.push_back(s);
        // Windows the manager does not manage but its frames; the root's own children stand
        // where their geometry says, border included.
        if (attributes->override_redirect && at && !frames.count(a.window))
            facts.unmanaged.emplace_back(at->x, at->y, at->width + 2 * at->border_width, at->height + 2 * at->border_width);
    }
    return facts;
}

std::optional<QMargins> FrameExtents(uint32_t window, int waitMs)
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || window == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_atom_t extents = InternAtom(c, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    const auto read = [&]() -> std::optional<QMargins> {
        const std::vector<uint32_t> v = Property32Reply(c, AskProperty(c, window, extents, XCB_ATOM_CARDINAL, 4));
        if (v.size() < 4 || *std::max_element(v.begin(), v.end()) > uint32_t(INT16_MAX))
            return std::nullopt;
        return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    };
    if (auto known = read())
        return known;
    const xcb_atom_t request = InternAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (waitMs <= 0 || !ManagerRuns(c, DefaultRootWindow(c)) || !WindowManagerSupports(c, request))
        return std::nullopt;
    SendToWindowManager(c, window, request, 0);
    xcb_flush(c);
    // The manager answers by setting the property; it usually has within a millisecond.
    QElapsedTimer waited;
    waited.start();
    while (!waited.hasExpired(waitMs)) {
        if (auto answer = read())
            return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return read();
}
