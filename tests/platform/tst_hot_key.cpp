// The hot key's key table, and the hot key without an X server (offscreen): it stays
// unregistered, silent and harmless.
#include "platform/hot_key.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

// Test cases for the hot key's Qt-key-to-keysym table and for a hot key built where no X
// connection exists.
class TestHotKey : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysym_data();
    void keysym();
    void offscreenRegistersNothing();
};

void TestHotKey::keysym_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<uint>("expected");
    QTest::newRow("M") << int(Qt::Key_M) << 0x6du;
    QTest::newRow("A") << int(Qt::Key_A) << 0x61u;
    QTest::newRow("Z") << int(Qt::Key_Z) << 0x7au;
    QTest::newRow("0") << int(Qt::Key_0) << 0x30u;
    QTest::newRow("9") << int(Qt::Key_9) << 0x39u;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0xffbeu;
    QTest::newRow("F12") << int(Qt::Key_F12) << 0xffc9u;
    QTest::newRow("F35") << int(Qt::Key_F35) << 0xffe0u;
    QTest::newRow("Left") << int(Qt::Key_Left) << 0xff51u;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0xff54u;
    QTest::newRow("Space") << int(Qt::Key_Space) << 0x20u;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 0xffffu;
    // The last three rows expect 0: the table answers 0 for a key it does not map, here a Latin-1
    // letter, a modifier on its own and Qt::Key_unknown.
    QTest::newRow("Latin-1 letter") << int(Qt::Key_Eacute) << 0u;
    QTest::newRow("a modifier alone") << int(Qt::Key_Control) << 0u;
    QTest::newRow("unknown") << int(Qt::Key_unknown) << 0u;
}

void TestHotKey::keysym()
{
    QFETCH(int, key);
    QFETCH(uint, expected);
    QCOMPARE(KeysymForQtKey(key), expected);
}

void TestHotKey::offscreenRegistersNothing()
{
    auto hotKey = std::make_unique<TGlobalHotKey>(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!hotKey->IsRegistered());
    QSignalSpy spy(hotKey.get(), &TGlobalHotKey::activated);
    // An X key press of any kind is not taken for the hot key.
    xcb_key_press_event_t press{};
    press.response_type = XCB_KEY_PRESS;
    press.detail = 58;
    // The press carries the Control and Mod1 state bits, so the filter sees a modified key, not
    // only a bare one.
    press.state = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // A false return leaves the event to other filters; the spy's zero count confirms that no
    // activation was emitted.
    QVERIFY(!hotKey->nativeEventFilter("xcb_generic_event_t", &press, nullptr));
    QCOMPARE(spy.count(), 0);
    // An empty window list shows that the failed registration opened no window of any kind.
    QVERIFY(QGuiApplication::topLevelWindows().isEmpty());
    // The explicit reset runs the destructor of the unregistered hot key inside this test
    // function.
    hotKey.reset();
}

QTEST_MAIN(TestHotKey)
#include "tst_hot_key.moc"
