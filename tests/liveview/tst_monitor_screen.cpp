#include "core/common.h"
#include "core/lang.h"
#include "core/monitor_edid.h"
#include "core/screens.h"
#include "platform/randr_outputs.h"
#include "platform/screen_capture.h"
#include "liveview/live_view_host.h"
#include "liveview/monitor_screen.h"
#include "liveview/monitor_views.h"
#include "support/edid_fixture.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QThread>

#include <atomic>

using testsupport::MakeEdid;
using testsupport::waitUntil;

namespace {

// What the fake grabbers did; reset before every test.
struct GrabStats {
    std::atomic<int> created{0};
    std::atomic<int> alive{0};
    std::atomic<int> maxAlive{0};
    std::atomic<int> grabs{0};
    std::atomic<int> grabSleepMs{0};
    std::atomic<bool> inGrab{false};
    std::atomic<bool> scales{true};  // delivers the size asked for, like the X server's scaling
    std::atomic<bool> fails{false};
    void reset()
    {
        created = alive = maxAlive = grabs = grabSleepMs = 0;
        inGrab = fails = false;
        scales = true;
    }
} g_stats;

const QRgb kCaptured = qRgb(18, 171, 52);

class FakeGrabber final : public TScreenGrabber {
public:
    FakeGrabber()
    {
        ++g_stats.created;
        const int now = ++g_stats.alive;
        int prev = g_stats.maxAlive.load();
        while (now > prev && !g_stats.maxAlive.compare_exchange_weak(prev, now)) {}
    }
    ~FakeGrabber() override { --g_stats.alive; }
    using TScreenGrabber::Grab;
    bool Grab(const QRect& rect, const QSize& size, QImage& target) override
    {
        g_stats.inGrab = true;
        if (const int ms = g_stats.grabSleepMs.load())
            QThread::msleep(ulong(ms));
        if (g_stats.fails) {
            g_stats.inGrab = false;
            return false;
        }
        const bool scale = g_stats.scales && !size.isEmpty() && size.width() <= rect.width() &&
                           size.height() <= rect.height();
        const QSize delivered = scale ? size : rect.size();
        if (target.size() != delivered)
            target = QImage(delivered, QImage::Format_RGB32);
        target.fill(kCaptured);  // writes every pixel of the tile's bitmap
        ++g_stats.grabs;
        g_stats.inGrab = false;
        return true;
    }
};

class FakeHost final : public ILiveViewHost {
public:
    bool minimized = false;
    QStringList tabs;
    int active = -1;
    TMyMonitorsScreen* vertical = nullptr;
    TMyMonitorsScreen* horizontal = nullptr;
    mutable int passStateReads = 0;  // each pass of a capture loop asks once, and each picture shown once more
    bool IsMinimized() const override
    {
        ++passStateReads;
        return minimized;
    }
    int TabCount() const override { return int(tabs.size()); }
    QString TabDataString(int index) const override { return tabs.value(index); }
    void SetActiveTab(int index) override { active = index; }
    TMyMonitorsScreen* LiveViewList(bool v) const override { return v ? vertical : horizontal; }
};

RandrOutput Output(const char* name, const QByteArray& edid)
{
    RandrOutput o;
    o.outputName = QString::fromLatin1(name);
    o.edid = edid;
    return o;
}

// The outputs the tile lists read their EDID records from.
std::vector<RandrOutput> g_outputs;

TMonitorList FakeMonitors()
{
    return MonitorListFromOutputs(g_outputs);
}

std::unique_ptr<TScreenGrabber> FakeGrabbers()
{
    return std::make_unique<FakeGrabber>();
}

// Both tile lists in their scroll areas, reachable through the fake main window, with a
// small language table of their own.
struct Rig {
    TLanguage language;
    QScrollArea areaV;
    QScrollArea areaH;
    TMyMonitorsScreen listV{language, FakeMonitors, FakeGrabbers};
    TMyMonitorsScreen listH{language, FakeMonitors, FakeGrabbers};
    FakeHost host;

