// Preview window figures on a real X display (run under scripts/virtual-display): a 24 MP
// JPEG from the request to the picture on the screen, the longest main-thread stall meanwhile
// and the memory the window keeps; a video preview from the request to its first frame on the
// screen; Esc to the closed window.
#include "core/lang.h"
#include "support/clips.h"
#include "support/heartbeat.h"
#include "support/measure.h"
#include "support/screen.h"
#include "ui/image_viewer.h"
#include "ui/video_viewer.h"

#include <clocale>
#include <malloc.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Reads the VmRSS line of /proc/self/status, which gives kB, and divides by 1024: "VmRSS:   204800
// kB" becomes "204800" after mid(6), trimmed and split, so 200.0 MB. It returns 0 if the file does
// not open or the line is missing.
double rssMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Keeps the event loop running for `ms` milliseconds. Each pass is bounded to 5 ms, so the end
// time is overshot by only a few milliseconds.
void serve(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The predicate is checked before any events are served, so one that is already true returns at
// once. It gives false only after `ms` has passed without the predicate turning true.
template <class Pred> bool serveUntil(Pred pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// True when testsupport::shareOf, given 60 and the wanted colour, reports more than 0.9 of the
// grabbed rectangle.
bool looksLike(const QRect& probe, QRgb rgb)
{
    return testsupport::shareOf(testsupport::grabScreen(probe), rgb, 60) > 0.9;
}

// Takes the samples by value, since the median may reorder them. Runs that timed out leave no
// sample, so an empty set prints "no sample" instead of a made-up number.
void report(const char* what, std::vector<double> v, const char* unit = "ms")
{
    if (v.empty()) {
        std::printf("%s: no sample\n", what);
        return;
    }
    std::printf("%s: median %.1f %s (min %.1f, max %.1f, %zu runs)\n", what, testsupport::median(v), unit,
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), v.size());
}

}  // namespace

