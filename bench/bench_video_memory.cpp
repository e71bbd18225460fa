// Resident memory of a program that starts videos all day: one player, reused as a video
// show reuses its own, starts a short clip again and again. Memory after 1,000 starts must
// stay within 1.5 times memory after 10.
//
// Run: build/bench_video_memory [starts] [--unbounded]
//   --unbounded: without the bound on glibc's malloc arenas that the program sets, to see
//   what the bound is for. Runs with vo "null" and ao "null" unless VANTRELO_MPV_OPTIONS says
//   otherwise.
#include "player/mpv_player.h"
#include "support/clips.h"

#include <clocale>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

double residentMB()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    long size = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}


}  // namespace

int main(int argc, char** argv)
{
    bool unbounded = false;
    int starts = 1000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--unbounded") == 0)
            unbounded = true;
        else
            starts = std::max(20, atoi(argv[i]));
    }
    if (!unbounded)
        mallopt(M_ARENA_MAX, 2);  // as the program does, before any thread
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "vo=null,ao=null");
    QTemporaryDir dir;
    const QString clip = testsupport::makeClip(dir.path(), "clip.mp4", "0x336699", 2, QSize(1920, 1080), 25, true);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }

    TMPVBasePlayer player;
    player.InitPlayer({}, {}, {}, {}, 0.5);
    double after10 = 0;
    int failed = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= starts; ++i) {
        player.OpenFile(clip);
        if (!testsupport::waitForPlayerState(player, TMPVPlayerState::mpsPlay, 10000))
            ++failed;
        QThread::msleep(20);  // a few frames decoded
        if (i == 10)
            after10 = residentMB();
        if (i % 100 == 0)
            std::printf("  %4d starts: %.0f MB\n", i, residentMB());
    }
    const double afterAll = residentMB();
    player.Stop();
    player.ClosePlayer();
    std::printf("resident memory (%s): after 10 starts %.0f MB, after %d starts %.0f MB: %.2fx (aim: at most 1.5x); "
                "%d starts failed, %.0f s\n",
                unbounded ? "malloc arenas unbounded" : "two malloc arenas", after10, starts, afterAll,
                after10 > 0 ? afterAll / after10 : 0.0, failed, clock.elapsed() / 1000.0);
    return 0;
}
