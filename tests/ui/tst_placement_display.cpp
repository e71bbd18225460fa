// Where the windows first show, run on a bare X server and again under window managers with
// their panels (scripts/window-manager): the whole frame, title bar included, lies within the
// free part of its monitor, at resolutions (Xft.dpi) that make the windows larger than the
// monitor. The main window starts as a user starts it; the about window opens over it.
#include "core/common.h"
#include "core/lang.h"
#include "core/screens.h"
#include "platform/device_pixels.h"
#include "support/desktop.h"
#include "support/main_window_start.h"
#include "support/testsupport.h"
#include "support/user_start.h"
#include "support/x_resources.h"
#include "ui/about.h"
#include "ui/main_window.h"
#include "widgets/data_module.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <memory>

using testsupport::waitUntil;

namespace {

// The main window's size at 96 pixels per inch before anything was saved.
constexpr QSize kFirstMainWindow(1219, 784);
// The about window's.
constexpr QSize kAboutWindow(838, 562);

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window's frame once the manager and the program have placed it: unchanged for a second
// (the program places it again once the manager has done, which a busy start may put off).
QRect settledFrameOf(uint32_t window)
{
    QRect last;
    QElapsedTimer same;
    same.start();
    waitUntil([&] {
        const QRect now = testsupport::frameOf(window);
        if (now != last || now.isEmpty()) {
            last = now;
            same.restart();
        }
        return !now.isEmpty() && same.elapsed() >= 1000;
    }, 10000);
    return last;
}

// Checks the settled frame of `window` within `free`: the whole of it, clear of every panel,
// and along each side either with the `wanted` contents size, centred on `centre`, or, where
// that with the frame would not fit, exactly as long as `free`. Empty when it holds; what is
// wrong otherwise.
QString misplaced(const char* what, uint32_t window, const QRect& monitor, const QRect& free, const QSize& wanted,
                  const QPoint& centre)
{
    const QRect frame = settledFrameOf(window);
    const QRect client = testsupport::contentsOf(window);
    const QString where = QStringLiteral("%1: frame %2, contents %3, free %4 of the monitor %5")
                              .arg(QLatin1String(what), describe(frame), describe(client), describe(free), describe(monitor));
    qInfo().noquote() << where;
    if (!free.contains(frame))
        return where + QStringLiteral(": not within the free area");
    for (const QRect& panel : testsupport::panelsOn(monitor))
        if (panel.intersects(frame))
            return where + QStringLiteral(": under the panel ") + describe(panel);
    const QSize around = frame.size() - client.size();
    if (wanted.width() + around.width() <= free.width()) {
        if (client.width() != wanted.width() || std::abs(frame.center().x() - centre.x()) > 1)
            return where + QStringLiteral(": not %1 wide, centred on x=%2").arg(wanted.width()).arg(centre.x());
    } else if (frame.width() != free.width()) {
        return where + QStringLiteral(": wider than the free area, yet not cut to its width");
    }
    if (wanted.height() + around.height() <= free.height()) {
        if (client.height() != wanted.height() || std::abs(frame.center().y() - centre.y()) > 1)
            return where + QStringLiteral(": not %1 high, centred on y=%2").arg(wanted.height()).arg(centre.y());
    } else if (frame.height() != free.height()) {
        return where + QStringLiteral(": higher than the free area, yet not cut to its height");
    }
    return {};
}

// The monitor that comes `n`-th in the system's list after the primary (0: the primary).
std::optional<ScreenInfo> monitorAfterPrimary(int n)
{
    for (int i = 0; i < ScreenCount(); ++i) {
        const auto s = ScreenAt(i);
        if (s && (n == 0 ? s->primary : !s->primary && --n == 0))
            return s;
    }
    return std::nullopt;
}

}  // namespace

class TestPlacementDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theMainWindowShowsWithinTheFreeArea_data();
    void theMainWindowShowsWithinTheFreeArea();
    void theAboutWindowShowsWithinTheFreeArea_data();
    void theAboutWindowShowsWithinTheFreeArea();
    // Run by the test above in a process of its own, which Qt starts at the resolution set.
    void aboutWindowAtThisResolution();

private:
    std::unique_ptr<testsupport::SavedXResources> m_resources;
};

void TestPlacementDisplay::initTestCase()
{
    QVERIFY(ScreenCount() >= 3);
    m_resources = std::make_unique<testsupport::SavedXResources>();
    QVERIFY2(m_resources->valid(), "xrdb cannot reach the display");
}

