// Custom events posted between threads and windows (QCoreApplication::postEvent).
#pragma once

#include <QEvent>

// A player reported progress; the receiver repaints its progress bar.
constexpr QEvent::Type WM_VIDEO_PROGRESS = QEvent::Type(QEvent::User + 1002);
// A thumbnail is ready; the receiver repaints the entry (or the whole list).
constexpr QEvent::Type WM_THUMBNAIL_READY = QEvent::Type(QEvent::User + 1100);
