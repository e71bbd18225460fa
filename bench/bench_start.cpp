// Start of the program to its main window on the screen, empty and with 10 projects of 5,000
// entries, against a player that opens an idle window (mpv --idle --force-window) in the same
// run. Each start is a new process with its own home folder; the time runs from the start of
// the process to the first top-level window it maps. Rounds take the three in turns, so load
// on the machine falls on each alike.
//
// Run on the virtual display: build/bench_start [rounds [program]]   (program: another build of
// vantrelo to start instead of this build's)
#include "support/first_window.h"
#include "support/measure.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

constexpr int kProjects = 10;
constexpr int kEntries = 5000;

// A home folder whose work space holds `projects` projects of `entries` picture entries.
bool makeHome(const QString& home, int projects, int entries)
{
    const QString settings = home + QStringLiteral("/Documents/Vantrelo/WorkSpace/Settings");
    if (!QDir().mkpath(settings))
        return false;
    if (projects == 0)
        return true;
    QStringList keys;
    for (QScreen* s : QGuiApplication::screens())
        keys << s->name();
    for (int p = int(keys.size()); p < projects; ++p)
        keys << QStringLiteral("OTHER-%1").arg(p);
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["MainWindow"] = {{"Maximized", false}, {"Left", 100}, {"Top", 100}, {"Height", 784}, {"Width", 1219}};
    for (int p = 0; p < projects; ++p) {
        nlohmann::ordered_json files = nlohmann::ordered_json::array();
        for (int i = 0; i < entries; ++i)
            files.push_back({{"FileType", i % 5 == 0 ? 1 : 0}, {"FileSelectedForShow", i == 0},
                             {"FileName", QStringLiteral("/media/show/Проект %1/bild %2.jpg").arg(p).arg(i).toStdString()},
                             {"PauseTime", 15}, {"Checked", i % 3 != 0}});
        doc["Project_" + keys.at(p).toStdString()] = {{"MonitorDescription", "bench"}, {"VolumeLevel", 50},
                                                      {"PauseSec", 10}, {"Files", std::move(files)}};
    }
    QFile f(settings + QStringLiteral("/settings.json"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const std::string text = doc.dump(2);
    return f.write(text.data(), qint64(text.size())) == qint64(text.size());
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!testsupport::haveDisplay("bench_start"))
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        std::printf("bench_start: mpv is missing (apt-get install mpv)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString emptyHome = dir.filePath(QStringLiteral("empty"));
    const QString largeHome = dir.filePath(QStringLiteral("large"));
    if (!makeHome(emptyHome, 0, 0) || !makeHome(largeHome, kProjects, kEntries))
        return 1;

    const auto env = [&](const QString& home, int round) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        const QString runtime = dir.filePath(QStringLiteral("run-%1-%2").arg(QFileInfo(home).fileName()).arg(round));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        e.insert(QStringLiteral("HOME"), home);
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (!e.contains(QStringLiteral("VANTRELO_MPV_OPTIONS")))
            e.insert(QStringLiteral("VANTRELO_MPV_OPTIONS"), QStringLiteral("vo=x11,ao=null"));
        return e;
    };
    const QStringList mpvArgs{QStringLiteral("--no-config"), QStringLiteral("--idle"), QStringLiteral("--force-window"),
                              QStringLiteral("--vo=x11"), QStringLiteral("--ao=null")};
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : testsupport::binaryDir() + QStringLiteral("/vantrelo");

    const auto startOf = [](const QString& prog, const QStringList& args, const QProcessEnvironment& e) {
        testsupport::FirstWindowRun run;
        run.program = prog;
        run.args = args;
        run.env = e;
        return testsupport::MsToFirstWindow(run);
    };
    std::vector<double> peer, empty, large;
    int failed = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < 3; ++k) {
            switch ((k + r) % 3) {
            case 0: {
                const double ms = startOf(mpv, mpvArgs, env(emptyHome, r));
                ms < 0 ? void(++failed) : peer.push_back(ms);
                break;
            }
            case 1: {
                const double ms = startOf(program, {}, env(emptyHome, r));
                ms < 0 ? void(++failed) : empty.push_back(ms);
                break;
            }
            default: {
                const double ms = startOf(program, {}, env(largeHome, r));
                ms < 0 ? void(++failed) : large.push_back(ms);
            }
            }
        }
    }
    using testsupport::median;
    const double base = median(peer);
    std::printf("start to the first window mapped, medians of %d interleaved rounds%s\n", rounds,
                failed ? " (some starts failed!)" : "");
    std::printf("  %-44s %7.0f ms\n", "mpv --no-config --idle --force-window --vo=x11", base);
    std::printf("  %-44s %7.0f ms  %5.2fx\n", "Vantrelo, no settings file", median(empty), median(empty) / base);
    std::printf("  %-44s %7.0f ms  %5.2fx\n", "Vantrelo, 10 projects of 5,000 entries", median(large),
                median(large) / base);
    return failed ? 1 : 0;
}
