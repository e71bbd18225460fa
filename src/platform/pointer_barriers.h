// Keeps the mouse pointer inside a rectangle of the X screen (the primary monitor) without
// grabbing it: other programs keep their pointer events. XFixes pointer barriers on the
// rectangle's four edges stop relative motion (the mouse itself); absolute moves (tablets,
// warps by other programs) pass them, so the caller also runs PutCursorInside() from a timer.
#pragma once

#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>

#include <vector>

class TPointerBarriers {
public:
    // Uses Qt's X connection; off the xcb platform, or with XFixes older than 5, nothing
    // is ever put up (IsSupported() false) and every call is harmless.
    TPointerBarriers();
    // Takes the barriers down: the pointer is free once this object is gone.
    ~TPointerBarriers();
    TPointerBarriers(const TPointerBarriers&) = delete;
    TPointerBarriers& operator=(const TPointerBarriers&) = delete;

    bool IsSupported() const { return m_conn != nullptr; }
    // Puts the barriers on the edges of `rect` (root-window pixels), replacing the former
    // ones; the pointer may still enter from outside. Does nothing when they already stand
    // on `rect`. True when all four stand; on failure (or an empty rectangle) none stands.
    bool SetRect(const QRect& rect);
    // Takes the barriers down.
    void Clear();
    bool IsActive() const { return !m_barriers.empty(); }
    // The rectangle the barriers stand on; empty when none stands.
    QRect Rect() const { return IsActive() ? m_rect : QRect(); }

private:
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::vector<uint32_t> m_barriers;
    QRect m_rect;
};

// The point of `rect` nearest to `p` (`p` itself when inside); `p` when `rect` is empty.
QPoint ClampToRect(const QPoint& p, const QRect& rect);
// Moves the mouse pointer to the nearest point of `rect` when it is outside; true when it
// was moved. One pointer query per call, cheap enough for a 200 ms timer.
bool PutCursorInside(const QRect& rect);
