// The free part of each monitor from what the window manager tells: its panels' reserved
// strips laid on the monitor each belongs to, and its one work-area rectangle for all
// monitors only where no strip explains it. The monitors are those of the virtual test
// display: three side by side, of three heights.
#include "platform/work_area.h"

#include <QGuiApplication>
#include <QTest>

#include <vector>

using Values = std::vector<uint32_t>;
using ValueLists = std::vector<Values>;
// Registering both vector types lets QTest data columns and QFETCH carry them; without it,
// addColumn<Values> does not compile.
Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(ValueLists)

namespace {

// The root spans the three monitors side by side, 1920 + 1280 + 1024 = 4224 pixels wide, and is as
// tall as the tallest, 1080.
const QSize kRoot(4224, 1080);
const QRect kPrimary(0, 0, 1920, 1080);
// Every monitor starts at y 0, so the second leaves 1080 - 1024 = 56 root rows below it and the
// third leaves 1080 - 768 = 312.
const QRect kSecond(1920, 0, 1280, 1024);
const QRect kThird(3200, 0, 1024, 768);

// _NET_WM_STRUT_PARTIAL of a panel along one edge, over root pixels `first` to `last`.
Values left(uint32_t width, uint32_t first, uint32_t last) { return {width, 0, 0, 0, first, last, 0, 0, 0, 0, 0, 0}; }
// Each builder fills one width slot and its start-end pair at slots 4 + 2 × edge and 5 + 2 × edge,
// in the order left, right, top, bottom; bottom writes slots 3, 10 and 11.
Values right(uint32_t width, uint32_t first, uint32_t last) { return {0, width, 0, 0, 0, 0, first, last, 0, 0, 0, 0}; }
Values top(uint32_t width, uint32_t first, uint32_t last) { return {0, 0, width, 0, 0, 0, 0, 0, first, last, 0, 0}; }
Values bottom(uint32_t width, uint32_t first, uint32_t last) { return {0, 0, 0, width, 0, 0, 0, 0, 0, 0, first, last}; }

// 40-pixel panels at the bottom of every monitor, as their strips count from the root's
// bottom edge, and the one work area a manager makes of them.
const ValueLists kBottomPanels{bottom(40, 0, 1919), bottom(1080 - 1024 + 40, 1920, 3199), bottom(1080 - 768 + 40, 3200, 4223)};
// The strips reach 40, 96 and 352 rows up from the root's bottom, so one rectangle clear of all of
// them stops at 1080 - 352 = 728, too short for the first two monitors.
const QRect kBottomPanelsArea(0, 0, 4224, 728);
// 32-pixel panels at the top of every monitor.
const ValueLists kTopPanels{top(32, 0, 1919), top(32, 1920, 3199), top(32, 3200, 4223)};

}  // namespace

class TestWorkArea : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strutsOfAProperty_data();
    void strutsOfAProperty();
    void workAreaOnAMonitor_data();
    void workAreaOnAMonitor();
    void unmanagedWindowsAlongAnEdge_data();
    void unmanagedWindowsAlongAnEdge();
    void offTheXcbPlatformNothingIsRead();
};

void TestWorkArea::strutsOfAProperty_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("struts");  // edge width first-last, one per strip
    QTest::newRow("a bottom panel") << bottom(40, 0, 1919) << "bottom 40 0-1919";
    // Slot 0 holds the left width 60 with range 0-1023 in slots 4 and 5, and slot 2 holds the top
    // width 31 with range 1920-3199 in slots 8 and 9.
    QTest::newRow("a left and a top strip") << Values{60, 0, 31, 0, 0, 1023, 0, 0, 1920, 3199, 0, 0}
                                            << "left 60 0-1023, top 31 1920-3199";
    // Four values carry no ranges, so each strip is expected to run the whole root side: rows
    // 0-1079 and columns 0-4223, which is why the root size is passed in.
    QTest::newRow("the old four values span each whole edge") << Values{0, 24, 0, 30} << "right 24 0-1079, bottom 30 0-4223";
    QTest::newRow("nothing reserved") << Values(12, 0) << "";
    QTest::newRow("a value no window means") << Values{0xFFFFFFFFu, 0, 0, 0} << "";
    // Three values fit neither the four- nor the twelve-value layout, so even the nonzero 32 is
    // expected to yield nothing.
    QTest::newRow("a count of neither kind") << Values{0, 0, 32} << "";
    QTest::newRow("none") << Values{} << "";
}

