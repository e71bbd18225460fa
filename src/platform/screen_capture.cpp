/*
 * Copies a rectangle of the X root window into a QImage over xcb, either at full size or scaled
 * down by the server through RENDER. CreateX11Grabber first checks that the root's pixels already
 * have the in-memory layout of QImage::Format_RGB32, then hands the connection to an X11Grabber
 * that owns it. Grab takes the scaled path only when a scaler was set up and the requested size is
 * a strict shrink. That path composites the root picture into a pixmap and reads the pixmap
 * through the same readDrawable as a full-size copy, which tries a reused MIT-SHM segment before
 * GetImage. A failure while setting up or using RENDER drops the scaler, and later grabs are full
 * size.
 */
#include "platform/screen_capture.h"

#include "platform/xcb_util.h"

#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Root window, visual and depth taken from the xcb screen, so the grabber needs no pointer into
// the connection's setup data.
struct ScreenFacts {
    xcb_window_t root = 0;
    xcb_visualid_t visual = 0;
    uint8_t depth = 0;
};

// Blocks until the server has answered the checked request; true when no error came back.
bool RequestSucceeded(xcb_connection_t* c, xcb_void_cookie_t cookie)
{
    const XcbReply<xcb_generic_error_t> err(xcb_request_check(c, cookie));
    return !err;
}

// RENDER's 16.16 fixed-point number.
xcb_render_fixed_t ToFixed(double v)
{
    // Rounds to the nearest step of 1/65536; 1.5 becomes 98304 and 2.0 becomes 131072.
    return xcb_render_fixed_t(std::lround(v * 65536.0));
}

// The picture format RENDER gives `visual`; 0 when it lists none.
xcb_render_pictformat_t VisualFormat(const xcb_render_query_pict_formats_reply_t* formats, xcb_visualid_t visual)
{
    // Walks every screen, depth and visual that RENDER lists; the first visual with the same id
    // decides.
    for (auto s = xcb_render_query_pict_formats_screens_iterator(formats); s.rem; xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v))
                if (v.data->visual == visual)
                    return v.data->format;
    return 0;
}

class X11Grabber final : public TScreenGrabber {
public:
    X11Grabber(XcbConnection conn, const ScreenFacts& screen, CaptureMethod method, CaptureScaling scaling)
        : m_conn(std::move(conn)), m_screen(screen), m_method(method)
    {
        // With GetImage, m_shmUsable stays false, so readDrawable never tries shared memory.
        if (m_method != CaptureMethod::GetImage) {
            const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_conn.get(), &xcb_shm_id);
            m_shmUsable = ext && ext->present;
        }
        // With FullSize, m_source stays 0, which Grab takes as no scaling.
        if (scaling == CaptureScaling::Server)
            setUpScaler();
    }

    ~X11Grabber() override
    {
        // Frees the RENDER pictures and pixmap on the server, then detaches and unmaps the shared
        // segment.
        releaseScaler();
        releaseSegment();
    }

    bool Grab(const QRect& rect, const QSize& size, QImage& target) override
    {
        if (rect.width() <= 0 || rect.height() <= 0)
            return false;
        // Example: for a 1920x1080 rect, a size of 960x540 is scaled, while 1920x1080, 2000x540 or
        // 0x0 all give the full size.
        const bool scale = m_source != 0 && size.width() > 0 && size.height() > 0 && size.width() <= rect.width() &&
                           size.height() <= rect.height() && size != rect.size();
        const QSize delivered = scale ? size : rect.size();
        // A detached buffer of the right size and format is kept across grabs, so repeated grabs
        // write into the same pixels.
        if (target.size() != delivered || target.format() != QImage::Format_RGB32 || !target.isDetached())
            target = QImage(delivered, QImage::Format_RGB32);  // no copy of shared pixels
        // A very large size can make the allocation fail and leave a null image.
        if (target.isNull())
            return false;
        if (scale)
            return grabScaled(rect, target);
        return readDrawable(m_screen.root, rect, target);
    }