    explicit Rig(QSize vViewport = {300, 2000}, QSize hViewport = {3000, 158})
    {
        language.LoadText(QStringLiteral(R"({"LanguageName":"Test","Items":{"12":"Primary","13":"Show it"}})"));
        for (QScrollArea* a : {&areaV, &areaH}) {
            a->setFrameShape(QFrame::NoFrame);
            a->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            a->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        areaV.resize(vViewport);
        areaH.resize(hViewport);
        areaV.show();
        areaH.show();
        host.vertical = &listV;
        host.horizontal = &listH;
        host.tabs = {QStringLiteral("DP-1"), QStringLiteral("DP-2"), QStringLiteral("HDMI-1")};
        listV.SetHost(&host);
        listH.SetHost(&host);
        listV.CreateMonitorViews(&areaV, true);
        listH.CreateMonitorViews(&areaH, false);
        QCoreApplication::processEvents();
    }
    TfMonitorScreen* tile(bool vertical, const QString& device) const
    {
        const TMyMonitorsScreen& l = vertical ? listV : listH;
        for (int i = 0; i < l.Count(); ++i)
            if (l.Tile(i) && l.Tile(i)->L_MonName->text() == device)
                return l.Tile(i);
        return nullptr;
    }
};

// Waits until the tile has shown `n` more pictures.
bool WaitForPasses(TfMonitorScreen* t, int n, int timeoutMs = 3000)
{
    qint64 last = t->Image32->Picture().cacheKey();
    int seen = 0;
    return waitUntil([&] {
        const qint64 key = t->Image32->Picture().cacheKey();
        if (key != last && !t->Image32->Picture().isNull()) {
            last = key;
            ++seen;
        }
        return seen >= n;
    }, timeoutMs);
}

}  // namespace

class TestMonitorScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void namesOrderAndCaptions();
    void tileSizesFollowTheMonitor_data();
    void tileSizesFollowTheMonitor();
    void boxMirrorsTwinAndClickActivatesTab();
    void pictureFitsOnSilver();
    void cursorMarkerHalfOpen_data();
    void cursorMarkerHalfOpen();
    void uncheckTurnsBlackWithinOnePass();
    void uncheckedTileKeepsOneBlackPicture();
    void pictureSizeFollowsTheGrabber_data();
    void pictureSizeFollowsTheGrabber();
    void failedCaptureKeepsTheLastPicture();
    void restartDuringLongWaitLeavesOneLoop();
    void destroyingTileWaitsForItsLoop();
    void minimizedStopsCapturing();
    void minimizingTheWindowKeepsTheLoop();
    void monitorGoneShowsNothingUntilBack();
    void followMonitorTakesTheCurrentRectangle_data();
    void followMonitorTakesTheCurrentRectangle();
};

void TestMonitorScreen::initTestCase()
{
    g_outputs = {
        // eDP-1 comes first and contains "DP-1": the DP-1 tile must not take it.
        Output("eDP-1", MakeEdid("Laptop\n", 0x0443, 25, 3, 7)),
        Output("DP-1", MakeEdid("Model X\n", 0x0443, 30, 12, 16843009)),
        Output("HDMI-1", {}),
    };
}

void TestMonitorScreen::init()
{
    g_stats.reset();
    QCursor::setPos(5000, 5000);  // off every monitor
}

void TestMonitorScreen::cleanupTestCase()
{
    g_outputs.clear();
}

