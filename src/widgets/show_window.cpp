#include "widgets/show_window.h"

#include "platform/window_desktop.h"
#include "platform/window_fullscreen.h"
#include "widgets/widget_util.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>

namespace {

// How long the window keeps still before its place is looked at: the window manager has
// done with a placing by then.
constexpr int kSettleMs = 250;
// Placings again after one of the program's own; a manager that moves the window further
// keeps it where it put it.
constexpr int kMaxReplacings = 3;
// Raises over a panel at most this often, and this many times per placing and per window
// that came or change of the focus: a panel that raises itself in turn makes no loop.
constexpr int kRaiseEveryMs = 1000;
constexpr int kMaxRaises = 3;
// How long a showing waits at most for the window manager to let go of the window hidden
// before; a manager that does not answer leaves the mapping to its own order.
constexpr int kWithdrawWaitMs = 500;

}  // namespace

TShowWindow::TShowWindow(QWidget* owner, Options options)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint
                         | (options.testFlag(StaysOnTop) ? Qt::WindowStaysOnTopHint : Qt::WindowFlags())),
      m_options(options),
      // A panel stacked anew may have come above the window.
      m_stackingWatch([this](StackingWatch::Change change) {
          if (change == StackingWatch::Change::WindowsOrFocus)
              m_raises = 0;
          if (isVisible() && !m_checkTimer.isActive())
              m_checkTimer.start(kSettleMs);
      })
{
    // A show left open never keeps the program from ending with its main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    SetBlackBackground(this);
    // The monitor is looked up by name at each change: the system renumbers its list.
    WatchScreenChanges(this, [this] { FollowMonitor(); });
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, &TShowWindow::CheckPlacement);
    // Another primary renumbers the monitors for the window manager (the primary comes
    // first) and decides which shows stay above.
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] {
        const auto monitor = Monitor();
        if (!isVisible() || !monitor)
            return;
        m_replacings = 0;
        m_raises = 0;
        TellWindowManager(*monitor);
        m_checkTimer.start(kSettleMs);
    });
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
    m_replacings = 0;
    m_raises = 0;
    // A native window kept from the last showing (the video show's) is mapped again only once
    // the manager has withdrawn it.
    if (testAttribute(Qt::WA_WState_Created))
        WaitUntilWithdrawn(uint32_t(winId()), kWithdrawWaitMs);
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
    // The monitor goes with the full-screen state: a manager that moves the window in between
    // (to where it stood, or to fit its idea of the monitors) still makes it cover this one.
    TellWindowManager(monitor);
    // Full screen on the monitor's rectangle: a window manager then puts the window above
    // its panels. Leaving full screen first lets a changed rectangle take effect.
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setScreen(ScreenPtr(monitor.index));
    setGeometry(monitor.rect);
    setWindowState(windowState() | Qt::WindowFullScreen);
    m_placedOn = monitor.rect;
    m_checkTimer.start(kSettleMs);
}

void TShowWindow::TellWindowManager(const ScreenInfo& monitor)
{
    const auto window = uint32_t(winId());
    // A hidden window carries the monitor for the manager's next taking on; a shown one asks.
    SetFullscreenMonitor(window, WindowManagerMonitorIndex(monitor.rect), isVisible());
    // Several managers stack a full-screen window above the panels only while it has the
    // focus, which the main window keeps: a show stays above them all the same, except on
    // the primary monitor, where the main window must be reachable (a show that stays on top
    // by its kind covers it there too).
    if (isVisible())
        AskKeepAbove(window, KeepsAbove(monitor));
}

bool TShowWindow::KeepsAbove(const ScreenInfo& monitor) const
{
    return m_options.testFlag(StaysOnTop) || !monitor.primary;
}

void TShowWindow::FollowMonitor()
{
    if (!isVisible())
        return;  // placed at the next showing
    const auto monitor = Monitor();
    if (!monitor || monitor->rect == m_placedOn)
        return;  // a monitor that went away ends its shows through the main window
    MonitorNum = monitor->index;
    m_replacings = 0;
    m_raises = 0;
    // A window manager may have fitted the full-screen window to the monitor already.
    if (geometry() != monitor->rect || !isFullScreen()) {
        PlaceOn(*monitor);
    } else {
        TellWindowManager(*monitor);  // the monitors may be numbered anew
        m_placedOn = monitor->rect;
        m_checkTimer.start(kSettleMs);
    }
    MonitorChanged();
}

void TShowWindow::CheckPlacement()
{
    if (!isVisible())
        return;
    const auto monitor = Monitor();
    if (!monitor)
        return;
    // The server's word, not the last configure event Qt has read.
    const auto real = WindowRootGeometry(uint32_t(winId()));
    if (!real)
        return;
    if (*real == monitor->rect && isFullScreen()) {
        if (!KeepsAbove(*monitor) || !PanelAbove(uint32_t(winId()), monitor->rect))
            return;
        if (m_raises >= kMaxRaises)
            return;  // the panel keeps itself above
        if (m_raised.isValid() && !m_raised.hasExpired(kRaiseEveryMs)) {
            m_checkTimer.start(int(kRaiseEveryMs - m_raised.elapsed()));
            return;
        }
        // A panel came above the window: one started anew for the changed monitors (managers
        // that keep such windows in one layer with the panels stack them in the order they
        // were raised), or a manager that put the window back to the ordinary windows when it
        // lost the focus while still counting it as staying on top (so that only a stay on
        // top asked anew brings it back).
        m_raised.start();
        ++m_raises;
        AskKeepAbove(uint32_t(winId()), false);
        AskKeepAbove(uint32_t(winId()), true);
        raise();
        return;
    }
    if (m_replacings >= kMaxReplacings)
        return;
    ++m_replacings;
    MonitorNum = monitor->index;
    PlaceOn(*monitor);
}

bool TShowWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    // Taken on by the window manager: some read neither the monitor nor a stay on top that
    // came with the full-screen state at the mapping, and take both when asked now.
    if (eventType == "xcb_generic_event_t" && isVisible() && IsMapNotify(message, uint32_t(winId())))
        if (const auto monitor = Monitor())
            TellWindowManager(*monitor);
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
    // Each move or resize, the window manager's included, puts the look at the window's
    // place after it.
    if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && isVisible())
        m_checkTimer.start(kSettleMs);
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
