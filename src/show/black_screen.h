// A frameless black window that blanks one monitor; owned by the main window.
#pragma once

#include "widgets/show_window.h"

class TMonitorProjectLink;

// Covers its monitor full screen, above panels, at every showing (a monitor that is gone
// keeps it hidden). It has no key handling of its own, and closing it only hides it.
class TfBlackScreen : public TShowWindow {
    Q_OBJECT
public:
    explicit TfBlackScreen(QWidget* mainWindow);

    TMonitorProjectLink* ParentMonitorProject = nullptr;  // kept for the main window
};
