// The file list's icon lookups: a project of 5,000 files (pictures, videos, some missing,
// some folders) asked for their icons screen by screen, as one repaint of the list's first
// column does (40 rows), and the same with the icons painted. The first pass over every row
// and the later passes are given apart.
// Runs offscreen or on any display.
//
// Run: build/bench_file_icons [passes]
#include "support/measure.h"
#include "widgets/sys_image_list.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using testsupport::median;

namespace {

constexpr int kEntries = 5000;
constexpr int kRowsInView = 40;

QStringList makeEntries(const QString& dir)
{
    const char* const kSuffixes[] = {"jpg", "png", "mp4", "JPG", "webp", "mkv", "tif"};
    QStringList paths;
    for (int i = 0; i < kEntries; ++i) {
        const QString path = QStringLiteral("%1/entry %2.%3").arg(dir).arg(i).arg(QLatin1String(kSuffixes[i % 7]));
        if (i % 50 == 7)
            QDir().mkpath(path);  // a folder named like a file
        else if (i % 10 != 3)     // every tenth one is missing
            QFile(path).open(QIODevice::WriteOnly);
        paths << path;
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QStringList paths = makeEntries(dir.path());
    TSysImageList list;
    QImage canvas(16, 16, QImage::Format_ARGB32_Premultiplied);

    std::vector<double> firstScreens, laterScreens, paintedScreens;
    for (int pass = 0; pass < passes; ++pass) {
        for (int top = 0; top + kRowsInView <= kEntries; top += kRowsInView) {
            const double us = testsupport::timeMs([&] {
                for (int r = top; r < top + kRowsInView; ++r)
                    list.ImageIndexOf(paths[r]);
            }) * 1000.0;
            (pass == 0 ? firstScreens : laterScreens).push_back(us);
            if (pass > 0) {
                paintedScreens.push_back(testsupport::timeMs([&] {
                    QPainter p(&canvas);
                    for (int r = top; r < top + kRowsInView; ++r)
                        list.Icon(list.ImageIndexOf(paths[r])).paint(&p, QRect(0, 0, 16, 16));
                }) * 1000.0);
            }
        }
    }
    std::printf("icons of %d rows, first look                    median %.0f us\n", kRowsInView,
                median(firstScreens));
    std::printf("icons of %d rows, asked again (one repaint)     median %.0f us\n", kRowsInView,
                median(laterScreens));
    std::printf("icons of %d rows, asked again and painted       median %.0f us\n", kRowsInView,
                median(paintedScreens));
    return 0;
}
