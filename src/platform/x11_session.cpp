#include "platform/x11_session.h"

#include "platform/xcb_util.h"

#include <QByteArray>

QString UseX11Platform()
{
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (asked.startsWith("offscreen"))
        return {};
    qputenv("QT_QPA_PLATFORM", "xcb");

    const QByteArray display = qgetenv("DISPLAY");
    // Asked here, where a failure can still be told: Qt's own try ends in an abort.
    if (!display.isEmpty() && ConnectDefaultDisplay().conn)
        return {};
    // Only what was found: a Wayland session without DISPLAY may well run XWayland, it just
    // did not name its display to this program.
    const QString why = display.isEmpty()
                            ? QStringLiteral("no X display is set (DISPLAY is empty)")
                            : QStringLiteral("the X display %1 cannot be opened").arg(QString::fromLocal8Bit(display));
    return QStringLiteral("Vantrelo needs an X11 display or XWayland: %1.").arg(why);
}