int main(int argc, char** argv)
{
    // With no display the benchmark returns 0, so a skip does not count as a failure.
    if (!testsupport::haveDisplay("bench_previews"))
        return 0;
    // These variables must be set before QApplication is constructed, because the platform and
    // scaling are read then.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // A value the caller has set is kept as it is.
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // no sound card; the default video output
    QApplication app(argc, argv);
    // On Unix, QApplication's construction sets the locale from the environment; this puts number
    // formatting back to the C locale.
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;

    // Two 6000 x 4000 pictures, one with its left half red, the other with it blue, with some
    // detail so that they compress like photos. Taking turns, the screen never shows the
    // colour that is waited for before the new picture is up.
    QStringList jpegs;
    for (const QColor& left : {QColor(220, 20, 20), QColor(20, 20, 220)}) {
        QImage big(6000, 4000, QImage::Format_RGB32);
        QPainter p(&big);
        p.fillRect(0, 0, 3000, 4000, left);
        p.fillRect(3000, 0, 3000, 4000, QColor(20, 200, 20));
        // Adds a translucent grey stripe 2 px high every 16 rows (250 stripes), which gives the
        // encoder detail to work on.
        for (int i = 0; i < 4000; i += 16)
            p.fillRect(0, i, 6000, 2, QColor(128, 128, 128, 40));
        p.end();
        // The index is taken before the append, so the files are 24mp-0.jpg and 24mp-1.jpg.
        jpegs << dir.filePath(QStringLiteral("24mp-%1.jpg").arg(jpegs.size()));
        if (!big.save(jpegs.last(), "JPEG", 88)) {
            std::fprintf(stderr, "could not write the JPEG\n");
            return 1;
        }
    }
    const QString red = testsupport::makeClip(dir.path(), "red.mp4", "red", 10, QSize(1920, 1080));
    const QString blue = testsupport::makeClip(dir.path(), "blue.mp4", "blue", 10, QSize(1920, 1080));
    if (red.isEmpty() || blue.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }

    TLanguage language;
    QWidget owner;
    owner.setGeometry(100, 80, 1720, 920);
    // The owner is shown and events are served for 300 ms, so the window is mapped before any
    // timing starts.
    owner.show();
    serve(300);
    testsupport::Heartbeat beat(1);

    {
        TfImageViewer w(&owner, language);
        // Returns freed heap to the system, so the baseline is not inflated by earlier
        // allocations.
        malloc_trim(0);
        const double rssBefore = rssMB();
        std::vector<double> shownOnScreen, shownSignal, stalls, keptMB, rssGrowth;
        for (int i = 0; i < 8; ++i) {
            const bool watchScreen = i % 2 == 0;  // grabbing the screen stalls the main thread itself
            // Closing the window and serving 100 ms makes each run start from a hidden viewer.
            w.close();
            serve(100);
            QRect probe;
            bool signalled = false;
            const auto c = QObject::connect(&w, &TfImageViewer::PictureShown, [&] { signalled = true; });
            QElapsedTimer t;
            beat.Reset();
            t.start();
            // (i / 2) % 2 gives files 0,0,1,1,0,0,1,1. The screen-watched runs 0, 2, 4 and 6
            // therefore alternate red, blue, red, blue, and each follows a run that showed the
            // other picture.
            const QString& jpeg = jpegs[(i / 2) % 2];
            const QRgb left = (i / 2) % 2 ? qRgb(20, 20, 220) : qRgb(220, 20, 20);
            w.ShowFile(jpeg, QFile(jpeg).size());
            if (watchScreen) {
                const QRect view(w.ImageEnView->mapToGlobal(QPoint(0, 0)), w.ImageEnView->size());
                // The 12 x 12 probe starts a sixth of the view's width left of its centre, inside
                // the coloured left half. For a 1200 px view that is 200 px left of the centre.
                probe = QRect(view.center() - QPoint(view.width() / 6, 0), QSize(12, 12));
                if (serveUntil([&] { return looksLike(probe, left); }, 10000))
                    shownOnScreen.push_back(t.nsecsElapsed() / 1e6);
            } else {
                if (serveUntil([&] { return signalled; }, 10000)) {
                    shownSignal.push_back(t.nsecsElapsed() / 1e6);
                    // This lets the stall figure include the paint that follows the signal.
                    serve(50);  // the paint that follows
                    stalls.push_back(beat.MaxGapMs());
                }
            }
            // The lambda captures locals of this iteration, so it must not outlive it.
            QObject::disconnect(c);
            const QImage& kept = w.ImageEnView->Image();
            keptMB.push_back(double(kept.sizeInBytes()) / (1024.0 * 1024.0));
            // Trimming again first means the growth counts only memory still in use.
            malloc_trim(0);
            rssGrowth.push_back(rssMB() - rssBefore);
        }
        report("24 MP JPEG preview: request -> picture on the screen", shownOnScreen);
        report("24 MP JPEG preview: request -> picture handed to the view", shownSignal);
        report("24 MP JPEG preview: longest main-thread stall (1 ms heartbeat) until shown", stalls);
        std::printf("24 MP JPEG preview: picture kept %.1f MB (%d x %d for a %d x %d view; the file decodes to "
                    "91.6 MB); process memory %.1f MB above the start after the last preview\n",
                    keptMB.back(), w.ImageEnView->Image().width(), w.ImageEnView->Image().height(),
                    w.ImageEnView->width(), w.ImageEnView->height(), rssGrowth.back());
        // Esc to closed.
        std::vector<double> escImage;
        for (int i = 0; i < 5; ++i) {
            w.ShowFile(jpegs[i % 2], 1);
            bool shown = false;
            const auto c = QObject::connect(&w, &TfImageViewer::PictureShown, [&] { shown = true; });
            // A timeout is ignored here, and the Esc timing still runs.
            serveUntil([&] { return shown; }, 10000);
            QObject::disconnect(c);
            serve(100);
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QElapsedTimer t;
            t.start();
            // sendEvent delivers the key press synchronously, so its handling falls inside the
            // timed span.
            QCoreApplication::sendEvent(&w, &esc);
            // A window that never hides is recorded at about 5000 ms.
            serveUntil([&] { return !w.isVisible(); }, 5000);
            escImage.push_back(t.nsecsElapsed() / 1e6);
        }
        report("picture preview: Esc -> window closed", escImage);
    }

    {
        TfVideoViewer v(&owner, language);
        // The player is created before the loop, so its creation is kept out of the first-frame
        // times.
        v.CreatePlayer();
        std::vector<double> firstFrame, stalls, escToClosed, escToStopped;
        for (int i = 0; i < 8; ++i) {
            const bool isRed = i % 2 == 0;
            QElapsedTimer t;
            beat.Reset();
            t.start();
            v.ShowFile(isRed ? red : blue);
            // Only the first four runs grab the screen; the last four measure the stall, since
            // grabbing would add stalls of its own.
            if (i < 4) {
                const QRect panel(v.PanelVideoMPV->mapToGlobal(QPoint(0, 0)), v.PanelVideoMPV->size());
                const QRect probe(panel.center() - QPoint(6, 6), QSize(12, 12));
                if (serveUntil([&] { return looksLike(probe, isRed ? qRgb(255, 0, 0) : qRgb(0, 0, 255)); }, 10000))
                    firstFrame.push_back(t.nsecsElapsed() / 1e6);
            } else {
                // Waits until the player is playing and the viewer reports a length above 0.
                serveUntil([&] { return v.FPlayer->GetState() == TMPVPlayerState::mpsPlay && v.FTotalSec() > 0; },
                           10000);
                serve(200);
                stalls.push_back(beat.MaxGapMs());
            }
            serve(300);
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // The same timer is restarted. Because escToStopped is read later without a restart,
            // it is never less than escToClosed.
            t.restart();
            QCoreApplication::sendEvent(&v, &esc);
            serveUntil([&] { return !v.isVisible(); }, 5000);
            escToClosed.push_back(t.nsecsElapsed() / 1e6);
            serveUntil([&] { return v.FPlayer->GetState() == TMPVPlayerState::mpsEnd; }, 5000);
            escToStopped.push_back(t.nsecsElapsed() / 1e6);
            serve(100);
        }
        report("video preview, 1080p H.264: request -> first frame on the screen", firstFrame);
        report("video preview: longest main-thread stall (1 ms heartbeat) from request to playing", stalls);
        report("video preview: Esc -> window closed", escToClosed);
        report("video preview: Esc -> player stopped", escToStopped);
    }
    return 0;
}