void TestPlacementDisplay::theMainWindowShowsWithinTheFreeArea_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("monitor");  // where it was saved: 0 the primary, n the n-th other
    QTest::addColumn<QSize>("saved");  // its saved size; none: a first start
    QTest::newRow("96 dpi, first start") << 96 << 0 << QSize();
    QTest::newRow("144 dpi, first start, taller than the monitor") << 144 << 0 << QSize();
    QTest::newRow("192 dpi, first start, larger than the monitor") << 192 << 0 << QSize();
    QTest::newRow("144 dpi, saved larger than the second monitor") << 144 << 1 << QSize(1500, 1100);
    QTest::newRow("144 dpi, saved smaller than the third monitor") << 144 << 2 << QSize(800, 500);
}

void TestPlacementDisplay::theMainWindowShowsWithinTheFreeArea()
{
    QFETCH(int, dpi);
    QFETCH(int, monitor);
    QFETCH(QSize, saved);
    const auto target = monitorAfterPrimary(monitor);
    QVERIFY(target);
    QVERIFY(testsupport::SavedXResources::setDpi(dpi));
    testsupport::FreshHome home;
    QVERIFY(home.dir.isValid());
    if (saved.isValid()) {
        // The saved position only chooses the monitor.
        const QPoint at = target->rect.topLeft() + QPoint(40, 60);
        QVERIFY(QDir().mkpath(QFileInfo(home.settingsFile()).path()));
        QFile f(home.settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"({"MainWindow": {"Maximized": false, "Left": %1, "Top": %2, "Width": %3, "Height": %4}})")
                    .arg(at.x()).arg(at.y()).arg(saved.width()).arg(saved.height()).toUtf8());
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    QProcess app;
    testsupport::startAsUser(app, home, display, home.runtime());
    QVERIFY(app.waitForStarted());
    const auto stop = qScopeGuard([&] {
        if (app.state() != QProcess::NotRunning)
            ::kill(pid_t(app.processId()), SIGTERM);
        const QString ending = testsupport::howItEnded(app, 10000, 0);
        if (!ending.isEmpty())
            qWarning().noquote() << ending;
    });
    const quint32 win = testsupport::mainWindowOn(display, 30000);
    QVERIFY2(win != 0, "the main window did not appear");
    const QRect free = testsupport::freeAreaOf(target->rect);
    const QSize wanted = saved.isValid() ? saved : ScaleByDPI(kFirstMainWindow, dpi);
    const QString fault = misplaced("main window", win, target->rect, free, wanted, free.center());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestPlacementDisplay::theAboutWindowShowsWithinTheFreeArea_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("144 dpi") << 144;
    QTest::newRow("192 dpi, higher than the monitor") << 192;
}

void TestPlacementDisplay::theAboutWindowShowsWithinTheFreeArea()
{
    QFETCH(int, dpi);
    QVERIFY(testsupport::SavedXResources::setDpi(dpi));
    const QString fault = testsupport::runTestInOwnProcess(QStringLiteral("aboutWindowAtThisResolution"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestPlacementDisplay::aboutWindowAtThisResolution()
{
    const int dpi = ProgramDpi();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TWorkSpacePaths paths;
    paths.Program_WorkSpace = dir.path() + QLatin1Char('/');
    paths.Program_WorkSpaceSettingsFN = dir.path() + QStringLiteral("/Settings/settings.json");
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/Settings")));
    TLanguage language;
    TDM dm;
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(paths, &dm, language);
    QVERIFY(w);
    const auto primary = monitorAfterPrimary(0);
    QVERIFY(primary);
    const QRect free = testsupport::freeAreaOf(primary->rect);
    QString fault = misplaced("main window", uint32_t(w->winId()), primary->rect, free,
                              ScaleByDPI(kFirstMainWindow, dpi), free.center());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QRect mainFrame = testsupport::frameOf(uint32_t(w->winId()));

    TfAbout* about = ShowAbout(w.get(), paths, language, dpi);
    QVERIFY(about);
    QVERIFY(waitUntil([&] { return about->isVisible(); }, 5000));
    fault = misplaced("about window", uint32_t(about->winId()), primary->rect, free, ScaleByDPI(kAboutWindow, dpi),
                      mainFrame.center());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Its close button within reach.
    const auto* close = about->findChild<QPushButton*>(QStringLiteral("BtnClose"));
    QVERIFY(close && close->isVisible());
    const QRect button(close->mapToGlobal(QPoint(0, 0)), close->size());
    QVERIFY2(free.contains(button), qPrintable(describe(button)));
    about->close();
    w->CloseWithoutQuestion();
}

int main(int argc, char** argv)
{
    // As the program's own start does, before the application exists.
    CountInDevicePixels();
    QApplication app(argc, argv);
    TestPlacementDisplay test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_placement_display.moc"
