// The image show window and its loop (fake project editor), and the black screen,
// on the offscreen platform with three monitors.
#include "imaging/image_io.h"
#include "core/monitor_project.h"
#include "core/screens.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using testsupport::waitUntil;

namespace {

// Stands in for the project editor: a list of image files, chosen as the editor does
// (first existing entry after the current one, or the first existing entry).
class FakeProject final : public TMonitorProjectLink {
public:
    QStringList files;
    TfImageShow* window = nullptr;
    int asked = 0;  // GetNextImageFile calls
    bool failNext = false;
    struct Shown {
        QString file;
        QRgb centre;
        qint64 atMs;
    };
    QList<Shown> shown;  // one entry per list repaint
    QElapsedTimer clock;

    FakeProject() { clock.start(); }

    // Wires the window to this project, as the main window and the editor do, and loads
    // the first picture when one is given.
    void attach(TfImageShow& w, int monitor, uint64_t pauseSec, const QString& first = {})
    {
        window = &w;
        w.ParentMonitorProject = this;
        w.MonitorNum = monitor;
        w.FPauseSec = pauseSec;
        w.FFileName = first;
        if (!first.isEmpty())
            w.LoadCurrentImage();
    }

    QString GetFirstImageFile() override
    {
        for (const QString& f : files)
            if (QFileInfo::exists(f))
                return f;
        return {};
    }
    QString GetNextImageFile(const QString& fileName) override
    {
        ++asked;
        if (failNext)
            throw std::runtime_error("editor failed");
        const int at = int(files.indexOf(fileName));
        for (int i = at + 1; at >= 0 && i < files.size(); ++i)
            if (QFileInfo::exists(files[i]))
                return files[i];
        return {};
    }
    QString GetFirstVideoFile() override { return {}; }
    QString GetNextVideoFile(const QString&) override { return {}; }
    void SetVideoControlsVisible(bool) override {}
    QObject* ProgressReceiver() override { return nullptr; }
    void RepaintFileList() override
    {
        const QImage& img = window->ShownImage();
        shown.append({window->FFileName, img.isNull() ? 0 : img.pixel(img.width() / 2, img.height() / 2),
                      clock.elapsed()});
    }
};

QString writeSolid(const QString& path, QRgb colour, QSize size = {64, 48})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    if (!img.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The longest gap between the ticks of a 5 ms timer on the main thread while it runs.
class GapWatch {
public:
    GapWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_tick.restart()); });
        m_tick.start();
        m_timer.start();
    }
    qint64 Stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_tick;
    qint64 m_longest = 0;
};

// LoadCurrentImage only asks for the picture: it appears once it has been read.
bool loaded(const TfImageShow& w)
{
    return waitUntil([&] { return !w.IsLoadingImage(); }, 10000);
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);

}  // namespace

class TestImageShow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void showCoversItsMonitor();
    void missingMonitorKeepsWindowHidden();
    void loadTurnsFitsAndKeepsPictureOfMissingFile();
    void loopFollowsEditorOrderAndWraps();
    void pauseZeroStartsNoLoop();
    void requestStartsAndRestartsTheShow();
    void restartDuringWaitLeavesOneLoop();
    void closeEndsLoopQuicklyAndWindowCanBeFreed();
    void applicationQuitIsNotBlocked();
    void corruptFileIsPassedOver();
    void failingEditorDoesNotEndLoop();
    void loopDecodesOffTheMainThread();
    void firstPictureIsReadOffTheMainThread();
    void laterRequestReplacesOneStillBeingRead();
    void pauseCountsFromWhenTheFirstPictureIsUp();
    void blackScreenCoversItsMonitorAtEveryShowing();

private:
    QTemporaryDir m_dir;
    QString m_red, m_green, m_blue;
};

