// A frameless black window that blanks one monitor; owned by the main window.
#pragma once

#include <QWidget>

#include <cstdint>

class TMonitorProjectLink;

class TfBlackScreen : public QWidget {
    Q_OBJECT
public:
    explicit TfBlackScreen(QWidget* mainWindow);

    int32_t MonitorNum = 0;
    TMonitorProjectLink* ParentMonitorProject = nullptr;  // kept for the main window

    // Showing places the window on the monitor's current rectangle; a monitor that is
    // gone keeps it hidden.
    void setVisible(bool visible) override;
};
