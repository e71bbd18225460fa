#include "ui/main_window.h"

TfMain::TfMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("Vantrelo v.2024.11.17"));
    resize(1024, 700);
}