void TestMonitorScreen::namesOrderAndCaptions()
{
    Rig rig;
    const TMonitorNameList& names = rig.listV.MonitorNames();
    QCOMPARE(names.Count(), 3);
    const QStringList order = {QStringLiteral("DP-1"), QStringLiteral("DP-2"), QStringLiteral("HDMI-1")};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(names.Strings(k), order[k]);
        QCOMPARE(names.Objects(k)->Value, ScreenIndexByName(order[k]));
        for (const TMyMonitorsScreen* list : {&rig.listV, &rig.listH}) {
            QCOMPARE(list->MonitorNames().Strings(k), order[k]);
            TfMonitorScreen* t = list->Tile(k);
            QVERIFY(t);
            QCOMPARE(t->Tag, k);
            QCOMPARE(t->L_MonName->text(), order[k]);
            QCOMPARE(t->L_MonName->toolTip(), order[k]);
            QCOMPARE(t->L_ID->text(), QStringLiteral("#%1  ").arg(k + 1));
            QVERIFY(t->L_ID->isHidden());
            QCOMPARE(t->PanelSeparatorH->isHidden(), list == &rig.listH);
            QCOMPARE(t->PanelSeparatorV->isHidden(), list == &rig.listV);
            QVERIFY(t->chkLiveView->isChecked());
        }
    }
    TfMonitorScreen* dp1 = rig.tile(true, QStringLiteral("DP-1"));
    QCOMPARE(dp1->Label_MonSize->text(), QStringLiteral("1920 x 1080"));
    QCOMPARE(dp1->L_MonHardwareID->text(), QStringLiteral("Model X (2020)  "));
    QCOMPARE(dp1->L_MonHardwareID->toolTip(),
             QStringLiteral("DeviceID: ABC0443\nManufacturer Code: ABC\nYear/week: 2020/12\n"
                            "Serial Number: 16843009\nEDID Version: 1.4"));
    // A record without EDID, and no record at all.
    QCOMPARE(rig.tile(true, QStringLiteral("HDMI-1"))->L_MonHardwareID->text(), QStringLiteral(" (0)  "));
    QCOMPARE(rig.tile(true, QStringLiteral("HDMI-1"))->Label_MonSize->text(), QStringLiteral("1280 x 1024"));
    QCOMPARE(rig.tile(false, QStringLiteral("DP-2"))->L_MonHardwareID->text(), QStringLiteral(" "));
    QCOMPARE(rig.tile(false, QStringLiteral("DP-2"))->L_MonHardwareID->toolTip(), QString());

    dp1->ApplyLanguage();
    QCOMPARE(dp1->chkLiveView->toolTip(), QStringLiteral("Show it"));

    // A second build replaces the tiles and reads the EDID list again.
    QPointer<TfMonitorScreen> old = dp1;
    g_outputs = {Output("DP-1", MakeEdid("Other\n", 0x0443, 20, 1, 1))};
    rig.listV.CreateMonitorViews(&rig.areaV, true);
    QVERIFY(old.isNull());
    QCOMPARE(rig.listV.Count(), 3);
    QCOMPARE(rig.tile(true, QStringLiteral("DP-1"))->L_MonHardwareID->text(), QStringLiteral("Other (2010)  "));
    initTestCase();
}

void TestMonitorScreen::tileSizesFollowTheMonitor_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QList<int>>("extents");  // heights (vertical) or widths, in list order
    // Vertical: 38 caption + 11 separator + picture height at the panel's width.
    QTest::newRow("vertical 300 wide") << true << QSize(300, 2000) << QList<int>{38 + 11 + 168, 38 + 11 + 225, 38 + 11 + 240};
    QTest::newRow("vertical 100 wide") << true << QSize(100, 2000) << QList<int>{49 + 56, 49 + 75, 49 + 80};
    // Horizontal: picture width at the panel's height + 10 separator, at least 320.
    QTest::newRow("horizontal 120 high: minimum") << false << QSize(3000, 158) << QList<int>{320, 320, 320};
    QTest::newRow("horizontal 600 high") << false << QSize(3000, 638) << QList<int>{1066 + 10, 800 + 10, 750 + 10};
}

