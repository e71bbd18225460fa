// Resident memory of a program that starts videos all day: one video show window, whose
// player is reused for every start, plays a short clip again and again as a single video
// does. Memory after 1,000 starts must stay within 1.5 times memory after 10.
//
// Run: build/bench_video_memory [starts] [--unbounded]
//   --unbounded: without the bound on glibc's malloc arenas that the program sets, to see
//   what the bound is for. Offscreen with vo "null" and ao "null" unless QT_QPA_PLATFORM and
//   VANTRELO_MPV_OPTIONS say otherwise.
#include "core/monitor_project.h"
#include "show/video_show.h"
#include "support/clips.h"
#include "support/testsupport.h"

#include <clocale>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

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


class Project final : public TMonitorProjectLink {
public:
    QString GetFirstImageFile() override { return {}; }
    QString GetFirstVideoFile() override { return {}; }
    QString GetNextImageFile(const QString&) override { return {}; }
    QString GetNextVideoFile(const QString&) override { return {}; }
    void RepaintFileList() override {}
    void SetVideoControlsVisible(bool) override {}
    QObject* ProgressReceiver() override { return nullptr; }
};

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM",
                QByteArray("offscreen:configfile=") + VANTRELO_SOURCE_DIR "/tests/screens.json");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "vo=null,ao=null");
    QTemporaryDir dir;
    const QString clip = testsupport::makeClip(dir.path(), "clip.mp4", "0x336699", 2, QSize(1920, 1080), 25, true);
    if (clip.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }

    Project project;
    TfVideoShow show;
    show.MonitorNum = 0;
    show.ParentMonitorProject = &project;
    show.CreatePlayer();
    show.FFileName = clip;
    show.show();
    double after10 = 0;
    int failed = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= starts; ++i) {
        // A start as the show buttons and the end test make it; played for a moment.
        show.StartPlay();
        if (!testsupport::waitUntil([&] { return show.TimerShowStatus->isActive(); }, 10000)
            || show.FPlayer->GetState() != TMPVPlayerState::mpsPlay)
            ++failed;
        testsupport::waitUntil([] { return false; }, 100);
        if (i == 10)
            after10 = residentMB();
        if (i % 100 == 0)
            std::printf("  %4d starts: %.0f MB\n", i, residentMB());
    }
    const double afterAll = residentMB();
    show.close();
    std::printf("resident memory (%s): after 10 starts %.0f MB, after %d starts %.0f MB: %.2fx (aim: at most 1.5x); "
                "%d starts failed, %.0f s\n",
                unbounded ? "malloc arenas unbounded" : "two malloc arenas", after10, starts, afterAll,
                after10 > 0 ? afterAll / after10 : 0.0, failed, clock.elapsed() / 1000.0);
    return 0;
}