void TestImageShow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(ScreenCount(), 3);
    m_red = writeSolid(m_dir.filePath("a-red.png"), kRed);
    m_green = writeSolid(m_dir.filePath("b-green.png"), kGreen);
    m_blue = writeSolid(m_dir.filePath("c-blue.png"), kBlue);
}

void TestImageShow::showCoversItsMonitor()
{
    TfImageShow w;
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!w.parentWidget());
    for (const int monitor : {1, 2, 0}) {
        w.MonitorNum = monitor;
        w.FFileName = m_red;
        w.LoadCurrentImage();
        w.show();
        QVERIFY(loaded(w));
        QVERIFY(w.isVisible());
        QCOMPARE(w.geometry(), ScreenAt(monitor)->rect);
        QVERIFY(w.windowState() & Qt::WindowFullScreen);
        QCOMPARE(w.ShownImage().size(), ScreenAt(monitor)->rect.size());
        auto* view = w.findChild<QWidget*>(QStringLiteral("ImageEnView"));
        QVERIFY(view);
        QCOMPARE(view->geometry(), QRect(QPoint(0, 0), ScreenAt(monitor)->rect.size()));
        w.close();
        QVERIFY(!w.isVisible());
    }
}

void TestImageShow::missingMonitorKeepsWindowHidden()
{
    TfImageShow w;
    FakeProject project;
    project.attach(w, 7, 1, m_red);  // loading needs no monitor either
    w.show();
    QVERIFY(!w.isVisible());
    QVERIFY(!w.IsLoopRunning());
    w.MonitorNum = -1;
    w.show();
    QVERIFY(!w.isVisible());
}

void TestImageShow::loadTurnsFitsAndKeepsPictureOfMissingFile()
{
    // 20x10 picture, red left and blue right, turned by -90 on monitor 1:
    // red on top, blue at the bottom, covering the whole monitor.
    QImage two(20, 10, QImage::Format_RGB32);
    two.fill(kBlue);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            two.setPixel(x, y, kRed);
    const QString path = m_dir.filePath("two.png");
    QVERIFY(two.save(path));
    TfImageShow w;
    w.MonitorNum = 1;
    w.FFileName = path;
    w.FRotateAngle = -90;
    w.LoadCurrentImage();
    QVERIFY(loaded(w));
    const QImage shown = w.ShownImage();
    const QSize m = ScreenAt(1)->rect.size();
    QCOMPARE(shown.size(), m);
    QCOMPARE(shown.pixel(m.width() / 2, 5), kRed);
    QCOMPARE(shown.pixel(m.width() / 2, m.height() - 6), kBlue);
    QCOMPARE(shown.pixel(2, 100), kRed);
    QCOMPARE(shown.pixel(m.width() - 3, m.height() - 100), kBlue);

    // A file that does not exist changes nothing.
    const qint64 key = shown.cacheKey();
    w.FFileName = m_dir.filePath("gone.png");
    w.LoadCurrentImage();
    QVERIFY(loaded(w));
    QCOMPARE(w.ShownImage().cacheKey(), key);
}

void TestImageShow::loopFollowsEditorOrderAndWraps()
{
    TfImageShow w;
    FakeProject project;
    project.files = {m_red, m_dir.filePath("missing.png"), m_green, m_blue};
    project.attach(w, 2, 1, m_red);
    project.clock.restart();
    w.show();
    QVERIFY(w.IsLoopRunning());
    QVERIFY(waitUntil([&] { return project.shown.size() >= 4; }, 6000));
    const QStringList expected{m_green, m_blue, m_red, m_green};
    const QList<QRgb> colours{kGreen, kBlue, kRed, kGreen};
    qint64 previous = 0;
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(project.shown[i].file, expected[i]);
        QCOMPARE(project.shown[i].centre, colours[i]);
        // A pause of one whole second (rounded) is reached after half a second.
        const qint64 gap = project.shown[i].atMs - previous;
        QVERIFY2(gap >= 450 && gap <= 1500, qPrintable(QString::number(gap)));
        previous = project.shown[i].atMs;
    }
    w.close();
}

