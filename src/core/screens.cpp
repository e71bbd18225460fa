#include "core/screens.h"

#include <QGuiApplication>
#include <QScreen>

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
    info.workArea = s->availableGeometry();
    info.primary = (s == QGuiApplication::primaryScreen());
    return info;
}

int ScreenIndexByName(const QString& deviceName)
{
    const auto screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        if (screens.at(i)->name() == deviceName)
            return i;
    return -1;
}
