// What the two preview windows share: a modal window over the main window.
#pragma once

#include <Qt>

class QWidget;

// Window flags of a preview: a dialog with system menu, maximise and close, no minimise.
Qt::WindowFlags PreviewWindowFlags();
// Fixes modality and size (the owner's less 20 pixels each way) of a window created with
// PreviewWindowFlags() over `owner`, before any native window of it exists.
void SetUpPreviewWindow(QWidget* window, QWidget* owner);
// Shows a hidden preview centred over its owner, or brings a shown one to the front.
// Returns at once: the window is modal but opened without a nested event loop.
void ShowPreviewWindow(QWidget* window);