void TestMonitorScreen::tileSizesFollowTheMonitor()
{
    QFETCH(bool, vertical);
    QFETCH(QSize, viewport);
    QFETCH(QList<int>, extents);
    Rig rig(viewport, viewport);
    const TMyMonitorsScreen& list = vertical ? rig.listV : rig.listH;
    QVERIFY(waitUntil([&] { return list.Tile(2)->pos() != QPoint(0, 0); }, 2000));
    int offset = 0;
    for (int k = 0; k < 3; ++k) {
        TfMonitorScreen* t = list.Tile(k);
        QCOMPARE(vertical ? t->height() : t->width(), extents[k]);
        QCOMPARE(vertical ? t->width() : t->height(), vertical ? viewport.width() : viewport.height());
        QCOMPARE(vertical ? t->y() : t->x(), offset);  // stacked in the monitor names' order
        QCOMPARE(t->Image32->geometry(), QRect(QPoint(0, 0), t->PanelScreen->size()));
        offset += extents[k];
    }
}

void TestMonitorScreen::boxMirrorsTwinAndClickActivatesTab()
{
    Rig rig;
    TfMonitorScreen* v = rig.tile(true, QStringLiteral("HDMI-1"));
    TfMonitorScreen* h = rig.tile(false, QStringLiteral("HDMI-1"));
    v->chkLiveView->click();
    QVERIFY(!v->chkLiveView->isChecked());
    QVERIFY(!h->chkLiveView->isChecked());
    QVERIFY(rig.tile(false, QStringLiteral("DP-1"))->chkLiveView->isChecked());
    QVERIFY(rig.tile(true, QStringLiteral("DP-2"))->chkLiveView->isChecked());
    h->chkLiveView->click();
    QVERIFY(v->chkLiveView->isChecked());

    QTest::mouseClick(h->Image32, Qt::LeftButton);
    QCOMPARE(rig.host.active, 2);
    rig.host.active = -1;
    rig.host.tabs = {QStringLiteral("DP-10")};
    QTest::mouseClick(rig.tile(true, QStringLiteral("DP-1"))->Image32, Qt::LeftButton);
    QCOMPARE(rig.host.active, -1);
}

void TestMonitorScreen::pictureFitsOnSilver()
{
    TImage32View view;
    view.resize(300, 300);
    QImage red(1920, 1080, QImage::Format_RGB32);
    red.fill(Qt::red);
    view.SetPicture(red, std::nullopt);
    QCOMPARE(view.PictureRect(), QRect(0, 66, 300, 168));  // aspect kept, centred
    QImage shot = view.grab().toImage();
    QCOMPARE(shot.pixelColor(150, 65), QColor(192, 192, 192));
    QCOMPARE(shot.pixelColor(150, 66), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(299, 233), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(150, 234), QColor(192, 192, 192));

    view.ClearToBlack();
    shot = view.grab().toImage();
    QCOMPARE(shot.pixelColor(150, 150), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(150, 20), QColor(192, 192, 192));

    TImage32View empty;  // nothing captured yet: black stays away
    empty.resize(50, 50);
    empty.ClearToBlack();
    QCOMPARE(empty.grab().toImage().pixelColor(25, 25), QColor(192, 192, 192));
}

void TestMonitorScreen::cursorMarkerHalfOpen_data()
{
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QPoint>("onDp1");   // (-1,-1): no marker
    QTest::addColumn<QPoint>("onHdmi1");
    const QPoint none(-1, -1);
    QTest::newRow("top-left pixel") << QPoint(0, 0) << QPoint(0, 0) << none;
    QTest::newRow("last pixel of DP-1") << QPoint(1919, 1079) << QPoint(1919, 1079) << none;
    QTest::newRow("shared border") << QPoint(1920, 10) << none << QPoint(0, 10);
    QTest::newRow("below DP-1") << QPoint(100, 1080) << none << none;
}