void TestImageShow::pauseZeroStartsNoLoop()
{
    TfImageShow w;
    FakeProject project;
    project.files = {m_red, m_green};
    project.attach(w, 1, 1, m_red);
    w.show();
    QVERIFY(w.IsLoopRunning());
    // The editor shows a single picture on the visible window: the loop ends.
    w.TimerLoop->stop();
    w.FPauseSec = 0;
    w.StartProcessLoop();
    QVERIFY(!w.IsLoopRunning());
    QTest::qWait(1300);
    QCOMPARE(project.asked, 0);
    QCOMPARE(w.ShownImage().pixel(10, 10), kRed);
    w.close();
    // Shown afresh with pause 0: still no loop.
    w.show();
    QVERIFY(!w.IsLoopRunning());
    w.close();
}

void TestImageShow::requestStartsAndRestartsTheShow()
{
    TfImageShow w;
    FakeProject project;
    project.files = {m_red, m_green};
    project.attach(w, 1, 0);
    w.Start({m_red, 90, 1});
    QVERIFY(w.isVisible());
    QCOMPARE(w.FFileName, m_red);
    QCOMPARE(w.FRotateAngle, -90);
    QCOMPARE(w.FPauseSec, uint64_t(1));
    QVERIFY(w.IsLoopRunning());
    QVERIFY(waitUntil([&] { return w.ShownImage().pixel(10, 10) == kGreen; }, 5000));
    // A picture alone on the visible window: the loop ends and the picture is shown.
    w.Start({m_blue, 0, 0});
    QVERIFY(!w.IsLoopRunning());
    QCOMPARE(w.FRotateAngle, 0);
    QCOMPARE(w.FPauseSec, uint64_t(0));
    QVERIFY(waitUntil([&] { return w.ShownImage().pixel(10, 10) == kBlue; }, 5000));
    const int asked = project.asked;
    QTest::qWait(1300);
    QCOMPARE(project.asked, asked);
    QCOMPARE(w.ShownImage().pixel(10, 10), kBlue);
    w.close();
}

void TestImageShow::restartDuringWaitLeavesOneLoop()
{
    // With no image in the project, one loop asks the editor every 200 ms.
    TfImageShow w;
    FakeProject project;
    project.attach(w, 1, 1);
    w.show();
    QVERIFY(waitUntil([&] { return project.asked >= 1; }, 2000));
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(60);
        w.StartProcessLoop();  // during the loop's wait
    }
    QVERIFY(w.IsLoopRunning());
    const int before = project.asked;
    QTest::qWait(2000);
    // One loop makes about 10 passes in 2 s, two would make 20; a loaded machine makes fewer.
    const int passes = project.asked - before;
    QVERIFY2(passes >= 3 && passes <= 12, qPrintable(QString::number(passes)));
    w.close();
}

void TestImageShow::closeEndsLoopQuicklyAndWindowCanBeFreed()
{
    auto w = std::make_unique<TfImageShow>();
    FakeProject project;
    project.files = {m_red, m_green};
    project.attach(*w, 1, 30, m_red);
    w->show();
    QTest::qWait(300);  // the loop is inside its wait now
    QVERIFY(w->IsLoopRunning());
    QElapsedTimer t;
    t.start();
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
    QVERIFY(waitUntil([&] { return !w->IsLoopRunning(); }, 1000));
    // A freeze bound: the loop's 30 s pause must not hold the close.
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    w.reset();
    QTest::qWait(50);  // nothing queued for the freed window may run now
    QCOMPARE(project.asked, 0);

    // Freed while the loop runs: the destructor ends the loop first.
    auto w2 = std::make_unique<TfImageShow>();
    project.attach(*w2, 1, 1);
    w2->show();
    QTest::qWait(100);
    w2.reset();
    QTest::qWait(300);
}

