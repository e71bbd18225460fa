#include "ui/preview_window.h"

#include <QWidget>

#include <algorithm>

namespace {
constexpr int kOwnerMargin = 20;
constexpr int kMinimumSide = 200;
}  // namespace

Qt::WindowFlags PreviewWindowFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
}

void SetUpPreviewWindow(QWidget* window, QWidget* owner)
{
    // Changing the modality of a shown window, or its flags at any time, makes Qt build a
    // new native window, which would lose the player drawing into it: fixed here once.
    window->setWindowModality(Qt::ApplicationModal);
    if (owner)
        window->resize(std::max(owner->width() - kOwnerMargin, kMinimumSide),
                       std::max(owner->height() - kOwnerMargin, kMinimumSide));
}

void ShowPreviewWindow(QWidget* window)
{
    if (!window->isVisible()) {
        if (QWidget* owner = window->parentWidget())
            window->move(owner->frameGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
        window->show();
    }
    window->raise();
    window->activateWindow();
}
