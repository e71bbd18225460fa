// Copies a rectangle of the X screen into a QImage. One grabber belongs to one thread:
// it owns its own xcb connection (and shared-memory segment), so it may live on a pool
// thread while the GUI runs on the main thread.
#pragma once

#include <QImage>
#include <QRect>

#include <memory>

class TScreenGrabber {
public:
    virtual ~TScreenGrabber() = default;
    // Copies `rect` (root-window pixels) into `target`, which is made `rect`'s size in
    // QImage::Format_RGB32 when it is not. False when nothing could be copied.
    virtual bool Grab(const QRect& rect, QImage& target) = 0;
};

enum class CaptureMethod {
    Auto,      // MIT-SHM when the server offers it, else GetImage
    Shm,       // MIT-SHM only (Grab fails without it)
    GetImage,  // plain GetImage through the socket
};

// A grabber on the default display; nullptr when no X server can be reached.
std::unique_ptr<TScreenGrabber> CreateX11Grabber(CaptureMethod method = CaptureMethod::Auto);