private:
    // The scaler: a picture of the root window that sees its children, sampled through a
    // scaling transform into a pixmap of the requested size, which is then read like a
    // small screen.
    void setUpScaler()
    {
        xcb_connection_t* c = m_conn.get();
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_render_id);
        if (!ext || !ext->present)
            return;
        // Transforms and filters came with RENDER 0.6.
        const XcbReply<xcb_render_query_version_reply_t> version(
            xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
        // Version 0.11 is what the client asks for; any server reply from 0.6 on is accepted.
        if (!version || (version->major_version == 0 && version->minor_version < 6))
            return;
        const XcbReply<xcb_render_query_pict_formats_reply_t> formats(
            xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
        // The picture is made on the root window, so its format has to be the one RENDER pairs
        // with the root visual.
        m_format = formats ? VisualFormat(formats.get(), m_screen.visual) : 0;
        if (!m_format)
            return;
        const xcb_render_picture_t source = xcb_generate_id(c);
        const uint32_t subwindows = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
        // Checked, so a refused picture leaves m_source 0 and scaling off.
        if (!RequestSucceeded(c, xcb_render_create_picture_checked(c, source, m_screen.root, m_format,
                                                                   XCB_RENDER_CP_SUBWINDOW_MODE, &subwindows)))
            return;
        // m_source is set before the filter request, so releaseScaler frees the picture if the
        // filter is refused.
        m_source = source;
        static constexpr char kFilter[] = "bilinear";
        // The length passed leaves out the terminating NUL of the string literal.
        if (!RequestSucceeded(c, xcb_render_set_picture_filter_checked(c, m_source, uint16_t(sizeof kFilter - 1),
                                                                       kFilter, 0, nullptr)))
            releaseScaler();
    }

    // After this the grabber copies at full size only.
    void releaseScaler()
    {
        xcb_connection_t* c = m_conn.get();
        if (m_scaled)
            xcb_render_free_picture(c, m_scaled);
        if (m_pixmap)
            xcb_free_pixmap(c, m_pixmap);
        if (m_source)
            xcb_render_free_picture(c, m_source);
        // Flushes so the frees reach the server even when no further request follows soon.
        if (m_scaled || m_pixmap || m_source)
            xcb_flush(c);
        // With m_source 0, Grab never scales again for this grabber.
        m_scaled = m_pixmap = m_source = 0;
        m_pixmapSize = {};
        m_transformRect = {};
    }

    bool ensureScaledPixmap(const QSize& size)
    {
        // The pixmap and its picture are reused while the requested size stays the same.
        if (m_scaled && m_pixmapSize == size)
            return true;
        xcb_connection_t* c = m_conn.get();
        if (m_scaled)
            xcb_render_free_picture(c, m_scaled);
        if (m_pixmap)
            xcb_free_pixmap(c, m_pixmap);
        // Zeroed before the new ones are made, so a failure leaves no handle to a freed resource;
        // grabScaled then releases the scaler.
        m_scaled = m_pixmap = 0;
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        // The pixmap has the root's depth, so reading it passes readDrawable's 24/32-bit depth
        // check.
        if (!RequestSucceeded(c, xcb_create_pixmap_checked(c, m_screen.depth, pixmap, m_screen.root,
                                                           uint16_t(size.width()), uint16_t(size.height()))))
            return false;
        m_pixmap = pixmap;
        const xcb_render_picture_t scaled = xcb_generate_id(c);
        if (!RequestSucceeded(c, xcb_render_create_picture_checked(c, scaled, m_pixmap, m_format, 0, nullptr)))
            return false;
        m_scaled = scaled;
        m_pixmapSize = size;
        return true;
    }

    bool grabScaled(const QRect& rect, QImage& target)
    {
        xcb_connection_t* c = m_conn.get();
        const QSize size = target.size();
        // X requests carry 16-bit sizes, so a larger target cannot be asked for; this case, too,
        // turns scaling off.
        if (size.width() > 0xffff || size.height() > 0xffff || !ensureScaledPixmap(size)) {
            releaseScaler();
            return false;
        }
        // The transform maps target pixels to root pixels: for rect (100,50,1920,1080) and size
        // 960x540 it scales by 2, so target (10,20) samples root (120,90). It is resent only when
        // rect or size changes.
        if (rect != m_transformRect || size != m_transformSize) {
            // Maps a pixel of the small picture to the monitor's pixels on the root window.
            const xcb_render_transform_t t = {
                ToFixed(double(rect.width()) / size.width()), 0, ToFixed(rect.x()),
                0, ToFixed(double(rect.height()) / size.height()), ToFixed(rect.y()),
                0, 0, ToFixed(1)};
            xcb_render_set_picture_transform(c, m_source, t);
            m_transformRect = rect;
            m_transformSize = size;
        }
        // Sent before the composite and the read, with the reply collected afterwards, so this
        // round trip overlaps the pixel transfer.
        const xcb_get_geometry_cookie_t rootSize = xcb_get_geometry(c, m_screen.root);
        // Unchecked: its errors arrive as queued events, which takeQueuedErrors collects after the
        // read's reply has come back.
        xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, m_source, XCB_RENDER_PICTURE_NONE, m_scaled, 0, 0, 0, 0, 0, 0,
                             uint16_t(size.width()), uint16_t(size.height()));
        const bool read = readDrawable(m_pixmap, QRect(QPoint(0, 0), size), target);
        const XcbReply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c, rootSize, nullptr));
        if (takeQueuedErrors()) {
            releaseScaler();  // the server refused the scaling: full size from now on
            return false;
        }
        // Like a full-size copy, a rectangle that leaves the screen gives nothing.
        return read && root && QRect(0, 0, root->width, root->height).contains(rect);
    }

    // Errors of requests sent without a check land in the event queue (this connection
    // selects no events); true when there were any.
    bool takeQueuedErrors()
    {
        bool any = false;
        while (xcb_generic_event_t* e = xcb_poll_for_queued_event(m_conn.get())) {
            // A response_type of 0 marks an error; any other event is dropped all the same, and
            // each one is freed.
            any = any || e->response_type == 0;
            std::free(e);
        }
        return any;
    }

    bool readDrawable(xcb_drawable_t drawable, const QRect& rect, QImage& target)
    {
        if (m_shmUsable && grabShm(drawable, rect, target))
            return true;
        // Only Shm gives up here; Auto falls back to GetImage, and GetImage never tried shared
        // memory.
        if (m_method == CaptureMethod::Shm)
            return false;
        return grabGetImage(drawable, rect, target);
    }

    void releaseSegment()
    {
        if (m_segAttached) {
            xcb_shm_detach(m_conn.get(), m_seg);
            // Flushed so the server detaches before the local mapping goes away.
            xcb_flush(m_conn.get());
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
        // The segment only grows: a grab that needs fewer bytes reuses a bigger segment.
        if (m_segAttached && m_shmSize >= bytes)
            return true;
        releaseSegment();
        // Mode 0600 keeps the segment to the owner.
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void* addr = shmat(id, nullptr, 0);
        if (addr == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        m_seg = xcb_generate_id(m_conn.get());
        xcb_generic_error_t* err = xcb_request_check(m_conn.get(), xcb_shm_attach_checked(m_conn.get(), m_seg, uint32_t(id), 0));
        // The segment goes away once both sides have detached.
        shmctl(id, IPC_RMID, nullptr);
        if (err) {
            std::free(err);
            // On a refused attach, the local mapping is dropped too and m_segAttached stays false.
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
        // Four bytes per Format_RGB32 pixel.
        const int rowBytes = target.width() * 4;
        // When the source and target strides match, the whole image is copied at once; otherwise
        // it is copied row by row.
        if (srcStride == target.bytesPerLine()) {
            std::memcpy(target.bits(), src, size_t(srcStride) * size_t(target.height()));
            return;
        }
        for (int y = 0; y < target.height(); ++y)
            std::memcpy(target.scanLine(y), src + size_t(y) * size_t(srcStride), size_t(rowBytes));
    }

    bool grabShm(xcb_drawable_t drawable, const QRect& r, QImage& target)
    {
        // Packed rows of 4 bytes per pixel, the 32-bit layout that PixelsMatchRgb32 required at
        // creation.
        const size_t stride = size_t(r.width()) * 4;
        if (!ensureSegment(stride * size_t(r.height()))) {
            m_shmUsable = false;  // e.g. a remote server: plain GetImage from now on
            return false;
        }
        xcb_generic_error_t* err = nullptr;
        // The plane mask ~0u asks for all planes; the server writes the pixels at offset 0 of the
        // segment before it replies.
        XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            m_conn.get(),
            xcb_shm_get_image(m_conn.get(), drawable, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                              uint16_t(r.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_seg, 0),
            &err));
        // Any other depth would not have the Format_RGB32 layout.
        if (err || !reply || (reply->depth != 24 && reply->depth != 32)) {
            std::free(err);
            return false;
        }
        copyRows(static_cast<const uint8_t*>(m_shmAddr), int(stride), target);
        return true;
    }

    bool grabGetImage(xcb_drawable_t drawable, const QRect& r, QImage& target)
    {
        xcb_generic_error_t* err = nullptr;
        XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            m_conn.get(),
            xcb_get_image(m_conn.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(r.x()), int16_t(r.y()),
                          uint16_t(r.width()), uint16_t(r.height()), ~0u),
            &err));
        if (err || !reply || (reply->depth != 24 && reply->depth != 32)) {
            std::free(err);
            return false;
        }
        const int stride = r.width() * 4;
        // Guards against a reply holding fewer bytes than the rectangle needs before copying.
        if (xcb_get_image_data_length(reply.get()) < stride * r.height())
            return false;
        copyRows(xcb_get_image_data(reply.get()), stride, target);
        return true;
    }

    XcbConnection m_conn;
    ScreenFacts m_screen;
    CaptureMethod m_method;
    bool m_shmUsable = false;
    xcb_shm_seg_t m_seg = 0;
    bool m_segAttached = false;
    void* m_shmAddr = nullptr;
    // Capacity of the segment, which can exceed what the current grab uses.
    size_t m_shmSize = 0;

    xcb_render_pictformat_t m_format = 0;  // the root visual's
    xcb_render_picture_t m_source = 0;     // the root window; 0: no scaling
    xcb_pixmap_t m_pixmap = 0;             // the scaled copy ...
    xcb_render_picture_t m_scaled = 0;     // ... and its picture
    // Size of m_pixmap and m_scaled; empty when there are none.
    QSize m_pixmapSize;
    QRect m_transformRect;  // what m_source's transform was last set for
    QSize m_transformSize;
};

// True when the screen's 24/32-bit visuals are stored as 32-bit little-endian pixels,
// the layout of QImage::Format_RGB32 on this machine.
bool PixelsMatchRgb32(const xcb_setup_t* setup, const xcb_screen_t* screen)
{
    // Only the pixmap format listed for the root depth decides: it needs 32 bits per pixel,
    // LSB-first server byte order and a little-endian host, so each pixel reads as one native
    // 32-bit word.
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth)
            return f.data->bits_per_pixel == 32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
                   Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    return false;
}

}  // namespace

std::unique_ptr<TScreenGrabber> CreateX11Grabber(CaptureMethod method, CaptureScaling scaling)
{
    XcbDisplay display = ConnectDefaultDisplay();
    // Also nullptr when the screen's pixel layout differs from Format_RGB32, since Grab copies
    // pixels without converting them.
    if (!display.conn || !PixelsMatchRgb32(xcb_get_setup(display.conn.get()), display.screen))
        return nullptr;
    const ScreenFacts screen{display.screen->root, display.screen->root_visual, display.screen->root_depth};
    return std::make_unique<X11Grabber>(std::move(display.conn), screen, method, scaling);
}
