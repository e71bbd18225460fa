// The project editor's show buttons: from a button press to the picture painted on the
// monitor for a 24 MP JPEG and a 6000x4000 PNG, compared with decoding and fitting the same
// file alone; the longest main-thread stall per press; from the video button to the first
// frame; and one repaint of the progress bar.
//
// Run: build/bench_editor_shows [repetitions]
// With DISPLAY set it runs on that X display (vo x11, the first frame grabbed from the
// screen); without, on the offscreen platform (vo null, the first frame is the first
// progress report of the running video).
#include "imaging/image_io.h"
#include "core/lang.h"
#include "core/screens.h"
#include "show/video_show.h"
#include "project/project_model.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "support/clips.h"
#include "support/heartbeat.h"
#include "support/image_fixtures.h"
#include "support/measure.h"
#include "support/testsupport.h"
#include "ui/monitor_project.h"
#include "widgets/data_module.h"

#include <clocale>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Notes when the picture view paints a picture other than `before`.
class PaintWatch : public QObject {
public:
    // Looks up the show's child widget named ImageEnView, which must exist, and filters its
    // events, so every paint of that view passes through eventFilter.
    PaintWatch(TfImageShow* show) : m_show(show)
    {
        m_view = show->findChild<QWidget*>(QStringLiteral("ImageEnView"));
        m_view->installEventFilter(this);
    }
    // Takes the cache key of the picture shown now and clears the mark to -1, so only a paint
    // after the picture has changed counts. Call it before the clock starts and before the press.
    void Arm(QElapsedTimer* clock)
    {
        m_clock = clock;
        m_before = m_show->ShownImage().cacheKey();
        m_paintedNs = -1;
    }
    // Stays -1 until a paint of a new picture is seen; main polls it.
    qint64 PaintedNs() const { return m_paintedNs; }

protected:
    // Keeps only the first paint event whose shown picture differs from the armed one. The time is
    // taken when the event reaches the filter, before the view handles it. Returning false lets
    // the view paint as usual.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && m_clock && m_paintedNs < 0 && m_show->ShownImage().cacheKey() != m_before)
            m_paintedNs = m_clock->nsecsElapsed();
        return false;
    }

private:
    TfImageShow* m_show;
    QWidget* m_view = nullptr;
    QElapsedTimer* m_clock = nullptr;
    qint64 m_before = 0;
    qint64 m_paintedNs = -1;
};

// Decides how the video's first frame is detected and which mpv video output is used.
bool xcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

}  // namespace

