// Bounds-checked access to "monitor number N of the system's monitor list":
// QGuiApplication::screens() in its order. Main thread only (QScreen).
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QScreen;

struct ScreenInfo {
    int index = -1;
    QString deviceName;  // QScreen::name(): the RandR output or monitor name
    QRect rect;          // whole monitor, device pixels
    bool primary = false;
};

int ScreenCount();
// The pixels per inch that sizes given at 96 follow: the logical resolution Qt reports for
// the primary monitor (the X resource Xft.dpi, 96 when it is not set; 96 without a monitor).
// The windows take it as a constructor argument, which defaults to this.
int ProgramDpi();
// Nothing when `index` is not in the list (a monitor that disappeared).
std::optional<ScreenInfo> ScreenAt(int index);
QScreen* ScreenPtr(int index);
// The monitor that holds the root-window point `point`; the primary where none does, nothing
// without a monitor.
std::optional<ScreenInfo> ScreenAtPoint(const QPoint& point);
// The part of `screen` the window manager leaves free for windows, without the panels it lays
// on that monitor (Qt names the whole monitor as free when there are several); without a
// window manager, what Qt names. It asks the X server each time: for placing a window, not
// for every pass of a loop.
QRect WorkAreaOf(const ScreenInfo& screen);
// Index of the monitor with this device name (exact match), -1 when there is none.
int ScreenIndexByName(const QString& deviceName);

// Calls `changed` on the main thread, for as long as `context` lives, whenever a monitor's
// rectangle changes (a new mode or position) or a monitor comes or goes; after a monitor
// went, once the system's list no longer holds it.
void WatchScreenChanges(QObject* context, std::function<void()> changed);
