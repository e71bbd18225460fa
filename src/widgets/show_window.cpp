#include "widgets/show_window.h"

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
    // Full screen on the monitor's rectangle: a window manager then puts the window above
    // its panels. Leaving full screen first lets a changed rectangle take effect.
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setScreen(ScreenPtr(monitor->index));
    setGeometry(monitor->rect);
    setWindowState(windowState() | Qt::WindowFullScreen);
    QWidget::setVisible(true);
    FormShow();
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
