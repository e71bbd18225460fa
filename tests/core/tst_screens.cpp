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
    QTest::newRow("count") << 3;
    QTest::newRow("far") << 1000;
}

void TestScreens::outOfRangeIsNoMonitor()
{
    QFETCH(int, index);
    QVERIFY(!ScreenAt(index));
    QVERIFY(!ScreenPtr(index));
}

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