void TestWorkArea::strutsOfAProperty()
{
    QFETCH(Values, values);
    QFETCH(QString, struts);
    QStringList seen;
    for (const TStrut& s : StrutsOf(values, kRoot)) {
        // The names are indexed by the numeric edge value, so their order must follow the order of
        // the edge values for the expected texts to hold.
        const char* edge[] = {"left", "right", "top", "bottom"};
        seen << QStringLiteral("%1 %2 %3-%4").arg(QLatin1String(edge[int(s.edge)])).arg(s.width).arg(s.first).arg(s.last);
    }
    QCOMPARE(seen.join(QStringLiteral(", ")), struts);
}

void TestWorkArea::workAreaOnAMonitor_data()
{
    QTest::addColumn<ValueLists>("panels");  // each panel's property
    QTest::addColumn<QRect>("netWorkArea");
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<QRect>("expected");
    // The primary reaches the root's bottom, so only its own 40-row strip counts: 1080 - 40 =
    // 1040, not the work area's 728.
    QTest::newRow("bottom panels: the primary loses its own, not the lowest one's")
        << kBottomPanels << kBottomPanelsArea << kPrimary << QRect(0, 0, 1920, 1040);
    // This strip ends 96 rows above the root's bottom, at 1080 - 96 = 984, which leaves 984 of the
    // monitor's 1024 rows.
    QTest::newRow("bottom panels: a monitor shorter than the root")
        << kBottomPanels << kBottomPanelsArea << kSecond << QRect(1920, 0, 1280, 984);
    QTest::newRow("bottom panels: the monitor whose panel made the one work area")
        << kBottomPanels << kBottomPanelsArea << kThird << QRect(3200, 0, 1024, 728);
    // The work area stops at x 3200 and says nothing about the third monitor, so its strip alone
    // cuts it to 728.
    QTest::newRow("bottom panels, a work area that leaves out the monitor right of it: its panel still")
        << kBottomPanels << QRect(0, 0, 3200, 984) << kThird << QRect(3200, 0, 1024, 728);
    QTest::newRow("bottom panels, a work area that ends at the monitor's right edge")
        << kBottomPanels << QRect(0, 0, 3200, 984) << kSecond << QRect(1920, 0, 1280, 984);
    QTest::newRow("top panels on every monitor")
        << kTopPanels << QRect(0, 32, 4224, 1048) << kSecond << QRect(1920, 32, 1280, 992);
    // The work area starts 8 rows below what the strips explain, and that margin is expected to be
    // kept: 1080 - 40 = 1040 rows.
    QTest::newRow("the manager's own margin beyond the panels")
        << kTopPanels << QRect(0, 40, 4224, 1040) << kPrimary << QRect(0, 40, 1920, 1040);
    QTest::newRow("a task bar that reserves no strip the manager lists: the work area's edge")
        << ValueLists{} << QRect(0, 0, 4224, 1054) << kPrimary << QRect(0, 0, 1920, 1054);
    QTest::newRow("that edge lies below a shorter monitor")
        << ValueLists{} << QRect(0, 0, 4224, 1054) << kThird << kThird;
    // The strip reaches 1920 + 60 = 1980 columns from the left, across the whole primary, yet the
    // primary stays whole because the panel sits on the second monitor, where 1280 - 60 = 1220
    // columns are left.
    QTest::newRow("a panel at the left of the second monitor reserves nothing on the first")
        << ValueLists{left(1920 + 60, 0, 1023)} << QRect(1980, 0, 2244, 1080) << kPrimary << kPrimary;
    QTest::newRow("a panel at the left of the second monitor")
        << ValueLists{left(1920 + 60, 0, 1023)} << QRect(1980, 0, 2244, 1080) << kSecond << QRect(1980, 0, 1220, 1024);
    // The strip reaches 4224 - 1920 + 50 = 2354 columns from the root's right edge, so the free
    // part ends at 4224 - 2354 = 1870.
    QTest::newRow("a panel at the right of the primary")
        << ValueLists{right(4224 - 1920 + 50, 0, 1079)} << QRect(0, 0, 1870, 1080) << kPrimary << QRect(0, 0, 1870, 1080);
    QTest::newRow("a panel at the right of the primary reserves nothing on the third")
        << ValueLists{right(4224 - 1920 + 50, 0, 1079)} << QRect(0, 0, 1870, 1080) << kThird << kThird;
    QTest::newRow("an old-style strip along the whole bottom, on the monitor that reaches down there")
        << ValueLists{{0, 0, 0, 30}} << QRect(0, 0, 4224, 1050) << kPrimary << QRect(0, 0, 1920, 1050);
    // The second monitor ends at row 1023, above the strip's top at 1050, so it stays whole.
    QTest::newRow("an old-style strip along the whole bottom ends below a shorter monitor")
        << ValueLists{{0, 0, 0, 30}} << QRect(0, 0, 4224, 1050) << kSecond << kSecond;
    QTest::newRow("panels on both sides of one monitor")
        << ValueLists{top(32, 1920, 3199), bottom(1080 - 1024 + 40, 1920, 3199)} << QRect(0, 32, 4224, 952) << kSecond
        << QRect(1920, 32, 1280, 952);
    QTest::newRow("a work area beside the monitor leaves it whole")
        << ValueLists{} << QRect(0, 0, 1920, 1080) << kSecond << kSecond;
    QTest::newRow("neither panels nor a work area") << ValueLists{} << QRect() << kPrimary << kPrimary;
}

