// The image show and black-screen windows on a real X server with three monitors:
// the pixels on screen, and the window manager's close request. Run again under a window
// manager with a panel on every monitor (VANTRELO_TEST_WM): the windows cover the panels.
#include "core/screens.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "support/desktop.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using testsupport::waitUntil;

namespace {

const QRgb kRoot = qRgb(0x33, 0x66, 0x99);  // desktop colour set for the test
const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255),
           kYellow = qRgb(255, 255, 0), kWhite = qRgb(255, 255, 255), kBlack = qRgb(0, 0, 0);

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 12 && std::abs(qGreen(a) - qGreen(b)) <= 12 &&
           std::abs(qBlue(a) - qBlue(b)) <= 12;
}

QImage grabMonitor(int index)
{
    return ScreenPtr(index)->grabWindow(0).toImage();
}

// The four corner pixels and the centre of a monitor's grab.
QList<QPoint> cornersAndCentre(QSize s)
{
    return {{0, 0}, {s.width() - 1, 0}, {0, s.height() - 1}, {s.width() - 1, s.height() - 1},
            {s.width() / 2, s.height() / 2}};
}

}  // namespace

class TestImageShowDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void imageShowCoversSecondMonitorOnly();
    void blackScreenCoversItsMonitor();

private:
    void checkUntouched(int monitor);
    void checkPanel(int monitor);
    QTemporaryDir m_dir;
    QList<QImage> m_before;  // each monitor before any show
};

void TestImageShowDisplay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(ScreenCount() >= 3, "the virtual display has three monitors");
    QVERIFY(!ScreenAt(1)->primary);
    QCOMPARE(QProcess::execute("xsetroot", {"-solid", "#336699"}), 0);
    QTest::qWait(200);
    for (int m = 0; m < 3; ++m) {
        const QImage grab = grabMonitor(m);
        QCOMPARE(grab.size(), ScreenAt(m)->rect.size());
        // The desktop shows; under a window manager its panel covers the bottom corners.
        QVERIFY(grab.pixel(grab.width() / 2, grab.height() / 2) == kRoot);
        if (!testsupport::underWindowManager())
            for (const QPoint& p : cornersAndCentre(grab.size()))
                QVERIFY2(grab.pixel(p) == kRoot, qPrintable(QStringLiteral("monitor %1 at %2,%3").arg(m).arg(p.x()).arg(p.y())));
        checkPanel(m);
        m_before << grab;
    }
}

void TestImageShowDisplay::checkPanel(int monitor)
{
    if (!testsupport::underWindowManager())
        return;
    const QList<QRect> panels = testsupport::panelsOn(ScreenAt(monitor)->rect);
    QVERIFY2(!panels.isEmpty(), qPrintable(QStringLiteral("no panel on monitor %1").arg(monitor)));
}

void TestImageShowDisplay::cleanupTestCase()
{
    QProcess::execute("xsetroot", {"-def"});
}

void TestImageShowDisplay::checkUntouched(int monitor)
{
    // Pixel for pixel as before any show (a panel that took a moment to redraw is waited for).
    QImage grab;
    waitUntil([&] { return (grab = grabMonitor(monitor)) == m_before[monitor]; }, 2000);
    QVERIFY2(grab == m_before[monitor], qPrintable(QStringLiteral("monitor %1 changed").arg(monitor)));
}

void TestImageShowDisplay::imageShowCoversSecondMonitorOnly()
{
    const QRect rect = ScreenAt(1)->rect;
    // A picture of the monitor's shape in quadrants, with a white middle.
    QImage pic(rect.width() / 64, rect.height() / 64, QImage::Format_RGB32);
    const int w = pic.width(), h = pic.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic.setPixel(x, y, y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kYellow));
    for (int y = h / 2 - 2; y < h / 2 + 2; ++y)
        for (int x = w / 2 - 2; x < w / 2 + 2; ++x)
            pic.setPixel(x, y, kWhite);
    const QString path = m_dir.filePath("quadrants.png");
    QVERIFY(pic.save(path));

    TfImageShow show;
    show.MonitorNum = 1;
    show.FFileName = path;
    show.LoadCurrentImage();
    show.show();
    QVERIFY(QTest::qWaitForWindowExposed(&show));
    // Exactly the monitor, without a frame, also where the window manager has a panel.
    QVERIFY(waitUntil([&] { return testsupport::outerGeometry(&show) == rect && show.geometry() == rect; }, 3000));
    QVERIFY(show.isFullScreen());

    // Grabbed again until the server has drawn the picture (a loaded machine takes a while).
    const QList<QPoint> probes = cornersAndCentre(rect.size());
    const QList<QRgb> expected{kRed, kGreen, kBlue, kYellow, kWhite};
    QImage grab;
    waitUntil([&] {
        grab = grabMonitor(1);
        for (int i = 0; i < probes.size(); ++i)
            if (!near(grab.pixel(probes[i]), expected[i]))
                return false;
        return true;
    }, 3000);
    for (int i = 0; i < probes.size(); ++i)
        QVERIFY2(near(grab.pixel(probes[i]), expected[i]),
                 qPrintable(QStringLiteral("at %1,%2: %3").arg(probes[i].x()).arg(probes[i].y()).arg(grab.pixel(probes[i]), 0, 16)));
    checkUntouched(0);
    checkUntouched(2);

    // The window manager's close request is ignored; the program's close hides it.
    QVERIFY(testsupport::sendDeleteWindow(&show));
    QTest::qWait(300);
    QVERIFY(show.isVisible());
    QVERIFY(near(grabMonitor(1).pixel(probes[0]), kRed));
    show.close();
    QVERIFY(waitUntil([&] { return grabMonitor(1) == m_before[1]; }, 3000));
}

void TestImageShowDisplay::blackScreenCoversItsMonitor()
{
    QWidget mainWindow;
    TfBlackScreen black(&mainWindow);
    black.MonitorNum = 2;
    mainWindow.setGeometry(ScreenAt(0)->rect.adjusted(100, 100, -100, -100));
    mainWindow.show();  // the owner, on the first monitor
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    black.show();
    QVERIFY(QTest::qWaitForWindowExposed(&black));
    const QRect rect = ScreenAt(2)->rect;
    QVERIFY(waitUntil([&] { return testsupport::outerGeometry(&black) == rect && black.geometry() == rect; }, 3000));
    QVERIFY(black.isFullScreen());
    const QList<QPoint> probes = cornersAndCentre(ScreenAt(2)->rect.size());
    QImage grab;
    waitUntil([&] {
        grab = grabMonitor(2);
        return std::all_of(probes.begin(), probes.end(), [&](const QPoint& p) { return grab.pixel(p) == kBlack; });
    }, 3000);
    for (const QPoint& p : probes)
        QVERIFY2(grab.pixel(p) == kBlack, qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
    checkUntouched(1);
    // The main window has the focus again: the black screen stays above the panel.
    mainWindow.activateWindow();
    QTest::qWait(300);
    grab = grabMonitor(2);
    for (const QPoint& p : probes)
        QVERIFY2(grab.pixel(p) == kBlack, qPrintable(QStringLiteral("after refocus at %1,%2").arg(p.x()).arg(p.y())));
    black.close();
    QVERIFY(waitUntil([&] { return grabMonitor(2) == m_before[2]; }, 3000));
    mainWindow.close();
}

QTEST_MAIN(TestImageShowDisplay)
#include "tst_image_show_display.moc"
