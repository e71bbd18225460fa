// Player figures: open-to-play time (1080p H.264, cold and warm), ClosePlayer time,
// progress events and CPU per second of playback at 25 and 60 frames per second, and the
// time of one typed property read or write beside the same call made on libmpv directly.
// Runs with vo "null" and ao "null" unless VANTRELO_MPV_OPTIONS says otherwise.
#include "player/mpv_player.h"
#include "support/clips.h"
#include "support/measure.h"

#include <clocale>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // libmpv needs the C numeric locale. On Unix, QCoreApplication sets the locale from the
    // environment, so LC_NUMERIC is put back after it.
    std::setlocale(LC_NUMERIC, "C");
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "vo=null,ao=null");
    QTemporaryDir dir;
    const QString hd = testsupport::makeClip(dir.path(), "hd.mp4", "0x336699", 3, QSize(1920, 1080), 25);
    const QString f25 = testsupport::makeClip(dir.path(), "f25.mp4", "red", 4, QSize(64, 48), 25);
    const QString f60 = testsupport::makeClip(dir.path(), "f60.mp4", "red", 4, QSize(64, 48), 60);
    // An empty path means ffmpeg could not make that clip, and the bench ends with status 1 before
    // measuring anything.
    if (hd.isEmpty() || f25.isEmpty() || f60.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }
    const int runs = 11;

    std::vector<double> cold, warm, closeMs;
    // Each run uses a fresh player. Its first OpenFile is the cold open, and the second, on the
    // same player, is the warm one.
    for (int i = 0; i < runs; ++i) {
        TMPVBasePlayer p;
        p.InitPlayer({}, {}, {}, {}, 0.5);
        QElapsedTimer t;
        t.start();
        p.OpenFile(hd);
        // A time is kept only when mpsPlay comes within 10 s. The cold and warm medians may
        // therefore rest on fewer than 11 values.
        if (testsupport::waitForPlayerState(p, TMPVPlayerState::mpsPlay, 10000))
            cold.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        p.OpenFile(hd);
        if (testsupport::waitForPlayerState(p, TMPVPlayerState::mpsPlay, 10000))
            warm.push_back(t.nsecsElapsed() / 1e6);
        // The file plays for 200 ms first, so ClosePlayer is timed while playing.
        QThread::msleep(200);
        t.restart();
        p.ClosePlayer();
        closeMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("OpenFile -> mpsPlay, 1080p H.264: cold median %.1f ms, warm median %.1f ms (%d runs)\n",
                testsupport::median(cold), testsupport::median(warm), runs);
    // closeMs gets one value per run whatever the waits returned, so it always holds 11 values for
    // max_element.
    std::printf("ClosePlayer while playing: median %.2f ms, max %.2f ms\n", testsupport::median(closeMs),
                *std::max_element(closeMs.begin(), closeMs.end()));

    {
        // The binding's typed calls against libmpv's own, on idle players of the same options.
        TMPVBasePlayer p;
        p.InitPlayer({}, {}, {}, {}, 0.5);
        // The direct handle gets vo and ao null, as the player does by default here, so both sides
        // work on idle players with the same outputs.
        mpv_handle* raw = mpv_create();
        mpv_set_option_string(raw, "vo", "null");
        mpv_set_option_string(raw, "ao", "null");
        mpv_initialize(raw);
        const int calls = 2000;
        // Median of 9 batches, in microseconds per call.
        auto perCall = [&](auto&& call) {
            std::vector<double> batches;
            for (int b = 0; b < 9; ++b) {
                QElapsedTimer t;
                t.start();
                for (int i = 0; i < calls; ++i)
                    call(i);
                batches.push_back(t.nsecsElapsed() / 1e3 / calls);
            }
            return testsupport::median(batches);
        };
        double d = 0;
        QString text;
        const double getDouble = perCall([&](int) { p.GetPropertyDouble("volume", d); });
        const double getDoubleRaw = perCall([&](int) { mpv_get_property(raw, "volume", MPV_FORMAT_DOUBLE, &d); });
        // Volume cycles through 0 to 99, so successive writes change the value except at the wrap
        // from 99 to 0.
        const double setDouble = perCall([&](int i) { p.SetPropertyDouble("volume", i % 100); });
        const double setDoubleRaw = perCall([&](int i) {
            double v = i % 100;
            mpv_set_property(raw, "volume", MPV_FORMAT_DOUBLE, &v);
        });
        const double getText = perCall([&](int) { p.GetPropertyString("screenshot-directory", text); });
        const double getTextRaw = perCall([&](int) {
            char* s = nullptr;
            // libmpv hands back its own copy of the string; it is converted only on success and
            // then released with mpv_free.
            if (mpv_get_property(raw, "screenshot-directory", MPV_FORMAT_STRING, &s) == 0)
                text = QString::fromUtf8(s);
            mpv_free(s);
        });
        const double setText = perCall([&](int) { p.SetPropertyString("screenshot-directory", "/tmp/shots"); });
        const double setTextRaw = perCall([&](int) {
            const char* s = "/tmp/shots";
            // For MPV_FORMAT_STRING, libmpv takes the address of a char pointer, hence &s rather
            // than s.
            mpv_set_property(raw, "screenshot-directory", MPV_FORMAT_STRING, &s);
        });
        std::printf("property calls, us per call (binding / libmpv direct): get double %.2f / %.2f, set double "
                    "%.2f / %.2f, get text %.2f / %.2f, set text %.2f / %.2f\n",
                    getDouble, getDoubleRaw, setDouble, setDoubleRaw, getText, getTextRaw, setText, setTextRaw);
        mpv_terminate_destroy(raw);
    }

    for (const auto& [name, file] : {std::pair{"25 fps", f25}, std::pair{"60 fps", f60}}) {
        TMPVBasePlayer p;
        std::atomic<int> events{0};
        p.SetOnProgress([&](TMPVBasePlayer*, double, double) { ++events; });
        p.InitPlayer({}, {}, {}, {}, 0.5);
        p.OpenFile(file);
        testsupport::waitForPlayerState(p, TMPVPlayerState::mpsPlay, 10000);
        // Counting starts after mpsPlay, so events from opening the file are left out.
        const int e0 = events;
        const double c0 = testsupport::processCpuSeconds();
        QElapsedTimer t;
        t.start();
        // The main thread sleeps rather than running an event loop. Only callbacks that do not
        // need this thread's event loop reach the counter during these 3 s.
        QThread::msleep(3000);
        const double secs = t.nsecsElapsed() / 1e9;
        // CPU share is the process's CPU seconds over the wall seconds, times 100. For example,
        // 0.3 s of CPU over 3 s gives 10 %.
        std::printf("progress at %s: %.1f events/s, CPU %.1f %% of one core (whole process, vo null)\n", name,
                    (events - e0) / secs, 100.0 * (testsupport::processCpuSeconds() - c0) / secs);
        p.ClosePlayer();
    }
    return 0;
}
