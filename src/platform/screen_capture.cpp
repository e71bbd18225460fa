#include "platform/screen_capture.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

class X11Grabber final : public TScreenGrabber {
public:
    X11Grabber(xcb_connection_t* c, xcb_window_t root, CaptureMethod method)
        : m_conn(c), m_root(root), m_method(method)
    {
        if (m_method != CaptureMethod::GetImage) {
            const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_conn, &xcb_shm_id);
            m_shmUsable = ext && ext->present;
        }
    }

    ~X11Grabber() override
    {
        releaseSegment();
        xcb_disconnect(m_conn);
    }

    bool Grab(const QRect& rect, QImage& target) override
    {
        if (rect.width() <= 0 || rect.height() <= 0)
            return false;
        if (target.size() != rect.size() || target.format() != QImage::Format_RGB32 || !target.isDetached())
            target = QImage(rect.size(), QImage::Format_RGB32);  // no copy of shared pixels
        if (target.isNull())
            return false;
        if (m_shmUsable && grabShm(rect, target))
            return true;
        if (m_method == CaptureMethod::Shm)
            return false;
        return grabGetImage(rect, target);
    }

private:
    void releaseSegment()
    {
        if (m_segAttached) {
            xcb_shm_detach(m_conn, m_seg);
            xcb_flush(m_conn);
            m_segAttached = false;
        }
        if (m_shmAddr) {
            shmdt(m_shmAddr);
            m_shmAddr = nullptr;
        }
        m_shmSize = 0;
    }

    bool ensureSegment(size_t bytes)
    {
        if (m_segAttached && m_shmSize >= bytes)
            return true;
        releaseSegment();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void* addr = shmat(id, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        m_seg = xcb_generate_id(m_conn);
        xcb_generic_error_t* err = xcb_request_check(m_conn, xcb_shm_attach_checked(m_conn, m_seg, uint32_t(id), 0));
        // The segment goes away once both sides have detached.
        shmctl(id, IPC_RMID, nullptr);
        if (err) {
            std::free(err);
            shmdt(addr);
            return false;
        }
        m_shmAddr = addr;
        m_shmSize = bytes;
        m_segAttached = true;
        return true;
    }

    static void copyRows(const uint8_t* src, int srcStride, QImage& target)
    {
        const int rowBytes = target.width() * 4;
        if (srcStride == target.bytesPerLine()) {
            std::memcpy(target.bits(), src, size_t(srcStride) * size_t(target.height()));
            return;
        }
        for (int y = 0; y < target.height(); ++y)
            std::memcpy(target.scanLine(y), src + size_t(y) * size_t(srcStride), size_t(rowBytes));
    }

    bool grabShm(const QRect& r, QImage& target)
    {
        const size_t stride = size_t(r.width()) * 4;
        if (!ensureSegment(stride * size_t(r.height()))) {
            m_shmUsable = false;  // e.g. a remote server: plain GetImage from now on
            return false;
        }
        xcb_generic_error_t* err = nullptr;
        std::unique_ptr<xcb_shm_get_image_reply_t, FreeDeleter> reply(xcb_shm_get_image_reply(
            m_conn,
            xcb_shm_get_image(m_conn, m_root, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                              uint16_t(r.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_seg, 0),
            &err));
        if (err || !reply || (reply->depth != 24 && reply->depth != 32)) {
            std::free(err);
            return false;
        }
        copyRows(static_cast<const uint8_t*>(m_shmAddr), int(stride), target);
        return true;
    }

    bool grabGetImage(const QRect& r, QImage& target)
    {
        xcb_generic_error_t* err = nullptr;
        std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> reply(xcb_get_image_reply(
            m_conn,
            xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(r.x()), int16_t(r.y()),
                          uint16_t(r.width()), uint16_t(r.height()), ~0u),
            &err));
        if (err || !reply || (reply->depth != 24 && reply->depth != 32)) {
            std::free(err);
            return false;
        }
        const int stride = r.width() * 4;
        if (xcb_get_image_data_length(reply.get()) < stride * r.height())
            return false;
        copyRows(xcb_get_image_data(reply.get()), stride, target);
        return true;
    }

    xcb_connection_t* m_conn;
    xcb_window_t m_root;
    CaptureMethod m_method;
    bool m_shmUsable = false;
    xcb_shm_seg_t m_seg = 0;
    bool m_segAttached = false;
    void* m_shmAddr = nullptr;
    size_t m_shmSize = 0;
};

// True when the screen's 24/32-bit visuals are stored as 32-bit little-endian pixels,
// the layout of QImage::Format_RGB32 on this machine.
bool PixelsMatchRgb32(const xcb_setup_t* setup, const xcb_screen_t* screen)
{
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth)
            return f.data->bits_per_pixel == 32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
                   Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    return false;
}

}  // namespace

std::unique_ptr<TScreenGrabber> CreateX11Grabber(CaptureMethod method)
{
    int screenNum = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNum);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNum && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem || !PixelsMatchRgb32(setup, it.data)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<X11Grabber>(c, it.data->root, method);
}
