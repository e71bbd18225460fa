// Load and save of a settings.json with 10 projects of 5,000 entries each, every entry a
// real small image file, and the cost of a header read against a full decode.
#include "core/image_io.h"
#include "core/settings.h"
#include "core/settings_fakes.h"

#include "support/measure.h"

#include <QDir>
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
    std::vector<double> save, load0, load1;
    for (int run = 0; run < kRuns; ++run) {
        TSettings s;
        save.push_back(timeMs([&] { s.SaveSettings(fn, mw, raw); }));
        TSettings l;
        std::vector<std::unique_ptr<FakeEditor>> loaded;
        std::vector<ISettingsProjectEditor*> loadedRaw;
        for (int p = 0; p < kProjects; ++p) {
            loaded.push_back(std::make_unique<FakeEditor>(QStringLiteral("DISPLAY%1").arg(p)));
            loadedRaw.push_back(loaded.back().get());
        }
        load0.push_back(timeMs([&] { l.LoadSettings(fn, 0, &mw); }));
        load1.push_back(timeMs([&] { l.LoadSettings(fn, 1, &mw, loadedRaw); }));
        if (loaded[0]->FileCount() != kEntries || loaded[0]->FileAt(1).Width != 9) {
            std::printf("load gave wrong entries\n");
            return 1;
        }
    }
    const double perK = 1000.0 / (kProjects * kEntries);
    std::printf("settings.json: %lld bytes, %d entries, medians of %d runs\n",
                static_cast<long long>(QFileInfo(fn).size()), kProjects * kEntries, kRuns);
    std::printf("  save            %8.1f ms  (%.2f ms per 1,000 entries)\n", median(save), median(save) * perK);
    std::printf("  load part 0     %8.1f ms  (%.2f ms per 1,000 entries)\n", median(load0), median(load0) * perK);
    std::printf("  load part 1     %8.1f ms  (%.2f ms per 1,000 entries, with header reads)\n",
                median(load1), median(load1) * perK);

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