void TestMonitorScreen::cursorMarkerHalfOpen()
{
    QFETCH(QPoint, cursor);
    QFETCH(QPoint, onDp1);
    QFETCH(QPoint, onHdmi1);
    Rig rig;
    TfMonitorScreen* dp1 = rig.tile(true, QStringLiteral("DP-1"));
    TfMonitorScreen* hdmi = rig.tile(true, QStringLiteral("HDMI-1"));
    QCursor::setPos(cursor);
    for (TfMonitorScreen* t : {dp1, hdmi})
        t->Start_ScreenUpdate_Task();
    QVERIFY(WaitForPasses(dp1, 1));
    QVERIFY(WaitForPasses(hdmi, 1));
    const auto at = [](TfMonitorScreen* t) { return t->Image32->Marker().value_or(QPoint(-1, -1)); };
    QCOMPARE(at(dp1), onDp1);
    QCOMPARE(at(hdmi), onHdmi1);
    QCOMPARE(dp1->L_MonPrimary->text(), QStringLiteral("Primary"));
    QCOMPARE(hdmi->L_MonPrimary->text(), QString());
}

void TestMonitorScreen::uncheckTurnsBlackWithinOnePass()
{
    Rig rig;
    TfMonitorScreen* t = rig.tile(false, QStringLiteral("DP-2"));
    t->Start_ScreenUpdate_Task();
    QVERIFY(WaitForPasses(t, 1));
    // The picture has the size the tile shows the monitor at, no more.
    QCOMPARE(t->Image32->SourceSize(), QSize(1024, 768));
    QCOMPARE(t->Image32->Picture().size(), QSize(160, 120));
    QCOMPARE(t->Image32->Picture().size(), t->Image32->PictureRect().size());
    QCOMPARE(t->Image32->Picture().pixel(80, 60), kCaptured);
    const int grabsAtClick = g_stats.grabs;
    t->chkLiveView->click();
    QVERIFY(!rig.tile(true, QStringLiteral("DP-2"))->chkLiveView->isChecked());
    QImage black(160, 120, QImage::Format_RGB32);
    black.fill(Qt::black);
    // Within one pass: the picture turns black with at most the capture that was already
    // under way at the click (counted in captures, so a slow machine does not matter).
    QVERIFY(waitUntil([&] { return t->Image32->Picture() == black; }, 5000));
    QVERIFY(g_stats.grabs - grabsAtClick <= 1);
    const int grabs = g_stats.grabs;
    QTest::qWait(600);
    QCOMPARE(t->Image32->Picture(), black);  // stays black, nothing captured meanwhile
    QCOMPARE(g_stats.grabs.load(), grabs);
    QCOMPARE(t->Image32->SourceSize(), QSize(1024, 768));
    QVERIFY(t->IsCaptureRunning());
}

// The unticked tile paints its picture black once and keeps that very picture: later
// passes neither allocate nor fill a new one.
void TestMonitorScreen::uncheckedTileKeepsOneBlackPicture()
{
    Rig rig;
    TfMonitorScreen* t = rig.tile(true, QStringLiteral("DP-1"));
    t->Start_ScreenUpdate_Task();
    QVERIFY(WaitForPasses(t, 1));
    const uchar* pixels = t->Image32->Picture().constBits();
    t->chkLiveView->click();
    QVERIFY(waitUntil([&] { return t->Image32->Picture().pixel(10, 10) == qRgb(0, 0, 0); }, 5000));
    const qint64 key = t->Image32->Picture().cacheKey();
    pixels = t->Image32->Picture().constBits();
    const int passes = rig.host.passStateReads;
    QVERIFY(waitUntil([&] { return rig.host.passStateReads >= passes + 3; }, 5000));
    QCOMPARE(t->Image32->Picture().cacheKey(), key);
    QCOMPARE(t->Image32->Picture().constBits(), pixels);
    QCOMPARE(t->Image32->Picture().size(), QSize(298, 168));

    // Ticked again, it shows captures as before.
    t->chkLiveView->click();
    QVERIFY(waitUntil([&] { return t->Image32->Picture().pixel(10, 10) == kCaptured; }, 5000));
}

