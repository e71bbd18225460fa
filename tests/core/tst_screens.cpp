/*
 * Tests the screen helpers against the offscreen platform's three configured screens. It checks
 * counting and indexing them, finding one by exact name, mapping a point to the screen that
 * contains it, and computing a screen's work area.
 */
#include "core/screens.h"

#include <QGuiApplication>
#include <QTest>

// Runs on the offscreen platform with the three screens of tests/screens.json
// (the offscreen platform lists them primary first, then by name).
class TestScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsTheSystemScreens();
    void outOfRangeIsNoMonitor_data();
    void outOfRangeIsNoMonitor();
    void monitorAtAPoint_data();
    void monitorAtAPoint();
    void withoutAWindowManagerTheWorkAreaIsQts();
};

void TestScreens::listsTheSystemScreens()
{
    QCOMPARE(ScreenCount(), 3);
    const auto first = ScreenAt(0);
    QVERIFY(first);
    QCOMPARE(first->deviceName, QStringLiteral("DP-1"));
    QCOMPARE(first->rect, QRect(0, 0, 1920, 1080));
    QVERIFY(first->primary);
    const int hdmi = ScreenIndexByName(QStringLiteral("HDMI-1"));
    // The primary takes index 0, so HDMI-1 must sit at a later index.
    QVERIFY(hdmi > 0);
    const auto second = ScreenAt(hdmi);
    QVERIFY(second);
    QCOMPARE(second->index, hdmi);
    QCOMPARE(second->deviceName, QStringLiteral("HDMI-1"));
    QCOMPARE(second->rect, QRect(1920, 0, 1280, 1024));
    QVERIFY(!second->primary);
    QVERIFY(ScreenIndexByName(QStringLiteral("DP-2")) > 0);
    QCOMPARE(ScreenIndexByName(QStringLiteral("dp-2")), -1);  // exact names only
    QCOMPARE(ScreenIndexByName(QStringLiteral("DP")), -1);
}

void TestScreens::outOfRangeIsNoMonitor_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    // 3 equals ScreenCount, which is one past the last valid index.
    QTest::newRow("count") << 3;
    QTest::newRow("far") << 1000;
}

void TestScreens::outOfRangeIsNoMonitor()
{
    QFETCH(int, index);
    QVERIFY(!ScreenAt(index));
    QVERIFY(!ScreenPtr(index));
}

void TestScreens::monitorAtAPoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("monitor");
    QTest::newRow("the primary's centre") << QPoint(959, 539) << "DP-1";
    QTest::newRow("the second's first pixel") << QPoint(1920, 0) << "HDMI-1";
    // Expected to be DP-2's bottom-right pixel; it is inside the rectangle because QRect's right
    // and bottom edges are inclusive.
    QTest::newRow("the third's last pixel") << QPoint(4223, 767) << "DP-2";
    // Points outside every screen, such as below DP-2 or at a negative x, fall back to the primary
    // rather than giving no screen.
    QTest::newRow("below the third, on no monitor: the primary") << QPoint(3300, 900) << "DP-1";
    QTest::newRow("left of everything: the primary") << QPoint(-50, 10) << "DP-1";
}

void TestScreens::monitorAtAPoint()
{
    QFETCH(QPoint, point);
    QFETCH(QString, monitor);
    const auto screen = ScreenAtPoint(point);
    QVERIFY(screen);
    QCOMPARE(screen->deviceName, monitor);
}

void TestScreens::withoutAWindowManagerTheWorkAreaIsQts()
{
    const auto second = ScreenAt(ScreenIndexByName(QStringLiteral("HDMI-1")));
    QVERIFY(second);
    // For a record that still matches its screen, WorkAreaOf is expected to give that QScreen's
    // availableGeometry.
    QCOMPARE(WorkAreaOf(*second), ScreenPtr(second->index)->availableGeometry());
    // A record taken before its monitor changed keeps to its own rectangle.
    ScreenInfo before = *second;
    // Changing only rect makes the record disagree with the live screen, and the expected work
    // area is then that rect unchanged.
    before.rect = QRect(1920, 0, 1024, 768);
    QCOMPARE(WorkAreaOf(before), before.rect);
}

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
