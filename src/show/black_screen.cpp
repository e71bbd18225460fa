#include "show/black_screen.h"

#include "core/common.h"
#include "widgets/widget_util.h"
#include "core/screens.h"

TfBlackScreen::TfBlackScreen(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fBlackScreen"));
    setWindowTitle(QStringLiteral("fBlackScreen"));
    SetBlackBackground(this);
}

void TfBlackScreen::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        const auto screen = ScreenAt(MonitorNum);
        if (!screen)
            return;
        setScreen(ScreenPtr(MonitorNum));
        setGeometry(screen->rect);
    }
    QWidget::setVisible(visible);
}