int main(int argc, char* argv[])
{
    // A platform already set in the environment is kept. Without DISPLAY the offscreen platform
    // gets its screens from the test configuration. This must happen before QApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + VANTRELO_SOURCE_DIR "/tests/screens.json");
        else
            qputenv("QT_QPA_PLATFORM", "xcb");
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    // QApplication takes on the environment's locale; this puts the numeric part back to C so
    // C-level number formatting and parsing use a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // Sound is always off unless the variable is already set; offscreen, video output is off as
    // well.
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", xcb() ? "ao=null" : "vo=null,ao=null");
    const int reps = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    TDM dm;

    // The test files live in this directory and are removed when it goes out of scope.
    QTemporaryDir dir;
    const QString small = dir.filePath("small.png");
    const QString jpg = dir.filePath("24mp.jpg");
    const QString png = dir.filePath("6000x4000.png");
    testsupport::gradientPicture({64, 48}).save(small);
    testsupport::gradientPicture({6000, 4000}).save(jpg, "JPEG", 90);
    testsupport::gradientPicture({6000, 4000}).save(png, "PNG");
    // An empty name means the clip could not be made; checked before the video figures.
    const QString clip = testsupport::makeClip(dir.path(), "red.mp4", "red", 4, QSize(1920, 1080));

    // One monitor's window set, as the main window builds it, on the second monitor.
    const int monitor = ScreenCount() > 1 ? 1 : 0;
    // The second monitor when there is one, otherwise the first.
    const QRect rect = ScreenAt(monitor)->rect;
    TLanguage language;
    TfMonitorProject P(language, nullptr, &dm);
    P.FMonitorKey = ScreenAt(monitor)->deviceName;
    auto image = std::make_unique<TfImageShow>();
    auto video = std::make_unique<TfVideoShow>();
    auto black = std::make_unique<TfBlackScreen>(nullptr);
    // All three shows point back at the editor and at one monitor, and the editor holds them, so
    // its buttons drive these windows.
    image->ParentMonitorProject = video->ParentMonitorProject = black->ParentMonitorProject = &P;
    image->MonitorNum = video->MonitorNum = black->MonitorNum = monitor;
    video->CreatePlayer();
    P.FImageShow = image.get();
    P.FVideoShow = video.get();
    P.FBlackScreen = black.get();
    // Appended in this order, so rows 0 to 3 are small, JPEG, PNG and clip, the indices used by
    // MarkForShow below.
    for (const QString& f : {small, jpg, png, clip}) {
        TFilesData d;
        d.FileName = f;
        d.FileType = f == clip ? TProjectModel::kVideo : TProjectModel::kImage;
        P.AppendFile(d, true);
    }
    P.resize(900, 560);
    P.show();
    // Reports the longest gap in the main thread's event serving since Reset; that gap is taken as
    // the press's stall.
    testsupport::Heartbeat heart(1);
    PaintWatch watch(image.get());

    std::printf("platform %s, monitor %dx%d, %d repetitions, medians\n", qPrintable(QGuiApplication::platformName()),
                rect.width(), rect.height(), reps);
    std::printf("%-16s %16s %14s %16s %16s %10s\n", "picture", "press -> shown", "press stall",
                "decode+fit alone", "scaled decode", "ratio");
    for (const QString& big : {jpg, png}) {
        std::vector<double> shownMs, stallMs, fitMs, decodeMs;
        for (int i = 0; i < reps; ++i) {
            // The baselines: the same file decoded and fitted to the monitor with no window
            // involved.
            fitMs.push_back(testsupport::timeMs([&] { LoadImageToCover(big, rect.size(), 0); }));
            decodeMs.push_back(
                testsupport::timeMs([&] { ReadImage(big, rect.size(), Qt::KeepAspectRatioByExpanding); }));

            // The small picture first, so that each press changes the picture.
            P.Model()->MarkForShow(0);
            // Shows the small picture first and then waits 100 ms more, since that predicate never
            // holds, so its paints are over before the watch is armed.
            P.btnShow_SelectedImage->click();
            testsupport::waitUntil([&] { return image->FFileName == small; }, 5000);
            testsupport::waitUntil([] { return false; }, 100);

            P.Model()->MarkForShow(big == jpg ? 1 : 2);
            QElapsedTimer clock;
            // Order matters: arm, reset the heartbeat, start the clock, then press.
            watch.Arm(&clock);
            heart.Reset();
            clock.start();
            P.btnShow_SelectedImage->click();
            testsupport::waitUntil([&] { return watch.PaintedNs() >= 0; }, 10000);
            shownMs.push_back(double(watch.PaintedNs()) / 1e6);
            stallMs.push_back(heart.MaxGapSoFarMs());
        }
        // For example, 300 ms to shown over a 150 ms scaled decode prints 2.00x; a zero baseline
        // prints 0.
        const double shown = testsupport::median(shownMs), alone = testsupport::median(decodeMs);
        std::printf("%-16s %13.1f ms %11.1f ms %13.1f ms %13.1f ms %9.2fx\n", qPrintable(QFileInfo(big).fileName()),
                    shown, testsupport::median(stallMs), testsupport::median(fitMs), alone,
                    alone > 0 ? shown / alone : 0.0);
    }
    std::printf("(ratio: press -> shown over the scaled decode alone)\n");

    if (clip.isEmpty()) {
        std::printf("ffmpeg could not make the clip; the video figures are left out\n");
        return 0;
    }
    P.Model()->MarkForShow(3);
    // A 16-pixel square at the monitor's centre, in desktop coordinates, grabbed from the whole
    // screen.
    const QRect probe(rect.center() - QPoint(8, 8), QSize(16, 16));
    const auto redOnScreen = [&] {
        const QImage im = QGuiApplication::primaryScreen()->grabWindow(0, probe.x(), probe.y(), probe.width(),
                                                                        probe.height()).toImage();
        // A null grab reads as black, which never counts as red.
        const QRgb p = im.isNull() ? 0 : im.pixel(im.width() / 2, im.height() / 2);
        // For example, (200, 30, 30) counts as red; (200, 100, 30) does not.
        return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80;
    };
    std::vector<double> firstMs, videoStallMs;
    for (int i = 0; i < reps; ++i) {
        // Back to the desktop first, so that every press starts a video from nothing.
        P.btnShow_DeskTop->click();
        testsupport::waitUntil([] { return false; }, 300);
        QElapsedTimer clock;
        heart.Reset();
        clock.start();
        P.btnShow_SelectedVideo->click();
        testsupport::waitUntil([&] { return xcb() ? redOnScreen() : video->FTotalSec() > 0; }, 10000);
        firstMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        videoStallMs.push_back(heart.MaxGapSoFarMs());
    }
    std::printf("video button -> first frame (1080p H.264, %s): %.0f ms, longest main-thread stall %.1f ms\n",
                xcb() ? "grabbed from the screen" : "first progress report", testsupport::median(firstMs),
                testsupport::median(videoStallMs));

    // The progress bar, repainted as every progress report does.
    testsupport::waitUntil([&] { return video->FTotalSec() > 0; }, 5000);
    std::vector<double> repaintUs;
    for (int i = 0; i < 500; ++i) {
        QElapsedTimer t;
        t.start();
        P.PaintBox_Progress->repaint();
        repaintUs.push_back(double(t.nsecsElapsed()) / 1e3);
    }
    std::printf("progress bar repaint: %.1f us (%zu repaints while the video plays)\n",
                testsupport::median(repaintUs), repaintUs.size());
    // Ends the video before the program exits.
    P.btnShow_DeskTop->click();
    return 0;
}
