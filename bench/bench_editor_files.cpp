// The project editor's list with 5,000 entries: time from showing it until every row in view
// has its thumbnail (12 MP JPEGs), and again after a jump into the middle of the list while
// the first rows' jobs are still queued; the main thread's cost of adding 1,000 files and of
// dropping 1,000 files into the list; the paint of one scroll step while thumbnails come in.
// Run on the virtual display (scripts/virtual-display) or offscreen with three screens.
//
// Run: build/bench_editor_files [runs]
#include "core/common.h"
#include "core/lang.h"
#include "project/project_model.h"
#include "project/thumbnail_loader.h"
#include "support/image_fixtures.h"
#include "support/measure.h"
#include "support/testsupport.h"
#include "ui/file_list.h"
#include "ui/monitor_project.h"
#include "widgets/data_module.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

using testsupport::median;

namespace {

constexpr int kEntries = 5000;
constexpr int kAdded = 1000;

// CPU time of the calling thread, milliseconds: what a step costs the main thread itself,
// whatever else the machine runs.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// `count` files of the same content under numbered names with the same extension.
QStringList copies(const QString& first, const QString& dir, const QString& stem, int count)
{
    QStringList files;
    const QString suffix = QFileInfo(first).suffix();
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1/%2 %3.%4").arg(dir, stem).arg(i).arg(suffix);
        QFile::copy(first, name);
        files << name;
    }
    return files;
}

// Rows whose thumbnail cell is in view.
std::pair<int, int> rowsInView(const TfMonitorProject& p)
{
    const TFileListView* list = p.vst_files;
    const int first = list->indexAt(QPoint(5, 1)).row();
    int last = list->indexAt(QPoint(5, list->viewport()->height() - 2)).row();
    if (last < 0)
        last = p.FileCount() - 1;
    return {first, last};
}

// Milliseconds until every row in view has its thumbnail (or has failed).
double untilThumbnailsInView(TfMonitorProject& p, const QElapsedTimer& since)
{
    testsupport::waitUntil([&] {
        const auto [first, last] = rowsInView(p);
        if (first < 0)
            return false;
        for (int row = first; row <= last; ++row)
            if (!p.FileAt(row).Thumbnail)
                return false;
        return true;
    }, 60000);
    return double(since.nsecsElapsed()) / 1e6;
}

std::unique_ptr<TfMonitorProject> editorWith(const TLanguage& language, const QStringList& pictures, TDM* dm)
{
    auto p = std::make_unique<TfMonitorProject>(language, nullptr, dm);
    p->resize(1100, 800);
    QStringList files;
    for (int i = 0; i < kEntries; ++i)
        files << pictures[i % pictures.size()];
    p->AddFiles(files, TProjectModel::kImage);
    return p;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    TDM dm;

    // 24 different 12 MP JPEGs under the list's 5,000 entries; 1,000 files of 800 x 600 to add.
    QStringList big;
    for (int i = 0; i < 24; ++i) {
        const QString name = dir.filePath(QStringLiteral("photo %1.jpg").arg(i));
        QImage img = testsupport::gradientPicture({4000, 3000});
        img.invertPixels(i % 2 ? QImage::InvertRgb : QImage::InvertRgba);
        img.save(name, "JPEG", 90);
        big << name;
    }
    const QString small = dir.filePath(QStringLiteral("small.jpg"));
    testsupport::gradientPicture({800, 600}).save(small, "JPEG", 90);
    QDir().mkpath(dir.filePath(QStringLiteral("add")));
    const QStringList added = copies(small, dir.filePath(QStringLiteral("add")), QStringLiteral("pic"), kAdded);

    std::vector<double> firstView, middleView, addMs, addFrontMs, dropMs, paintMs, paintCpuMs;
    double worstPaint = 0, worstPaintCpu = 0;
    TLanguage language;
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<TfMonitorProject> p = editorWith(language, big, &dm);
        QElapsedTimer t;
        t.start();
        p->show();
        firstView.push_back(untilThumbnailsInView(*p, t));

        // Jump to the middle right after the rows below the first view were asked for.
        p->vst_files->verticalScrollBar()->setValue(p->vst_files->verticalScrollBar()->value() + 600);
        p->vst_files->viewport()->repaint();
        t.restart();
        p->vst_files->scrollTo(p->Model()->index(kEntries / 2, 0), QAbstractItemView::PositionAtTop);
        middleView.push_back(untilThumbnailsInView(*p, t));

        // Scroll steps of a few rows each while thumbnails come in: the paint of one step.
        QScrollBar* bar = p->vst_files->verticalScrollBar();
        for (int step = 0; step < 60; ++step) {
            const double cpu0 = threadCpuMs();
            const double ms = testsupport::timeMs([&] {
                bar->setValue(bar->value() + bar->singleStep() * 3);
                p->vst_files->viewport()->repaint();
            });
            const double cpu = threadCpuMs() - cpu0;
            paintMs.push_back(ms);
            paintCpuMs.push_back(cpu);
            worstPaint = std::max(worstPaint, ms);
            worstPaintCpu = std::max(worstPaintCpu, cpu);
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::fprintf(stderr, "step %d: %.1f ms\n", step, ms);
            QCoreApplication::processEvents();
        }

        // Adding 1,000 files at the end of the 5,000, and at the front (all rows renumber).
        addMs.push_back(testsupport::timeMs([&] { p->AddFiles(added, TProjectModel::kImage); }));
        addFrontMs.push_back(testsupport::timeMs([&] { p->AddFiles(added, TProjectModel::kImage, 0); }));

        // Dropping 1,000 files below the first row in view.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : added)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        const QRect r = p->vst_files->visualRect(p->Model()->index(rowsInView(*p).first, TProjectModel::ColFile));
        const QPoint pos(r.center().x(), r.bottom() - 2);
        dropMs.push_back(testsupport::timeMs([&] {
            QWidget* vp = p->vst_files->viewport();
            QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &enter);
            QDragMoveEvent move(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
            QDropEvent drop(QPointF(pos), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &drop);
        }));
        if (p->FileCount() != kEntries + 3 * kAdded)
            std::fprintf(stderr, "unexpected entry count %d\n", p->FileCount());
        p.reset();
    }
    std::printf("platform %s, %d entries, %d runs, %d thumbnail workers, thumbnail box %dx%d\n",
                qPrintable(QGuiApplication::platformName()), kEntries, runs, TThumbnailLoader::DefaultWorkerCount(),
                ThumbnailBox(ProgramDpi()).width(), ThumbnailBox(ProgramDpi()).height());
    std::printf("show to every row in view with its thumbnail      median %.0f ms (aim < 1000)\n", median(firstView));
    std::printf("jump to the middle to every row in view with one  median %.0f ms (aim < 1000)\n", median(middleView));
    std::printf("add 1,000 files at the end (main thread)          median %.0f ms (aim < 1000)\n", median(addMs));
    std::printf("add 1,000 files at the front (main thread)        median %.0f ms (aim < 1000)\n", median(addFrontMs));
    std::printf("drop 1,000 files below a row (main thread)        median %.0f ms (aim < 1000)\n", median(dropMs));
    std::printf("scroll step with repaint                          median %.1f ms, worst %.1f ms (aim < 16)\n",
                median(paintMs), worstPaint);
    std::printf("  of which the main thread's own CPU              median %.1f ms, worst %.1f ms\n",
                median(paintCpuMs), worstPaintCpu);
    return 0;
}