void TestImageShow::applicationQuitIsNotBlocked()
{
    // The window refuses the window manager's close, but not the program's own ending.
    TfImageShow w;
    FakeProject project;
    project.attach(w, 1, 30, m_red);
    w.show();
    QTimer::singleShot(50, qApp, &QCoreApplication::quit);
    QTimer watchdog;  // ends the event loop if the quit was refused
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    watchdog.start(3000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!w.isVisible());
    QVERIFY(waitUntil([&] { return !w.IsLoopRunning(); }, 1000));
}

void TestImageShow::corruptFileIsPassedOver()
{
    const QString broken = m_dir.filePath("broken.png");
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\n garbage that no decoder accepts");
    }
    const QString empty = m_dir.filePath("empty.jpg");
    {
        QFile f(empty);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    TfImageShow w;
    FakeProject project;
    project.files = {m_red, broken, empty, m_blue};
    project.attach(w, 2, 1, m_red);
    w.show();
    QVERIFY(waitUntil([&] { return project.shown.size() >= 4; }, 8000));
    QCOMPARE(project.shown[0].file, broken);
    QCOMPARE(project.shown[0].centre, kRed);  // the last picture stays up
    QCOMPARE(project.shown[1].file, empty);
    QCOMPARE(project.shown[1].centre, kRed);
    QCOMPARE(project.shown[2].file, m_blue);
    QCOMPARE(project.shown[2].centre, kBlue);
    QCOMPARE(project.shown[3].file, m_red);
    QVERIFY(w.IsLoopRunning());
    w.close();
}

void TestImageShow::failingEditorDoesNotEndLoop()
{
    TfImageShow w;
    FakeProject project;
    project.files = {m_red, m_green};
    project.failNext = true;
    project.attach(w, 1, 1, m_red);
    w.show();
    QVERIFY(waitUntil([&] { return project.asked >= 3; }, 3000));
    QVERIFY(w.IsLoopRunning());
    QVERIFY(project.shown.isEmpty());
    project.failNext = false;
    QVERIFY(waitUntil([&] { return !project.shown.isEmpty(); }, 3000));
    QCOMPARE(project.shown[0].file, m_green);
    w.close();
}

void TestImageShow::loopDecodesOffTheMainThread()
{
    // A large picture takes a while to decode and fit; the main thread keeps serving
    // its events meanwhile. Measured as the longest gap between 5 ms timer ticks.
    const QString big = writeSolid(m_dir.filePath("big.png"), kGreen, {5000, 4000});
    TfImageShow w;
    FakeProject project;
    project.files = {m_red, big};
    project.attach(w, 0, 1, m_red);

    // The same picture read and fitted on the main thread, for comparison.
    QElapsedTimer direct;
    direct.start();
    QVERIFY(!LoadImageToCover(big, ScreenAt(0)->rect.size(), 0).isNull());
    const qint64 directMs = direct.elapsed();
    QVERIFY(loaded(w));

    GapWatch gaps;
    w.show();
    QVERIFY(waitUntil([&] { return !project.shown.isEmpty(); }, 10000));
    const qint64 longestGap = gaps.Stop();
    QCOMPARE(project.shown[0].centre, kGreen);
    qInfo("main-thread decode %lld ms, longest main-thread gap during the loop %lld ms", directMs,
          longestGap);
    // A loaded machine may keep the main thread from its core for a while: only a freeze fails.
    QVERIFY2(longestGap < 1000, qPrintable(QStringLiteral("%1 vs %2").arg(longestGap).arg(directMs)));
    w.close();
}