// Each panel's values pass through StrutsOf before WorkAreaOn, so every row checks the two
// together.
void TestWorkArea::workAreaOnAMonitor()
{
    QFETCH(ValueLists, panels);
    QFETCH(QRect, netWorkArea);
    QFETCH(QRect, monitor);
    QFETCH(QRect, expected);
    TWorkAreaFacts facts;
    facts.root = kRoot;
    facts.netWorkArea = netWorkArea;
    for (const Values& v : panels)
        for (const TStrut& s : StrutsOf(v, kRoot))
            facts.struts.push_back(s);
    QCOMPARE(WorkAreaOn(monitor, facts), expected);
}

// These windows carry no strips; the rows expect a window lying along a monitor's edge to cut it
// and other windows to be ignored.
void TestWorkArea::unmanagedWindowsAlongAnEdge_data()
{
    QTest::addColumn<QRect>("window");  // unmanaged, shown
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<QRect>("expected");
    // fluxbox's toolbar, 1 pixel of border around it, at the bottom of the second monitor.
    const QRect toolbar(1920, 1004, 1280, 20);
    QTest::newRow("a toolbar at the bottom of the second monitor")
        << toolbar << kSecond << QRect(1920, 0, 1280, 1004);
    QTest::newRow("that toolbar leaves the primary whole") << toolbar << kPrimary << kPrimary;
    QTest::newRow("a bar at the top, half as wide as the monitor")
        << QRect(3200, 0, 512, 24) << kThird << QRect(3200, 24, 1024, 744);
    QTest::newRow("a bar at the left") << QRect(0, 100, 48, 800) << kPrimary << QRect(48, 0, 1872, 1080);
    QTest::newRow("a bar at the right") << QRect(3160, 0, 40, 1024) << kSecond << QRect(1920, 0, 1240, 1024);
    // The menu covers 900 of 1920 columns, under half the edge, so it is ignored; the next rows
    // leave out a window that touches neither the top nor the bottom and one deeper than 1080 / 4
    // = 270 rows.
    QTest::newRow("a menu along the bottom, shorter than half the edge")
        << QRect(100, 1000, 900, 80) << kPrimary << kPrimary;
    QTest::newRow("a wide window off the edges") << QRect(0, 500, 1920, 40) << kPrimary << kPrimary;
    QTest::newRow("a window deeper than a quarter of the monitor")
        << QRect(0, 700, 1920, 380) << kPrimary << kPrimary;
    QTest::newRow("the whole monitor (a full-screen window of another program)")
        << kPrimary << kPrimary << kPrimary;
}

void TestWorkArea::unmanagedWindowsAlongAnEdge()
{
    QFETCH(QRect, window);
    QFETCH(QRect, monitor);
    QFETCH(QRect, expected);
    TWorkAreaFacts facts;
    facts.root = kRoot;
    // With the work area set to the whole root, only the unmanaged window can cut the monitor.
    facts.netWorkArea = QRect(QPoint(0, 0), kRoot);
    facts.unmanaged = {window};
    QCOMPARE(WorkAreaOn(monitor, facts), expected);
}

void TestWorkArea::offTheXcbPlatformNothingIsRead()
{
    // This check fails unless the test runs under the offscreen platform, where both readers are
    // expected to give nothing.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QVERIFY(!ReadWorkAreaFacts());
    QVERIFY(!FrameExtents(1, 50));
}

QTEST_MAIN(TestWorkArea)
#include "tst_work_area.moc"
