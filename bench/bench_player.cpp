// Player figures: open-to-play time (1080p H.264, cold and warm), ClosePlayer time, and
// progress events and CPU per second of playback at 25 and 60 frames per second.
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
    std::setlocale(LC_NUMERIC, "C");
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "vo=null,ao=null");
    QTemporaryDir dir;
    const QString hd = testsupport::makeClip(dir.path(), "hd.mp4", "0x336699", 3, QSize(1920, 1080), 25);
    const QString f25 = testsupport::makeClip(dir.path(), "f25.mp4", "red", 4, QSize(64, 48), 25);
    const QString f60 = testsupport::makeClip(dir.path(), "f60.mp4", "red", 4, QSize(64, 48), 60);
    if (hd.isEmpty() || f25.isEmpty() || f60.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }
    const int runs = 11;

    std::vector<double> cold, warm, closeMs;
    for (int i = 0; i < runs; ++i) {
        TMPVBasePlayer p;
        p.InitPlayer({}, {}, {}, {}, 0.5);
        QElapsedTimer t;
        t.start();
        p.OpenFile(hd);
        if (testsupport::waitForPlayerState(p, TMPVPlayerState::mpsPlay, 10000))
            cold.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        p.OpenFile(hd);
        if (testsupport::waitForPlayerState(p, TMPVPlayerState::mpsPlay, 10000))
            warm.push_back(t.nsecsElapsed() / 1e6);
        QThread::msleep(200);
        t.restart();
        p.ClosePlayer();
        closeMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("OpenFile -> mpsPlay, 1080p H.264: cold median %.1f ms, warm median %.1f ms (%d runs)\n",
                testsupport::median(cold), testsupport::median(warm), runs);
    std::printf("ClosePlayer while playing: median %.2f ms, max %.2f ms\n", testsupport::median(closeMs),
                *std::max_element(closeMs.begin(), closeMs.end()));

    for (const auto& [name, file] : {std::pair{"25 fps", f25}, std::pair{"60 fps", f60}}) {
        TMPVBasePlayer p;
        std::atomic<int> events{0};
        p.SetOnProgress([&](TMPVBasePlayer*, double, double) { ++events; });
        p.InitPlayer({}, {}, {}, {}, 0.5);
        p.OpenFile(file);
        testsupport::waitForPlayerState(p, TMPVPlayerState::mpsPlay, 10000);
        const int e0 = events;
        const double c0 = testsupport::processCpuSeconds();
        QElapsedTimer t;
        t.start();
        QThread::msleep(3000);
        const double secs = t.nsecsElapsed() / 1e9;
        std::printf("progress at %s: %.1f events/s, CPU %.1f %% of one core (whole process, vo null)\n", name,
                    (events - e0) / secs, 100.0 * (testsupport::processCpuSeconds() - c0) / secs);
        p.ClosePlayer();
    }
    return 0;
}
