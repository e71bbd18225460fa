#include "show/black_screen.h"

#include "core/screens.h"

TfBlackScreen::TfBlackScreen(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fBlackScreen"));
    setWindowTitle(QStringLiteral("fBlackScreen"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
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
