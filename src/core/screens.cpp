/*
 * Reads Qt's screen list afresh on each call and turns an index into a QScreen or a ScreenInfo
 * copy, or nothing when the index is out of range. An index that was valid before may therefore
 * yield nothing now. WorkAreaOf prefers the window manager's facts, and WatchScreenChanges routes
 * geometry, add and remove signals to one callback.
 */
#include "core/screens.h"

#include "platform/work_area.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

int ProgramDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

int ScreenCount()
{
    return int(QGuiApplication::screens().size());
}

QScreen* ScreenPtr(int index)
{
    const auto screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        return nullptr;
    return screens.at(index);
}

std::optional<ScreenInfo> ScreenAt(int index)
{
    QScreen* s = ScreenPtr(index);
    if (!s)
        return std::nullopt;
    ScreenInfo info;
    info.index = index;
    info.deviceName = s->name();
    info.rect = s->geometry();
    info.primary = (s == QGuiApplication::primaryScreen());
    return info;
}

std::optional<ScreenInfo> ScreenAtPoint(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // indexOf yields -1 for a screen not in the list, which ScreenAt turns into nothing.
    return screen ? ScreenAt(int(QGuiApplication::screens().indexOf(screen))) : std::nullopt;
}

QRect WorkAreaOf(const ScreenInfo& screen)
{
    if (const auto facts = ReadWorkAreaFacts())
        return WorkAreaOn(screen.rect, *facts);
    const QScreen* s = ScreenPtr(screen.index);
    // Qt's available geometry is used only while the screen at that index still has the recorded
    // rectangle. If the monitor moved or the index now names another one, the whole recorded
    // rectangle is returned.
    return s && s->geometry() == screen.rect ? s->availableGeometry() : screen.rect;
}

int ScreenIndexByName(const QString& deviceName)
{
    const auto screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        if (screens.at(i)->name() == deviceName)
            return i;
    return -1;
}

void WatchScreenChanges(QObject* context, std::function<void()> changed)
{
    if (!qGuiApp)
        return;
    const auto watch = [context, changed](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, [changed] { changed(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context, [watch, changed](QScreen* screen) {
        // The new screen is watched before the callback runs, so its later geometry changes are
        // reported too.
        watch(screen);
        changed();
    });
    // The list still holds a monitor while it is being removed.
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context,
                     [context, changed] { QTimer::singleShot(0, context, changed); });
}