void TestMonitorScreen::pictureSizeFollowsTheGrabber_data()
{
    QTest::addColumn<bool>("serverScales");
    QTest::addColumn<QSize>("pictureSize");
    QTest::newRow("scaled before the transfer") << true << QSize(298, 168);
    QTest::newRow("full size") << false << QSize(1920, 1080);
}

// Whatever size the grabber delivers, the tile shows the monitor in the same place and
// the marker on the same monitor pixel.
void TestMonitorScreen::pictureSizeFollowsTheGrabber()
{
    QFETCH(bool, serverScales);
    QFETCH(QSize, pictureSize);
    g_stats.scales = serverScales;
    Rig rig;
    TfMonitorScreen* t = rig.tile(true, QStringLiteral("DP-1"));
    QCursor::setPos(640, 360);
    t->Start_ScreenUpdate_Task();
    QVERIFY(WaitForPasses(t, 1));
    QCOMPARE(t->Image32->Picture().size(), pictureSize);
    QCOMPARE(t->Image32->SourceSize(), QSize(1920, 1080));
    // 168 high at the panel's width of 300: 298 wide, centred.
    QCOMPARE(t->Image32->PictureRect(), QRect(1, 0, 298, 168));
    QCOMPARE(t->Image32->Marker(), std::optional<QPoint>(QPoint(640, 360)));
    const QImage shown = t->Image32->grab().toImage();
    QCOMPARE(shown.pixel(1 + 640 * 298 / 1920, 360 * 168 / 1080), qRgb(255, 0, 0));
    QCOMPARE(shown.pixel(100, 47), kCaptured);  // the disc's radius is 30 monitor pixels: 4.7
    QCOMPARE(shown.pixel(200, 120), kCaptured);
    QCOMPARE(shown.pixel(0, 84), qRgb(192, 192, 192));
}

// A capture that fails leaves the last picture on show (not an older one); the marker
// still follows the cursor.
void TestMonitorScreen::failedCaptureKeepsTheLastPicture()
{
    Rig rig;
    TfMonitorScreen* t = rig.tile(true, QStringLiteral("HDMI-1"));
    QCursor::setPos(1920 + 100, 100);
    t->Start_ScreenUpdate_Task();
    QVERIFY(WaitForPasses(t, 2));
    g_stats.fails = true;
    // Two passes later a capture that was under way has been shown too.
    int passes = rig.host.passStateReads;
    QVERIFY(waitUntil([&] { return rig.host.passStateReads >= passes + 4; }, 5000));
    const qint64 key = t->Image32->Picture().cacheKey();
    passes = rig.host.passStateReads;
    QCursor::setPos(1920 + 500, 400);
    QVERIFY(waitUntil([&] { return rig.host.passStateReads >= passes + 6; }, 5000));
    QCOMPARE(t->Image32->Picture().cacheKey(), key);
    QCOMPARE(t->Image32->Marker(), std::optional<QPoint>(QPoint(500, 400)));
    g_stats.fails = false;
    QVERIFY(WaitForPasses(t, 1));
}

void TestMonitorScreen::restartDuringLongWaitLeavesOneLoop()
{
    Rig rig;
    TfMonitorScreen* t = rig.tile(true, QStringLiteral("DP-1"));
    t->chkLiveView->setChecked(false);
    t->Start_ScreenUpdate_Task();
    QVERIFY(waitUntil([] { return g_stats.created == 1; }, 2000));
    QTest::qWait(100);  // now inside the 400 ms wait
    t->Start_ScreenUpdate_Task();
    t->Start_ScreenUpdate_Task();
    // The middle run may be taken back before it began; the last one always runs.
    QVERIFY(waitUntil([] { return g_stats.created >= 2 && g_stats.alive == 1; }, 5000));
    QTest::qWait(100);
    QVERIFY(g_stats.created <= 3);
    QCOMPARE(g_stats.alive.load(), 1);
    QCOMPARE(g_stats.maxAlive.load(), 1);
    QVERIFY(t->IsCaptureRunning());
    QVERIFY(!t->IsStopSet());
    t->SetStop();
    QVERIFY(t->IsStopSet());
    QVERIFY(waitUntil([&] { return !t->IsCaptureRunning(); }, 2000));
    QCOMPARE(g_stats.alive.load(), 0);
}

