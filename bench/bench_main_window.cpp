// The main window with three monitors, four players and three projects of 5,000 picture
// entries each (header reads only): cold start to the window painted with every set built,
// a tab switch, and the close with its save. Run on the virtual display (scripts/
// virtual-display)  or offscreen with three screens.
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "core/settings.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "widgets/data_module.h"

#include "support/measure.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

using testsupport::median;

namespace {
// Entries per project come from BENCH_ENTRIES when it holds a positive integer; an unset, zero,
// negative or unreadable value gives 0 from qEnvironmentVariableIntValue, so the count falls back
// to 5000.
const int kEntries = qEnvironmentVariableIntValue("BENCH_ENTRIES") > 0 ? qEnvironmentVariableIntValue("BENCH_ENTRIES") : 5000;
// Each run builds, shows, saves and destroys a whole main window, so each figure gets five samples
// and the medians are taken over them.
constexpr int kRuns = 5;
}  // namespace

int main(int argc, char* argv[])
{
    // Players get no video or audio output unless the caller has set options of their own, so the
    // bench needs no real output devices.
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "vo=null,ao=null");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The one data module outlives every window and is handed to each window built in the runs
    // below.
    TDM dm;

    // One folder of small pictures shared by the three projects.
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (int i = 0; i < kEntries; ++i) {
        // Picture sizes cycle so that entries differ. Entry 20, for example, is 8+20%13 by 6+20%7,
        // which is 15x12. Widths run from 8 to 20 and heights from 6 to 12.
        QImage img(8 + i % 13, 6 + i % 7, QImage::Format_RGB32);
        img.fill(QColor::fromRgb(i * 7919u));
        const QString name = dir.path() + QStringLiteral("/pic %1.png").arg(i);
        img.save(name, "PNG");
        // Only the first entry is selected for show. Every entry is checked, with pause 15 and
        // file type 0.
        files.push_back({{"FileType", 0}, {"FileSelectedForShow", i == 0}, {"FileName", name.toStdString()},
                         {"PauseTime", 15}, {"Checked", true}});
    }
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    // Each screen gets one project, keyed by its name, and every project shares the same file
    // list. Three screens therefore give three projects of kEntries each.
    for (QScreen* s : QGuiApplication::screens())
        doc["Project_" + s->name().toStdString()] = {{"MonitorDescription", "bench"}, {"Files", files}};
    TWorkSpacePaths paths;
    paths.Program_WorkSpaceSettingsFN = dir.path() + QStringLiteral("/settings.json");
    // The settings text is built once and written afresh before each run. Every run then starts
    // from the same file, although the timed save at close writes over it.
    const QByteArray seeded = TSettings::SettingsText(doc);

    std::vector<double> start, painted, tabSwitch, save;
    TLanguage language;
    for (int run = 0; run < kRuns; ++run) {
        QFile f(paths.Program_WorkSpaceSettingsFN);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(seeded);
        f.close();
        QElapsedTimer t;
        t.start();
        auto w = std::make_unique<TfMain>(paths, &dm, language);
        w->show();
        // The start figure ends when the window reports FReady. The painted figure adds one
        // synchronous repaint after that, so within a run it is never below the start figure.
        testsupport::waitUntil([&] { return w->FReady; }, 60000);
        start.push_back(double(t.nsecsElapsed()) / 1e6);
        w->repaint();
        painted.push_back(double(t.nsecsElapsed()) / 1e6);
        // With a single set there is nothing to switch to, so no tab times are taken in that case.
        if (w->SetCount() > 1) {
            for (int k = 0; k < 4; ++k) {
                // This goes to tab 1 unless tab 1 is current, then to 2 % SetCount. With three
                // sets, starting on 0, the switches go 1, 2, 1, 2. With two sets they go 1, 0, 1,
                // 0.
                const int to = w->TabsProject->currentIndex() == 1 ? 2 % w->SetCount() : 1;
                tabSwitch.push_back(testsupport::timeMs([&] {
                    w->TabsProject->setCurrentIndex(to);
                    w->repaint();
                }));
            }
        }
        save.push_back(testsupport::timeMs([&] { w->SaveSettingsOrAskToClose(); }));
        // The window is destroyed inside the run, so the next run's cold start builds everything
        // anew from the rewritten file.
        w.reset();
    }
    std::printf("screens %lld, entries per project %d, runs %d\n",
                qlonglong(QGuiApplication::screens().size()), kEntries, kRuns);
    std::printf("start to every set built  median %.0f ms\n", median(start));
    std::printf("start to window painted   median %.0f ms (aim < 1000)\n", median(painted));
    std::printf("tab switch with repaint   median %.1f ms (aim < 30)\n", median(tabSwitch));
    std::printf("save at close             median %.0f ms (aim < 300)\n", median(save));
    return 0;
}