void TestImageShow::firstPictureIsReadOffTheMainThread()
{
    // The show buttons' calls: the picture is asked for, the window shown; neither waits
    // for a large picture to be decoded.
    const QString big = writeSolid(m_dir.filePath("first-big.png"), kBlue, {6000, 4000});
    TfImageShow w;
    FakeProject project;
    project.files = {big, m_red};
    project.attach(w, 1, 0, m_red);
    QVERIFY(loaded(w));
    QCOMPARE(w.ShownImage().pixel(5, 5), kRed);

    GapWatch gaps;
    w.FFileName = big;
    w.LoadCurrentImage();
    QVERIFY(w.IsLoadingImage());  // asked for, not read yet
    QCOMPARE(w.ShownImage().pixel(5, 5), kRed);
    w.show();
    QVERIFY(w.isVisible());
    QVERIFY(loaded(w));
    const qint64 longestGap = gaps.Stop();
    QCOMPARE(w.ShownImage().size(), ScreenAt(1)->rect.size());
    QCOMPARE(w.ShownImage().pixel(5, 5), kBlue);
    QVERIFY2(longestGap < 1000, qPrintable(QStringLiteral("the main thread stood still for %1 ms").arg(longestGap)));
    w.close();
}

void TestImageShow::laterRequestReplacesOneStillBeingRead()
{
    const QString big = writeSolid(m_dir.filePath("slow-big.png"), kGreen, {6000, 4000});
    TfImageShow w;
    w.MonitorNum = 2;
    w.FFileName = big;
    w.LoadCurrentImage();
    w.FFileName = m_red;  // a rotation or another button before the first has been read
    w.LoadCurrentImage();
    QVERIFY(loaded(w));
    QCOMPARE(w.ShownImage().pixel(5, 5), kRed);
    QTest::qWait(1500);  // the big picture, if it was begun, has been read by now
    QCOMPARE(w.ShownImage().pixel(5, 5), kRed);
}

void TestImageShow::pauseCountsFromWhenTheFirstPictureIsUp()
{
    // A loop started while its first picture is still being read waits for that picture
    // and gives it its whole pause.
    const QString big = writeSolid(m_dir.filePath("loop-big.png"), kBlue, {6000, 4000});
    TfImageShow w;
    FakeProject project;
    project.files = {big, m_red};
    w.FFileName = m_green;
    w.MonitorNum = 1;
    w.LoadCurrentImage();
    QVERIFY(loaded(w));
    QTest::qWait(1200);  // the green picture has been up longer than the pause
    project.attach(w, 1, 1, big);
    w.show();
    QElapsedTimer sinceUp;
    QVERIFY(waitUntil([&] { return w.ShownImage().pixel(5, 5) == kBlue; }, 10000));
    sinceUp.start();
    QVERIFY(project.shown.isEmpty());  // the loop did not go on from the green picture
    QVERIFY(waitUntil([&] { return !project.shown.isEmpty(); }, 5000));
    QCOMPARE(project.shown[0].file, m_red);
    QVERIFY2(sinceUp.elapsed() >= 400, qPrintable(QString::number(sinceUp.elapsed())));
    w.close();
}

void TestImageShow::blackScreenCoversItsMonitorAtEveryShowing()
{
    QWidget mainWindow;
    TfBlackScreen b(&mainWindow);
    QCOMPARE(b.parentWidget(), &mainWindow);
    QVERIFY(b.isWindow());
    QVERIFY(b.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(b.windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(b.windowTitle(), QStringLiteral("fBlackScreen"));
    QCOMPARE(b.palette().color(QPalette::Window), QColor(Qt::black));
    b.MonitorNum = 2;
    b.show();
    QCOMPARE(b.geometry(), ScreenAt(2)->rect);
    QVERIFY(b.isFullScreen());  // a window manager puts it above its panels
    b.close();
    // Moved while hidden and given another monitor: placed afresh at the next showing.
    b.setGeometry(5, 5, 100, 100);
    b.MonitorNum = 1;
    b.show();
    QCOMPARE(b.geometry(), ScreenAt(1)->rect);
    b.close();
    b.MonitorNum = 5;
    b.show();
    QVERIFY(!b.isVisible());
}

QTEST_MAIN(TestImageShow)
#include "tst_image_show.moc"