void TestMonitorScreen::destroyingTileWaitsForItsLoop()
{
    Rig rig;
    QPointer<TfMonitorScreen> t = rig.tile(true, QStringLiteral("DP-1"));
    g_stats.grabSleepMs = 150;  // the loop is inside a capture into the tile's bitmap
    t->Start_ScreenUpdate_Task();
    QVERIFY(waitUntil([] { return g_stats.inGrab.load(); }, 2000));
    int aliveAtDestruction = -1;
    connect(t.data(), &QObject::destroyed, [&] { aliveAtDestruction = g_stats.alive; });
    delete t.data();
    QCOMPARE(aliveAtDestruction, 0);  // the loop (and its grabber) ended before the tile went
    QVERIFY(rig.listV.Tile(0) == nullptr);
    QCOMPARE(rig.listV.Count(), 3);
}

void TestMonitorScreen::minimizedStopsCapturing()
{
    Rig rig;
    TfMonitorScreen* t = rig.tile(true, QStringLiteral("HDMI-1"));
    t->Start_ScreenUpdate_Task();
    QVERIFY(WaitForPasses(t, 2));
    rig.host.minimized = true;
    const int grabs = g_stats.grabs;
    const qint64 picture = t->Image32->Picture().cacheKey();
    QTest::qWait(700);  // two minimized passes; about ten while capturing
    // Only a capture already under way at the moment of minimizing may still end.
    QVERIFY(g_stats.grabs - grabs <= 1);
    QCOMPARE(t->Image32->Picture().cacheKey(), picture);  // the last picture stays
    const int grabsMinimized = g_stats.grabs;
    rig.host.minimized = false;
    QVERIFY(waitUntil([&] { return g_stats.grabs > grabsMinimized; }, 3000));
    QVERIFY(WaitForPasses(t, 1));
}

// Minimizing hides every child of the window for a while (spontaneous hide and show
// events); the tiles' loops go on and capture again once the window is back.
void TestMonitorScreen::minimizingTheWindowKeepsTheLoop()
{
    Rig rig;
    TfMonitorScreen* t = rig.tile(true, QStringLiteral("DP-1"));
    t->Start_ScreenUpdate_Task();
    QVERIFY(WaitForPasses(t, 1));
    rig.host.minimized = true;
    rig.areaV.showMinimized();
    QVERIFY(waitUntil([&] { return rig.areaV.isMinimized(); }, 5000));
    QVERIFY(!t->testAttribute(Qt::WA_Mapped));  // the tile was hidden with the window
    QVERIFY(!t->IsStopSet());
    rig.areaV.showNormal();
    rig.host.minimized = false;
    QVERIFY(waitUntil([&] { return t->testAttribute(Qt::WA_Mapped); }, 5000));
    QVERIFY(!t->IsStopSet());
    QVERIFY(WaitForPasses(t, 1));
}

// The tile finds its monitor by device name at every pass. While no monitor of that name
// is connected it captures nothing, greys its last picture and drops the marker and the
// primary mark; once the monitor is back it shows it again.
void TestMonitorScreen::followMonitorTakesTheCurrentRectangle_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");
    // The tile last saw the monitor at 1920x1200 +1920+0.
    QTest::newRow("monitor with another mode now") << QStringLiteral("HDMI-1") << QRect(1920, 0, 1280, 1024)
                                                   << QStringLiteral("1280 x 1024");
    QTest::newRow("monitor not connected") << QStringLiteral("DP-9") << QRect(1920, 0, 1920, 1200)
                                           << QStringLiteral("1920 x 1200");
}

