#include "widgets/show_window.h"

#include "platform/window_desktop.h"
#include "widgets/widget_util.h"

#include <QCloseEvent>
#include <QEvent>

TShowWindow::TShowWindow(QWidget* owner, Options options)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint
                         | (options.testFlag(StaysOnTop) ? Qt::WindowStaysOnTopHint : Qt::WindowFlags())),
      m_options(options)
{
    // A show left open never keeps the program from ending with its main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    SetBlackBackground(this);
    // The monitor is looked up by name at each change: the system renumbers its list.
    WatchScreenChanges(this, [this] { FollowMonitor(); });
}

std::optional<ScreenInfo> TShowWindow::Monitor() const
{
    if (!MonitorName.isEmpty()) {
        const int index = ScreenIndexByName(MonitorName);
        return index < 0 ? std::nullopt : ScreenAt(index);
    }
    return ScreenAt(MonitorNum);
}

void TShowWindow::setVisible(bool visible)
{
    if (!visible || isVisible()) {
        QWidget::setVisible(visible);
        return;
    }
    const auto monitor = Monitor();
    if (!monitor)
        return;  // the monitor is gone: stay hidden
    MonitorNum = monitor->index;
    PlaceOn(*monitor);
    // Read by the window manager when it takes the window on: the show stays on its monitor
    // whichever workspace the operator switches to on the main monitor.
    PutOnAllDesktops(uint32_t(winId()), false);
    m_desktopAsked.invalidate();  // a manager that withdrew it may put it on one workspace
    QWidget::setVisible(true);
    FormShow();
}

void TShowWindow::PlaceOn(const ScreenInfo& monitor)
{
    // Full screen on the monitor's rectangle: a window manager then puts the window above
    // its panels. Leaving full screen first lets a changed rectangle take effect.
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setScreen(ScreenPtr(monitor.index));
    setGeometry(monitor.rect);
    setWindowState(windowState() | Qt::WindowFullScreen);
    m_placedOn = monitor.rect;
}

void TShowWindow::FollowMonitor()
{
    if (!isVisible())
        return;  // placed at the next showing
    const auto monitor = Monitor();
    if (!monitor || monitor->rect == m_placedOn)
        return;  // a monitor that went away ends its shows through the main window
    MonitorNum = monitor->index;
    // A window manager may have fitted the full-screen window to the monitor already.
    if (geometry() != monitor->rect || !isFullScreen())
        PlaceOn(*monitor);
    else
        m_placedOn = monitor->rect;
    MonitorChanged();
}

bool TShowWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // A window manager that gives the window a workspace of its own is asked again for all;
    // at most once a second, for one that answers each request with a workspace again.
    if (eventType == "xcb_generic_event_t" && isVisible() && LeftAllDesktops(message, uint32_t(winId())) &&
        (!m_desktopAsked.isValid() || m_desktopAsked.hasExpired(1000))) {
        m_desktopAsked.start();
        PutOnAllDesktops(uint32_t(winId()), true);
    }
    return QWidget::nativeEvent(eventType, message, result);
}

bool TShowWindow::event(QEvent* e)
{
    if (m_options.testFlag(SwallowKeys)) {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            // Shows are started and stopped from the project editor only.
            e->accept();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(e);
}

void TShowWindow::closeEvent(QCloseEvent* e)
{
    if (e->spontaneous() && m_options.testFlag(IgnoreWindowManagerClose)) {
        e->ignore();
        return;
    }
    FormClose();
    if (m_options.testFlag(KeepNativeWindow)) {
        // An accepted close destroys the native window; a hidden window keeps it.
        hide();
        e->ignore();
        return;
    }
    e->accept();
}
