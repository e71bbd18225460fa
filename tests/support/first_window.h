// For benches on an X display: how long another program takes from its start to its first
// window on the screen, so that our own start can be printed as a ratio against it.
#pragma once

#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

struct FirstWindowRun {
    QString program;
    QStringList args;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With a point: also wait until the screen's pixel there differs from what it was before
    // the start (the picture painted into the mapped window).
    std::optional<QPoint> changedPixel;
    int timeoutMs = 20000;
};

// Starts the program, waits until it maps a top-level window on $DISPLAY (and, when asked,
// until the pixel changed), kills it and returns the milliseconds from the start; -1 when
// that did not happen within the time-out or the program could not be started.
double MsToFirstWindow(const FirstWindowRun& run);

}  // namespace testsupport
