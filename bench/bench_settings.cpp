// Load and save of a settings.json with 10 projects of 5,000 entries each, every entry a
// real small image file, and the cost of a header read against a full decode.
#include "imaging/image_io.h"
#include "core/settings.h"
#include "core/settings_fakes.h"

#include "support/measure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

using testsupport::median;
using testsupport::timeMs;

namespace {
constexpr int kProjects = 10;
constexpr int kEntries = 5000;
constexpr int kRuns = 5;
}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    // The image files: small PNGs and JPEGs of different sizes.
    std::vector<std::unique_ptr<FakeEditor>> editors;
    std::vector<ISettingsProjectEditor*> raw;
    const auto tMake = timeMs([&] {
        for (int p = 0; p < kProjects; ++p) {
            const QString folder = dir.path() + QStringLiteral("/Проект %1").arg(p);
            QDir().mkpath(folder);
            auto ed = std::make_unique<FakeEditor>(QStringLiteral("DISPLAY%1").arg(p));
            for (int i = 0; i < kEntries; ++i) {
                QImage img(8 + i % 13, 6 + i % 7, QImage::Format_RGB32);
                img.fill(QColor::fromRgb(i * 7919u));
                const bool jpeg = i % 2;
                const QString name = folder + QStringLiteral("/bild %1.%2").arg(i).arg(jpeg ? "jpg" : "png");
                img.save(name, jpeg ? "JPEG" : "PNG");
                ed->add(name, 0, i % 3 != 0, i == 0, 15);
            }
            raw.push_back(ed.get());
            editors.push_back(std::move(ed));
        }
    });
    std::printf("made %d image files in %.0f ms\n", kProjects * kEntries, tMake);

    const QString fn = dir.path() + QStringLiteral("/settings.json");
    FakeMainWindow mw;
    std::vector<double> save;
    std::vector<double> snapshot;  // what the autosave holds the main thread for
    for (int run = 0; run < kRuns; ++run) {
        TSettings s;
        save.push_back(timeMs([&] { s.SaveSettings(fn, mw, raw); }));
        snapshot.push_back(timeMs([&] { (void)s.TakeSnapshot(mw, raw); }));
    }
    // The same entries for pictures that are not there (a share not mounted yet): the
    // projects' load keeps them without reading a header, so it costs little besides the parse.
    std::vector<std::unique_ptr<FakeEditor>> goneEditors;
    std::vector<ISettingsProjectEditor*> goneRaw;
    for (const auto& ed : editors) {
        auto gone = std::make_unique<FakeEditor>(ed->key);
        for (int i = 0; i < ed->FileCount(); ++i)
            gone->add(QStringLiteral("/gone") + ed->FileAt(i).FileName, 0, ed->FileChecked(i), i == 0, 15);
        goneRaw.push_back(gone.get());
        goneEditors.push_back(std::move(gone));
    }
    const QString goneFn = dir.path() + QStringLiteral("/settings-gone.json");
    TSettings().SaveSettings(goneFn, mw, goneRaw);

    // One start: the main window's load at the window's creation, the projects' load at its
    // first showing. "Twice" adds a blank line to the file between the two, so the projects'
    // load finds it changed and parses it again, as every start did before the document was
    // kept.
    struct Start {
        double part0 = 0, part1 = 0;
        int entries = 0;
    };
    const auto start = [&](const QString& file, bool parseTwice) {
        TSettings l;
        std::vector<std::unique_ptr<FakeEditor>> loaded;
        std::vector<ISettingsProjectEditor*> loadedRaw;
        for (int p = 0; p < kProjects; ++p) {
            loaded.push_back(std::make_unique<FakeEditor>(QStringLiteral("DISPLAY%1").arg(p)));
            loadedRaw.push_back(loaded.back().get());
        }
        Start r;
        r.part0 = timeMs([&] { l.LoadSettings(file, TSettingsPart::MainWindow, &mw); });
        if (parseTwice) {
            QFile f(file);
            f.open(QIODevice::Append);
            f.write("\r\n");
        }
        r.part1 = timeMs([&] { l.LoadSettings(file, TSettingsPart::Projects, &mw, loadedRaw); });
        for (const auto& ed : loaded)
            r.entries += ed->FileCount();
        return r;
    };
    const auto compare = [&](const QString& file, const char* title, int expectedEntries) {
        std::vector<double> twice0, twice1, twiceAll, once0, once1, onceAll;
        for (int run = 0; run < kRuns; ++run) {
            // Taken in turns, so neither gains from the other's warm caches.
            for (const bool twice : run % 2 ? std::vector{false, true} : std::vector{true, false}) {
                const Start r = start(file, twice);
                if (r.entries != expectedEntries) {
                    std::printf("load gave %d entries instead of %d\n", r.entries, expectedEntries);
                    return false;
                }
                (twice ? twice0 : once0).push_back(r.part0);
                (twice ? twice1 : once1).push_back(r.part1);
                (twice ? twiceAll : onceAll).push_back(r.part0 + r.part1);
            }
        }
        std::printf("start, main window + projects load, %s (%lld bytes), medians of %d runs:\n", title,
                    static_cast<long long>(QFileInfo(file).size()), kRuns);
        std::printf("  parsed twice    %8.1f ms  (main window %.1f ms, projects %.1f ms)\n", median(twiceAll),
                    median(twice0), median(twice1));
        std::printf("  parsed once     %8.1f ms  (main window %.1f ms, projects %.1f ms)\n", median(onceAll),
                    median(once0), median(once1));
        return true;
    };

    const double perK = 1000.0 / (kProjects * kEntries);
    std::printf("settings.json: %lld bytes, %d entries, medians of %d runs\n",
                static_cast<long long>(QFileInfo(fn).size()), kProjects * kEntries, kRuns);
    std::printf("  save            %8.1f ms  (%.2f ms per 1,000 entries)\n", median(save), median(save) * perK);
    std::printf("  autosave on the main thread (what to write) %.1f ms = %.2fx of the whole save\n", median(snapshot),
                median(snapshot) / median(save));
    if (!compare(goneFn, "pictures not there (no header reads)", kProjects * kEntries)
        || !compare(fn, "every picture there (with header reads)", kProjects * kEntries))
        return 1;

    // Header read against a full decode of a large picture: the header read must not grow
    // with the picture's pixels.
    for (const char* format : {"PNG", "JPEG"}) {
        QImage big(8000, 6000, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        const QString bigName = dir.path() + QStringLiteral("/big.") + QString::fromLatin1(format).toLower();
        big.save(bigName, format);
        std::vector<double> header, decode;
        QSize size;
        for (int run = 0; run < kRuns; ++run) {
            header.push_back(timeMs([&] { size = ReadImageSize(bigName); }));
            decode.push_back(timeMs([&] { QImageReader r(bigName); r.setAllocationLimit(0); (void)r.read(); }));
        }
        std::printf("%s 8000x6000: header %.3f ms (%dx%d), full decode %.1f ms, ratio 1:%.0f\n", format,
                    median(header), size.width(), size.height(), median(decode),
                    median(decode) / std::max(median(header), 1e-3));
    }
    return 0;
}
