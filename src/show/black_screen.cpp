/*
 * Builds the black window as a show window with no options, giving it the same object name and
 * title.
 */
#include "show/black_screen.h"

TfBlackScreen::TfBlackScreen(QWidget* mainWindow) : TShowWindow(mainWindow, NoOptions)
{
    setObjectName(QStringLiteral("fBlackScreen"));
    setWindowTitle(QStringLiteral("fBlackScreen"));
}
