/*
 * Times how long another program takes to show its first top-level window on the X display,
 * optionally until a watched screen pixel changes. It uses an XCB connection of its own that
 * listens to the root window.
 */
#include "support/first_window.h"

#include "support/x_connection.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace testsupport {

namespace {

std::optional<uint32_t> pixelAt(xcb_connection_t* c, xcb_window_t root, QPoint at)
{
    // Reads a 1x1 Z-pixmap over all planes; its bytes, at most four, are packed with the first
    // byte lowest, which is enough to tell two pixels apart.
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u), nullptr);
    if (!reply)
        return std::nullopt;
    uint32_t value = 0;
    const int length = xcb_get_image_data_length(reply);
    const uint8_t* data = xcb_get_image_data(reply);
    for (int i = 0; i < length && i < 4; ++i)
        value |= uint32_t(data[i]) << (8 * i);
    std::free(reply);
    return value;
}

}  // namespace

double MsToFirstWindow(const FirstWindowRun& run)
{
    const OwnXConnection c(xcb_connect(nullptr, nullptr));
    if (!c || xcb_connection_has_error(c.get()))
        return -1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Notification is asked for and the baseline pixel is read before the program starts, so
    // neither its first map nor its first paint can happen unseen.
    xcb_change_window_attributes(c.get(), root, XCB_CW_EVENT_MASK, &mask);
    std::optional<uint32_t> before;
    if (run.changedPixel)
        before = pixelAt(c.get(), root, *run.changedPixel);
    xcb_flush(c.get());

    QProcess process;
    process.setProcessEnvironment(run.env);
    process.setProgram(run.program);
    process.setArguments(run.args);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForStarted(5000))
        return -1;
    double result = -1;
    bool mapped = false;
    // The loop also ends when the program exits, which leaves the result at -1.
    while (clock.elapsed() < run.timeoutMs && process.state() == QProcess::Running) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c.get())) {
            // The top bit marks events sent by a client and is masked off so those match too; only
            // windows mapped directly under the root and not override-redirect count.
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY
                && reinterpret_cast<xcb_map_notify_event_t*>(e)->event == root
                && !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect)
                mapped = true;
            std::free(e);
        }
        if (mapped && run.changedPixel) {
            const std::optional<uint32_t> now = pixelAt(c.get(), root, *run.changedPixel);
            if (now && now != before) {
                result = double(clock.nsecsElapsed()) / 1e6;
                break;
            }
        } else if (mapped) {
            result = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        // Half a millisecond between passes, which sets the resolution of the measurement.
        QThread::usleep(500);
    }
    // The program is killed whatever the outcome.
    process.kill();
    process.waitForFinished(5000);
    return result;
}

}  // namespace testsupport