void TestMonitorScreen::followMonitorTakesTheCurrentRectangle()
{
    QFETCH(QString, device);
    QFETCH(QRect, rect);
    QFETCH(QString, caption);
    Rig rig;
    TfMonitorScreen* t = rig.tile(true, QStringLiteral("HDMI-1"));
    QVERIFY(t);
    QCOMPARE(t->Label_MonSize->text(), QStringLiteral("1280 x 1024"));
    ScreenInfo seen = t->FMonitorInfo;
    seen.deviceName = device;
    seen.rect = QRect(1920, 0, 1920, 1200);
    t->SetMonitorInfo(seen);
    QCOMPARE(t->Label_MonSize->text(), QStringLiteral("1920 x 1200"));
    t->FollowMonitor();
    QCOMPARE(t->FMonitorInfo.rect, rect);
    QCOMPARE(QSize(t->FMonitorWidth, t->FMonitorHeight), rect.size());
    QCOMPARE(t->Label_MonSize->text(), caption);
    QCOMPARE(t->FMonitorInfo.deviceName, device);
}

void TestMonitorScreen::monitorGoneShowsNothingUntilBack()
{
    Rig rig;
    TfMonitorScreen* t = rig.tile(true, QStringLiteral("DP-1"));
    QCursor::setPos(640, 360);
    t->Start_ScreenUpdate_Task();
    QVERIFY(WaitForPasses(t, 1));
    QCOMPARE(t->L_MonPrimary->text(), QStringLiteral("Primary"));
    const QSize before = t->size();

    t->FMonitorInfo.deviceName = QStringLiteral("DP-9");  // as if DP-1 were unplugged
    QVERIFY(!t->Monitor());
    QVERIFY(waitUntil([&] { return t->Image32->IsGreyedOut(); }, 5000));
    const int grabs = g_stats.grabs;
    const QRgb grey = t->Image32->Picture().pixel(10, 10);
    QVERIFY(qRed(grey) == qGreen(grey) && qGreen(grey) == qBlue(grey));
    QVERIFY(grey != kCaptured);
    QCOMPARE(t->Image32->Marker(), std::nullopt);
    QCOMPARE(t->L_MonPrimary->text(), QString());
    t->AdjustSizeToMonitor();
    QCOMPARE(t->size(), before);
    const int passes = rig.host.passStateReads;
    QVERIFY(waitUntil([&] { return rig.host.passStateReads >= passes + 3; }, 5000));
    QCOMPARE(g_stats.grabs.load(), grabs);  // at most the capture under way was finished
    QVERIFY(t->IsCaptureRunning());

    t->FMonitorInfo.deviceName = QStringLiteral("DP-1");  // back again
    QVERIFY(waitUntil([&] { return t->Image32->Picture().pixel(10, 10) == kCaptured; }, 5000));
    QVERIFY(!t->Image32->IsGreyedOut());
    QCOMPARE(t->Image32->Marker(), std::optional<QPoint>(QPoint(640, 360)));
    QCOMPARE(t->L_MonPrimary->text(), QStringLiteral("Primary"));

    // A tile whose monitor is gone before its first picture stays silver.
    TfMonitorScreen* never = rig.tile(true, QStringLiteral("DP-2"));
    never->FMonitorInfo.deviceName = QStringLiteral("DP-9");
    never->Start_ScreenUpdate_Task();
    QVERIFY(waitUntil([&] { return never->Image32->IsGreyedOut(); }, 5000));
    QVERIFY(never->Image32->Picture().isNull());

    // Hiding the panel stops a running tile.
    TfMonitorScreen* other = rig.tile(true, QStringLiteral("HDMI-1"));
    other->Start_ScreenUpdate_Task();
    QVERIFY(!other->IsStopSet());
    rig.areaV.hide();
    QVERIFY(other->IsStopSet());
    QVERIFY(waitUntil([&] { return !other->IsCaptureRunning(); }, 5000));
}

QTEST_MAIN(TestMonitorScreen)
#include "tst_monitor_screen.moc"
