// What the window manager leaves of each monitor for ordinary windows, and the frame it puts
// around them. One _NET_WORKAREA rectangle serves all monitors together, so the panels'
// reserved strips (_NET_WM_STRUT_PARTIAL) are laid on each monitor by themselves.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

// A strip a window reserves along one edge of the root window: `width` pixels inwards from
// that edge, over the root pixels `first` to `last` along it.
struct TStrut {
    enum class Edge { Left, Right, Top, Bottom };
    Edge edge = Edge::Top;
    int width = 0;
    int first = 0;
    int last = 0;
};

// The strips of one window's _NET_WM_STRUT_PARTIAL (12 values) or _NET_WM_STRUT (4 values,
// each strip along the whole edge of a root window of `root` size); empty for other counts.
std::vector<TStrut> StrutsOf(const std::vector<uint32_t>& values, const QSize& root);

// What the window manager tells of the free space on the current workspace.
struct TWorkAreaFacts {
    QSize root;                  // the root window's size
    QRect netWorkArea;           // _NET_WORKAREA of the current workspace
    std::vector<TStrut> struts;  // of every shown window that reserves a strip
    // Shown windows the manager does not manage (override-redirect), root pixels: among them
    // a manager's own bar that reserves no strip and keeps windows clear of it (fluxbox's
    // toolbar).
    std::vector<QRect> unmanaged;
};

// The part of `monitor` (root pixels) left for ordinary windows: less each strip that
// reaches into it from the root's edge and ends inside it (a panel at that monitor's edge),
// and less each edge of `facts.netWorkArea` that no strip explains (the manager's own
// margins, a task bar it lists no strip for) and that lies on this monitor, and less each
// unmanaged window that lies along one of its edges as a bar does (at that edge, at least
// half as long as the edge and at most a quarter of the monitor deep). The whole monitor
// when nothing of it would be left.
QRect WorkAreaOn(const QRect& monitor, const TWorkAreaFacts& facts);

// The facts as the X server has them now, through the application's connection; nothing
// off the xcb platform or when no window manager names a work area.
std::optional<TWorkAreaFacts> ReadWorkAreaFacts();

// The frame (title bar and borders) the window manager puts around top-level X window
// `window`, from its _NET_FRAME_EXTENTS. A window the manager has not taken on yet has none;
// with `waitMs` above 0 the manager is asked for the frame it will give
// (_NET_REQUEST_FRAME_EXTENTS) and up to `waitMs` milliseconds are given to its answer.
// Nothing off the xcb platform, without a manager that tells frames, or without an answer.
std::optional<QMargins> FrameExtents(uint32_t window, int waitMs = 0);
