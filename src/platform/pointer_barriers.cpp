#include "platform/pointer_barriers.h"

#include "platform/xcb_util.h"

#include <QCursor>

#include <xcb/xfixes.h>

#include <algorithm>

namespace {

// Barriers came with XFixes 5.
bool HasPointerBarriers(xcb_connection_t* c)
{
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return false;
    // Asks for the version this library speaks, as Qt does on the same connection, so the
    // server keeps serving Qt the requests it relies on.
    XcbReply<xcb_xfixes_query_version_reply_t> v(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    return v && v->major_version >= 5;
}

uint16_t Coordinate(int v)
{
    return uint16_t(std::clamp(v, 0, 0xffff));
}

}  // namespace

TPointerBarriers::TPointerBarriers()
{
    xcb_connection_t* c = QtX11Connection();
    if (!c || !HasPointerBarriers(c))
        return;
    m_root = DefaultRootWindow(c);
    if (m_root != XCB_WINDOW_NONE)
        m_conn = c;
}

TPointerBarriers::~TPointerBarriers()
{
    Clear();
}

bool TPointerBarriers::SetRect(const QRect& rect)
{
    if (IsActive() && rect == m_rect)
        return true;
    Clear();
    if (!m_conn || rect.isEmpty())
        return false;
    m_rect = rect;
    const uint16_t left = Coordinate(rect.x());
    const uint16_t top = Coordinate(rect.y());
    // A barrier lies on the line between pixels: the right one at x = left + width keeps
    // the pointer at most on the last column, x = left + width - 1.
    const uint16_t right = Coordinate(rect.x() + rect.width());
    const uint16_t bottom = Coordinate(rect.y() + rect.height());
    struct Edge {
        uint16_t x1, y1, x2, y2;
        uint32_t passes;  // the one direction the pointer may cross it: inwards
    };
    const Edge edges[] = {
        {left, top, left, bottom, XCB_XFIXES_BARRIER_DIRECTIONS_POSITIVE_X},
        {right, top, right, bottom, XCB_XFIXES_BARRIER_DIRECTIONS_NEGATIVE_X},
        {left, top, right, top, XCB_XFIXES_BARRIER_DIRECTIONS_POSITIVE_Y},
        {left, bottom, right, bottom, XCB_XFIXES_BARRIER_DIRECTIONS_NEGATIVE_Y},
    };
    std::vector<std::pair<uint32_t, xcb_void_cookie_t>> pending;
    for (const Edge& e : edges) {
        const uint32_t id = xcb_generate_id(m_conn);
        // No device list: the barrier holds every master pointer.
        pending.emplace_back(id, xcb_xfixes_create_pointer_barrier_checked(m_conn, id, m_root, e.x1, e.y1, e.x2,
                                                                           e.y2, e.passes, 0, nullptr));
    }
    bool failed = false;
    for (const auto& [id, cookie] : pending) {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(m_conn, cookie));
        if (error)
            failed = true;
        else
            m_barriers.push_back(id);
    }
    if (failed)
        Clear();
    return IsActive();
}

void TPointerBarriers::Clear()
{
    // The connection dies with the application; the server then drops the barriers itself.
    if (m_conn && QtX11Connection() == m_conn && !m_barriers.empty()) {
        for (const uint32_t id : m_barriers)
            xcb_xfixes_delete_pointer_barrier(m_conn, id);
        xcb_flush(m_conn);
    }
    m_barriers.clear();
    m_rect = QRect();
}

QPoint ClampToRect(const QPoint& p, const QRect& rect)
{
    if (rect.isEmpty())
        return p;
    return {std::clamp(p.x(), rect.left(), rect.right()), std::clamp(p.y(), rect.top(), rect.bottom())};
}

bool PutCursorInside(const QRect& rect)
{
    const QPoint pos = QCursor::pos();
    const QPoint inside = ClampToRect(pos, rect);
    if (inside == pos)
        return false;
    QCursor::setPos(inside);
    return true;
}
