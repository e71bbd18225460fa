// The mouse restriction on a real X server: the pointer is moved through XTEST (xdotool),
// relatively as a mouse does and absolutely as a tablet or a warp does.
#include "platform/pointer_barriers.h"
#include "platform/xcb_util.h"
#include "support/testsupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>

using testsupport::xdotool;

namespace {

// Where the pointer is, asked by another X client; (-1, -1) on failure.
QPoint pointerPos()
{
    QByteArray out;
    if (!xdotool({"getmouselocation", "--shell"}, &out))
        return {-1, -1};
    QPoint p(-1, -1);
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("X="))
            p.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            p.setY(line.mid(2).toInt());
    }
    return p;
}

bool moveTo(const QPoint& p)
{
    return xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
}

bool moveBy(const QPoint& d)
{
    return xdotool({"mousemove_relative", "--", QString::number(d.x()), QString::number(d.y())});
}

// Where a mouse move by `d` from `start` leaves the pointer; (-1, -1) on failure.
QPoint pushed(const QPoint& start, const QPoint& d)
{
    if (!moveTo(start) || pointerPos() != start || !moveBy(d))
        return {-1, -1};
    return pointerPos();
}

}  // namespace

class TestPointerBarriersDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void relativeMoveStopsAtEdge_data();
    void relativeMoveStopsAtEdge();
    void pointerOutsideMayComeIn();
    void setRectMovesTheBarriers();
    void clearFreesThePointer();
    void destructionFreesThePointer();
    void emptyRectPutsUpNothing();
    void fallbackBringsAbsoluteMoveBack();

private:
    QRect m_primary;
};

void TestPointerBarriersDisplay::initTestCase()
{
    QVERIFY2(QtX11Connection(), "needs the xcb platform on a real X server");
    QScreen* primary = QGuiApplication::primaryScreen();
    QVERIFY(primary);
    m_primary = primary->geometry();
    QCOMPARE(m_primary, QRect(0, 0, 1920, 1080));
    // Another monitor lies to the right: without a barrier the pointer goes on there.
    QVERIFY(QGuiApplication::screenAt(QPoint(1920, 500)) != nullptr);
    TPointerBarriers barriers;
    QVERIFY2(barriers.IsSupported(), "the server lacks XFixes 5 pointer barriers");
}

void TestPointerBarriersDisplay::relativeMoveStopsAtEdge_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<QPoint>("expected");
    const QRect primary(0, 0, 1920, 1080);
    const QRect inner(100, 150, 800, 600);  // right 899, bottom 749
    QTest::newRow("primary, right") << primary << QPoint(900, 500) << QPoint(3000, 0) << QPoint(1919, 500);
    QTest::newRow("inner, right") << inner << QPoint(500, 400) << QPoint(3000, 0) << QPoint(899, 400);
    QTest::newRow("inner, left") << inner << QPoint(500, 400) << QPoint(-3000, 0) << QPoint(100, 400);
    QTest::newRow("inner, down") << inner << QPoint(500, 400) << QPoint(0, 3000) << QPoint(500, 749);
    QTest::newRow("inner, up") << inner << QPoint(500, 400) << QPoint(0, -3000) << QPoint(500, 150);
    QTest::newRow("inner, right from the edge") << inner << QPoint(899, 400) << QPoint(1, 0) << QPoint(899, 400);
}

void TestPointerBarriersDisplay::relativeMoveStopsAtEdge()
{
    QFETCH(QRect, rect);
    QFETCH(QPoint, start);
    QFETCH(QPoint, move);
    QFETCH(QPoint, expected);
    TPointerBarriers barriers;
    QVERIFY(barriers.SetRect(rect));
    QVERIFY(barriers.IsActive());
    QCOMPARE(barriers.Rect(), rect);
    QCOMPARE(pushed(start, move), expected);
}

void TestPointerBarriersDisplay::pointerOutsideMayComeIn()
{
    TPointerBarriers barriers;
    QVERIFY(moveTo({2500, 500}));
    QVERIFY(barriers.SetRect(m_primary));
    QVERIFY(moveBy({-1000, 0}));
    QCOMPARE(pointerPos(), QPoint(1500, 500));
    // Once in, it stays in.
    QVERIFY(moveBy({3000, 0}));
    QCOMPARE(pointerPos(), QPoint(1919, 500));
}

void TestPointerBarriersDisplay::setRectMovesTheBarriers()
{
    TPointerBarriers barriers;
    QVERIFY(barriers.SetRect({100, 150, 800, 600}));
    QVERIFY(barriers.SetRect(m_primary));
    QCOMPARE(barriers.Rect(), m_primary);
    // The former right edge (x = 900) no longer holds, the new one does.
    QCOMPARE(pushed({500, 400}, {3000, 0}), QPoint(1919, 400));
}

void TestPointerBarriersDisplay::clearFreesThePointer()
{
    TPointerBarriers barriers;
    QVERIFY(barriers.SetRect(m_primary));
    barriers.Clear();
    QVERIFY(!barriers.IsActive());
    QCOMPARE(barriers.Rect(), QRect());
    QCOMPARE(pushed({900, 500}, {3000, 0}), QPoint(3900, 500));
}

void TestPointerBarriersDisplay::destructionFreesThePointer()
{
    {
        TPointerBarriers barriers;
        QVERIFY(barriers.SetRect(m_primary));
        QCOMPARE(pushed({900, 500}, {3000, 0}), QPoint(1919, 500));
    }
    // The program's X connection lives on: the barriers went with the object itself.
    QCOMPARE(pushed({900, 500}, {3000, 0}), QPoint(3900, 500));
}

void TestPointerBarriersDisplay::emptyRectPutsUpNothing()
{
    TPointerBarriers barriers;
    QVERIFY(barriers.SetRect(m_primary));
    QVERIFY(!barriers.SetRect(QRect()));
    QVERIFY(!barriers.IsActive());
    QCOMPARE(pushed({900, 500}, {3000, 0}), QPoint(3900, 500));
}

void TestPointerBarriersDisplay::fallbackBringsAbsoluteMoveBack()
{
    TPointerBarriers barriers;
    QVERIFY(barriers.SetRect(m_primary));
    // An absolute move passes the barriers...
    QVERIFY(moveTo({2500, 300}));
    QCOMPARE(pointerPos(), QPoint(2500, 300));
    // ...and the timer's check brings the pointer back to the nearest point inside.
    QVERIFY(PutCursorInside(m_primary));
    QCOMPARE(pointerPos(), QPoint(1919, 300));
    QVERIFY(!PutCursorInside(m_primary));
    QCOMPARE(pointerPos(), QPoint(1919, 300));
    QVERIFY(moveTo({3600, 700}));  // on the third monitor
    QCOMPARE(pointerPos(), QPoint(3600, 700));
    QVERIFY(PutCursorInside(m_primary));
    QCOMPARE(pointerPos(), QPoint(1919, 700));
}

QTEST_MAIN(TestPointerBarriersDisplay)
#include "tst_pointer_barriers_display.moc"
