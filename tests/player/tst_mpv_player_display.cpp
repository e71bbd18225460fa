// A player embedded in a native child window draws its clip into that window; players made
// together bring their video outputs up one at a time.
#include "player/mpv_player.h"
#include "player/player_start.h"
#include "support/clips.h"
#include "support/testsupport.h"
#include "support/x_connection.h"

#include <clocale>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xresource.h>

using testsupport::waitUntil;

namespace {

// Share of the pixels of `img` close to `rgb`.
double shareOf(const QImage& img, QRgb rgb)
{
    if (img.isNull())
        return 0;
    const QImage im = img.convertToFormat(QImage::Format_RGB32);
    int hits = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const QRgb p = im.pixel(x, y);
            if (std::abs(qRed(p) - qRed(rgb)) < 40 && std::abs(qGreen(p) - qGreen(rgb)) < 40
                && std::abs(qBlue(p) - qBlue(rgb)) < 40)
                ++hits;
        }
    return double(hits) / (im.width() * im.height());
}

QImage grab(const QRect& r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// The calls of Xlib's XOpenIM, which every X11 video output of libmpv makes when it comes up.
// Xlib keeps the open input methods in one list for the whole process and grows it without a
// lock: two calls at once can free that list twice.
struct InputMethodOpens {
    std::atomic<int> calls{0};
    std::atomic<int> inside{0};
    std::atomic<int> mostAtOnce{0};
};

// Process-wide like an Xlib error handler's state: an Xlib function has no context argument.
InputMethodOpens& inputMethodOpens()
{
    static InputMethodOpens opens;
    return opens;
}

// A frameless window at `frame` holding a native child panel at `panelRect`, as the windows
// give their players; shown by Show().
struct PanelWindow {
    PanelWindow(const QRect& frame, const QRect& panelRect) : panel(new QWidget(&top))
    {
        top.setGeometry(frame);
        panel->setAttribute(Qt::WA_NativeWindow);
        panel->setAttribute(Qt::WA_DontCreateNativeAncestors);
        panel->setGeometry(panelRect);
    }
    bool Show()
    {
        top.show();
        return QTest::qWaitForWindowExposed(&top);
    }
    QWidget top{nullptr, Qt::Window | Qt::FramelessWindowHint};
    QWidget* panel;
};

// How many child windows the X server lists under `window`, asked on a connection of the
// test's own; -1 when it cannot say.
int childWindowsOf(WId window)
{
    testsupport::OwnXDisplay x = testsupport::ConnectOwnDisplay();
    if (!x.conn)
        return -1;
    xcb_connection_t* c = x.conn.get();
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, xcb_window_t(window)), nullptr));
    return tree ? xcb_query_tree_children_length(tree.get()) : -1;
}

// A configuration folder in `dir` with an mpv.conf that sets only "force-window" to
// `forceWindow`; no mpv.conf when it is empty.
QString configWithForceWindow(const QTemporaryDir& dir, const QByteArray& forceWindow)
{
    const QString configDir = dir.path() + "/mpv";
    if (!forceWindow.isEmpty() && !testsupport::writePlayerConfig(configDir, "force-window=" + forceWindow + "\n"))
        return {};
    return configDir;
}

// Rows of mpv.conf's "force-window" for outputs that open.
void addForceWindowRows()
{
    QTest::addColumn<QByteArray>("forceWindow");
    QTest::newRow("no mpv.conf") << QByteArray();
    QTest::newRow("mpv.conf puts the window off") << QByteArray("yes");
    QTest::newRow("mpv.conf wants no window until a file") << QByteArray("no");
}

}  // namespace

// Stands in for Xlib's XOpenIM (the test exports it, so libmpv calls this one) and counts the
// calls inside at once. Each call is held a moment, so that outputs brought up together are
// sure to meet here.
extern "C" XIM XOpenIM(Display* display, XrmDatabase db, char* resName, char* resClass)
{
    using Open = XIM (*)(Display*, XrmDatabase, char*, char*);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenIM"));
    InputMethodOpens& opens = inputMethodOpens();
    ++opens.calls;
    const int now = ++opens.inside;
    int most = opens.mostAtOnce.load();
    while (now > most && !opens.mostAtOnce.compare_exchange_weak(most, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XIM im = real ? real(display, db, resName, resClass) : nullptr;
    --opens.inside;
    return im;
}

class TestMpvPlayerDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void drawsIntoTheNativeChildWindow();
    void theOutputIsUpWhenTheStartReturns_data();
    void theOutputIsUpWhenTheStartReturns();
    void playersMadeTogetherOpenTheInputMethodOneAtATime_data();
    void playersMadeTogetherOpenTheInputMethodOneAtATime();
    void anOutputTheDisplayLacksLeavesTheSound_data();
    void anOutputTheDisplayLacksLeavesTheSound();
};

void TestMpvPlayerDisplay::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // no sound card; the default video output
}

