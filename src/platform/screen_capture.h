// Copies a rectangle of the X screen into a QImage. One grabber belongs to one thread:
// it owns its own xcb connection (and shared-memory segment), so it may live on a pool
// thread while the GUI runs on the main thread.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>

class TScreenGrabber {
public:
    virtual ~TScreenGrabber() = default;
    // Copies `rect` (root-window pixels) into `target`, scaled down to `size` when the
    // grabber can have that done before the transfer, else at `rect`'s full size. A `size`
    // that is empty, equal to `rect`'s or larger in either direction asks for the full size.
    // `target` is made the size delivered, in QImage::Format_RGB32, when it is not; its
    // size afterwards tells which one it got. False when nothing could be copied.
    virtual bool Grab(const QRect& rect, const QSize& size, QImage& target) = 0;
    // The full-size copy.
    bool Grab(const QRect& rect, QImage& target) { return Grab(rect, rect.size(), target); }
};

enum class CaptureMethod {
    Auto,      // MIT-SHM when the server offers it, else GetImage
    Shm,       // MIT-SHM only (Grab fails without it)
    GetImage,  // plain GetImage through the socket
};

enum class CaptureScaling {
    Server,    // the X server scales (RENDER) when it offers that; full size otherwise
    FullSize,  // always the full size, scaled (if at all) by whoever shows it
};

// A grabber on the default display; nullptr when no X server can be reached.
std::unique_ptr<TScreenGrabber> CreateX11Grabber(CaptureMethod method = CaptureMethod::Auto,
                                                 CaptureScaling scaling = CaptureScaling::Server);
