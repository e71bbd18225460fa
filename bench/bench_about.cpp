// The system report on the main thread: milliseconds to gather the machine's facts, to turn
// them into lines, and for the whole rebuild of the about window's report (facts, lines and
// the report widget). The rebuild must stay under 100 ms.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
// Usage: bench_about [--print]   (--print also writes the report to stdout)
#include "core/common.h"
#include "core/lang.h"
#include "support/measure.h"
#include "ui/about.h"
#include "ui/system_report.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

using testsupport::median;
using testsupport::timeMs;

namespace {
constexpr int kRuns = 25;
}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TWorkSpacePaths paths;
    paths.Program_Dir = QApplication::applicationDirPath() + QLatin1Char('/');
    TLanguage language;

    std::vector<double> gather, build, rebuild;
    SystemReportInput in;
    QStringList lines;
    for (int run = 0; run < kRuns; ++run) {
        gather.push_back(timeMs([&] { in = GatherSystemReportInput(paths, ReadMonitorList(), language); }));
        build.push_back(timeMs([&] { lines = BuildSystemReport(in); }));
    }

    TfAbout about(nullptr, paths, language);
    about.show();  // builds the report once
    for (int run = 0; run < kRuns; ++run)
        rebuild.push_back(timeMs([&] { about.btnGetSysInfoClick(); }));
    const auto* re = about.findChild<QPlainTextEdit*>(QStringLiteral("RE"));

    std::printf("system report: %lld lines, %d monitors, %zu processor packages; medians of %d runs\n",
                static_cast<long long>(lines.size()), in.monitorCount, in.cpus.size(), kRuns);
    std::printf("  gather facts        %8.2f ms\n", median(gather));
    std::printf("  build lines         %8.3f ms\n", median(build));
    std::printf("  rebuild in window   %8.2f ms  (limit 100 ms; worst run %.2f ms)\n", median(rebuild),
                *std::max_element(rebuild.begin(), rebuild.end()));
    if (argc > 1 && std::strcmp(argv[1], "--print") == 0)
        std::printf("\n%s\n", re ? re->toPlainText().toUtf8().constData() : "");
    return median(rebuild) < 100.0 ? 0 : 1;
}