void TestMpvPlayerDisplay::drawsIntoTheNativeChildWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString red = testsupport::makeClip(dir.path(), "red.mp4", "red", 4, QSize(160, 120));
    const QString blue = testsupport::makeClip(dir.path(), "blue.mp4", "0x0000ff", 4, QSize(160, 120));
    QVERIFY(!red.isEmpty() && !blue.isEmpty());

    PanelWindow window(QRect(200, 150, 400, 300), QRect(50, 50, 300, 200));
    window.top.setStyleSheet("background: black");
    QVERIFY(window.Show());
    const QWidget& top = window.top;
    const QWidget& panel = *window.panel;

    TMPVBasePlayer player;
    QCOMPARE(player.InitPlayer(QString::number(panel.winId()), {}, {}, {}, 0.5), 0);
    QVERIFY(!player.StartedWithoutVideo());
    player.SetPropertyString("osc", "no");
    const QRect panelOnScreen(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    const QRect outside(top.mapToGlobal(QPoint(0, 0)), QSize(400, 40));

    player.OpenFile(red);
    QVERIFY(waitUntil([&] { return player.GetState() == TMPVPlayerState::mpsPlay; }, 10000));
    QVERIFY2(waitUntil([&] { return shareOf(grab(panelOnScreen.adjusted(40, 20, -40, -20)), qRgb(255, 0, 0)) > 0.9; },
                       10000),
             "the red clip did not show in the panel");
    // Nothing is drawn outside the panel.
    QVERIFY(shareOf(grab(outside), qRgb(0, 0, 0)) > 0.95);

    player.OpenFile(blue);
    QVERIFY2(waitUntil([&] { return shareOf(grab(panelOnScreen.adjusted(40, 20, -40, -20)), qRgb(0, 0, 255)) > 0.9; },
                       10000),
             "the blue clip did not replace the red one");
    player.Stop();
    QCOMPARE(player.ClosePlayer(), 0);
}

void TestMpvPlayerDisplay::theOutputIsUpWhenTheStartReturns_data()
{
    addForceWindowRows();
}

void TestMpvPlayerDisplay::theOutputIsUpWhenTheStartReturns()
{
    QFETCH(QByteArray, forceWindow);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString configDir = configWithForceWindow(dir, forceWindow);
    QVERIFY(!configDir.isEmpty());
    PanelWindow window(QRect(200, 150, 320, 240), QRect(0, 0, 320, 240));
    QVERIFY(window.Show());
    QCOMPARE(childWindowsOf(window.panel->winId()), 0);

    // Made as the windows make their players; no file is opened.
    const std::unique_ptr<TMPVBasePlayer> player = CreateEmbeddedPlayer(*window.panel, configDir, nullptr);
    QVERIFY(player->HasHandle());
    QVERIFY(!player->StartedWithoutVideo());
    QString configured;
    QCOMPARE(player->GetPropertyString("vo-configured", configured), 0);
    QCOMPARE(configured, QStringLiteral("yes"));
    // The output's own window stands in the panel already.
    QCOMPARE(childWindowsOf(window.panel->winId()), 1);
    QCOMPARE(player->ClosePlayer(), 0);
}

void TestMpvPlayerDisplay::playersMadeTogetherOpenTheInputMethodOneAtATime_data()
{
    addForceWindowRows();
}

void TestMpvPlayerDisplay::playersMadeTogetherOpenTheInputMethodOneAtATime()
{
    QFETCH(QByteArray, forceWindow);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString configDir = configWithForceWindow(dir, forceWindow);
    QVERIFY(!configDir.isEmpty());
    // As the main window's first showing makes them: one player per panel, one after another.
    constexpr int kPlayers = 4;
    QWidget top(nullptr, Qt::Window | Qt::FramelessWindowHint);
    top.setGeometry(100, 100, 4 * 120, 100);
    std::vector<QWidget*> panels;
    for (int i = 0; i < kPlayers; ++i) {
        auto* panel = new QWidget(&top);
        panel->setAttribute(Qt::WA_NativeWindow);
        panel->setAttribute(Qt::WA_DontCreateNativeAncestors);
        panel->setGeometry(i * 120, 0, 100, 100);
        panels.push_back(panel);
    }
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));

    InputMethodOpens& opens = inputMethodOpens();
    const int before = opens.calls.load();
    opens.mostAtOnce = 0;  // no call is inside: every earlier player has finished its start
    std::vector<std::unique_ptr<TMPVBasePlayer>> players;
    for (QWidget* panel : panels) {
        players.push_back(CreateEmbeddedPlayer(*panel, configDir, nullptr));
        QVERIFY(players.back()->HasHandle());
    }
    // Every output has opened its input method (a refused output's fallback opens another).
    QVERIFY2(waitUntil([&] { return opens.calls.load() - before >= kPlayers && opens.inside.load() == 0; }, 20000),
             qPrintable(QStringLiteral("%1 of %2 video outputs opened the input method")
                            .arg(opens.calls.load() - before)
                            .arg(kPlayers)));
    QCOMPARE(opens.mostAtOnce.load(), 1);
}

