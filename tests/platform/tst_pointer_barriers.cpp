// The mouse restriction's arithmetic and its behaviour without an X server (offscreen).
#include "platform/pointer_barriers.h"
#include "platform/xcb_util.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

// Test cases for ClampToRect, for PutCursorInside, and for TPointerBarriers doing nothing without
// an X connection.
class TestPointerBarriers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clampToRect_data();
    void clampToRect();
    void putCursorInside_data();
    void putCursorInside();
    void barriersOffX11DoNothing();
};

void TestPointerBarriers::clampToRect_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("expected");
    const QRect primary(0, 0, 1920, 1080);
    // The offset rect spans x from -1280 to -1 and y from 200 to 1223, since a QRect's right and
    // bottom are left plus width minus one.
    const QRect offset(-1280, 200, 1280, 1024);  // left of the primary, lower
    QTest::newRow("inside") << primary << QPoint(960, 540) << QPoint(960, 540);
    QTest::newRow("top-left corner") << primary << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("bottom-right pixel") << primary << QPoint(1919, 1079) << QPoint(1919, 1079);
    // For width 1920, QRect::right() is 1919, so a point at x = 1920 comes back to 1919 and not to
    // 1920.
    QTest::newRow("one past the right") << primary << QPoint(1920, 500) << QPoint(1919, 500);
    QTest::newRow("one past the bottom") << primary << QPoint(500, 1080) << QPoint(500, 1079);
    QTest::newRow("far right and below") << primary << QPoint(4000, 3000) << QPoint(1919, 1079);
    QTest::newRow("negative") << primary << QPoint(-50, -7) << QPoint(0, 0);
    QTest::newRow("offset rect, right of it") << offset << QPoint(100, 300) << QPoint(-1, 300);
    QTest::newRow("offset rect, above it") << offset << QPoint(-500, 0) << QPoint(-500, 200);
    // Worked: (-2000, 1500) takes x up to the left edge -1280 and y down to the bottom 200 + 1024
    // - 1 = 1223.
    QTest::newRow("offset rect, below it") << offset << QPoint(-2000, 1500) << QPoint(-1280, 1223);
    // A default QRect is empty, and the point comes back unchanged rather than being clamped into
    // that empty range.
    QTest::newRow("empty rect leaves the point") << QRect() << QPoint(4000, 3000) << QPoint(4000, 3000);
    QTest::newRow("one pixel") << QRect(10, 20, 1, 1) << QPoint(0, 100) << QPoint(10, 20);
}

void TestPointerBarriers::clampToRect()
{
    QFETCH(QRect, rect);
    QFETCH(QPoint, point);
    QFETCH(QPoint, expected);
    QCOMPARE(ClampToRect(point, rect), expected);
}

void TestPointerBarriers::putCursorInside_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("inside stays") << QPoint(100, 200) << false << QPoint(100, 200);
    // Only x leaves the primary screen here, so the cursor lands on its last column, 1919, and y
    // 300 stays.
    QTest::newRow("on the second monitor") << QPoint(2500, 300) << true << QPoint(1919, 300);
    QTest::newRow("on the third monitor") << QPoint(3600, 700) << true << QPoint(1919, 700);
}

void TestPointerBarriers::putCursorInside()
{
    QFETCH(QPoint, start);
    QFETCH(bool, moved);
    QFETCH(QPoint, expected);
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(primary, QRect(0, 0, 1920, 1080));
    QCursor::setPos(start);
    // This check makes sure setPos took effect on this platform before PutCursorInside is judged.
    QCOMPARE(QCursor::pos(), start);
    // PutCursorInside returns true only when it had to move the cursor; a start already inside
    // gives false.
    QCOMPARE(PutCursorInside(primary), moved);
    QCOMPARE(QCursor::pos(), expected);
}

void TestPointerBarriers::barriersOffX11DoNothing()
{
    // This test needs a platform with no X connection; under xcb this check fails.
    QVERIFY(!QtX11Connection());
    TPointerBarriers barriers;
    QVERIFY(!barriers.IsSupported());
    // Without support, SetRect fails; afterwards Rect() stays empty and Clear() leaves the object
    // inactive.
    QVERIFY(!barriers.SetRect({0, 0, 1920, 1080}));
    QVERIFY(!barriers.IsActive());
    QCOMPARE(barriers.Rect(), QRect());
    barriers.Clear();
    QVERIFY(!barriers.IsActive());
}

QTEST_MAIN(TestPointerBarriers)
#include "tst_pointer_barriers.moc"