void TestMpvPlayerDisplay::anOutputTheDisplayLacksLeavesTheSound_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("forceWindow");  // mpv.conf's "force-window", when it has one
    QTest::addColumn<QString>("reason");          // what the player's word on the output names
    // Both virtual displays offer the XVideo extension without any adaptor.
    QTest::newRow("XVideo without adaptors") << QByteArray("xv") << QByteArray() << "Xvideo";
    QTest::newRow("an output libmpv lacks") << QByteArray("doesnotexist") << QByteArray() << "doesnotexist";
    // mpv.conf puts the window off, until the player is idle or until a file needs it: the
    // start brings the output up all the same, and it fails there.
    QTest::newRow("XVideo without adaptors, window put off") << QByteArray("xv") << QByteArray("yes") << "Xvideo";
    QTest::newRow("an output libmpv lacks, window put off")
        << QByteArray("doesnotexist") << QByteArray("yes") << "doesnotexist";
    QTest::newRow("XVideo without adaptors, no window until a file")
        << QByteArray("xv") << QByteArray("no") << "Xvideo";
}

void TestMpvPlayerDisplay::anOutputTheDisplayLacksLeavesTheSound()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, forceWindow);
    QFETCH(QString, reason);
    if (output == "xv") {
        QProcess xvinfo;
        xvinfo.start("xvinfo", {});
        QVERIFY(xvinfo.waitForFinished(10000));
        if (!xvinfo.readAllStandardOutput().contains("no adaptors present"))
            QSKIP("this display has XVideo adaptors: vo=xv opens here");
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The work space's player configuration, as an operator may have written it.
    const QString configDir = dir.path() + "/mpv";
    QByteArray config = "vo=" + output + "\n";
    if (!forceWindow.isEmpty())
        config += "force-window=" + forceWindow + "\n";
    QVERIFY(testsupport::writePlayerConfig(configDir, config));
    const QString clip = testsupport::makeClip(dir.path(), "green.mp4", "green", 6, QSize(160, 120), 25, true);
    QVERIFY(!clip.isEmpty());

    PanelWindow window(QRect(200, 150, 320, 240), QRect(0, 0, 320, 240));
    QVERIFY(window.Show());

    // Made as the windows make their players.
    std::atomic<int> reports{0};
    std::unique_ptr<TMPVBasePlayer> player =
        CreateEmbeddedPlayer(*window.panel, configDir, [&](TMPVBasePlayer*, double, double) { ++reports; });
    QVERIFY(player->EventThreadRunning());
    QVERIFY(player->StartedWithoutVideo());

    QCOMPARE(player->OpenFile(clip), 0);
    QVERIFY(testsupport::waitForPlayerState(*player, TMPVPlayerState::mpsPlay, 10000));
    const double first = player->CurrentSeconds();
    QVERIFY2(waitUntil([&] { return player->CurrentSeconds() >= first + 1.5; }, 10000),
             qPrintable(QStringLiteral("the position stayed at %1 in state %2")
                            .arg(player->CurrentSeconds())
                            .arg(int(player->GetState()))));
    QCOMPARE(player->GetState(), TMPVPlayerState::mpsPlay);
    QVERIFY(reports > 0);
    QVERIFY(player->StartedWithoutVideo());
    QVERIFY2(player->VideoOutputError().contains(reason), qPrintable(player->VideoOutputError()));
    // Its owner is told once.
    QCOMPARE(player->TakeWithoutVideoNotice(), std::optional<QString>(player->VideoOutputError()));
    QCOMPARE(player->TakeWithoutVideoNotice(), std::nullopt);
    QCOMPARE(player->CurrentAudioTrack(), QStringLiteral("1"));
    QString format;
    QCOMPARE(player->GetPropertyString("audio-params/format", format), 0);
    QVERIFY(!format.isEmpty());
    QCOMPARE(player->ClosePlayer(), 0);
}

QTEST_MAIN(TestMpvPlayerDisplay)
#include "tst_mpv_player_display.moc"
