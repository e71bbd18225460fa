// The system-wide hot key on a real X server, pressed through XTEST (xdotool) while a window
// of another X client has the keyboard focus, and taken away by another client first.
#include "platform/hot_key.h"
#include "platform/xcb_util.h"
#include "support/other_client.h"
#include "support/testsupport.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::OtherClient;
using testsupport::waitUntil;
using testsupport::xdotool;

namespace {

constexpr xcb_keysym_t KeysymM = 'm';
constexpr xcb_keysym_t KeysymAltL = 0xffe9;
constexpr xcb_keysym_t KeysymNumLock = 0xff7f;

// Counts the presses of one key that reach the root window, before any other filter sees
// them (a filter installed later runs first).
class PressCounter : public QAbstractNativeEventFilter {
public:
    explicit PressCounter(xcb_keycode_t code) : m_code(code) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* ev = static_cast<const xcb_key_press_event_t*>(message);
        if (type == "xcb_generic_event_t" && (ev->response_type & 0x7f) == XCB_KEY_PRESS && ev->detail == m_code)
            ++presses;
        return false;
    }
    int presses = 0;

private:
    xcb_keycode_t m_code;
};

}  // namespace

class TestHotKeyDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void pressFiresOnce_data();
    void pressFiresOnce();
    void heldKeyFiresOnce();
    void otherModifiersDoNotFire_data();
    void otherModifiersDoNotFire();
    void heldByAnotherClient_data();
    void heldByAnotherClient();
    void releasedAtDestruction();
    void unknownKeyRegistersNothing();

private:
    // The four grab masks of Ctrl+Alt+M: plain, CapsLock, NumLock, both.
    QList<uint16_t> variants() const
    {
        return {m_ctrlAlt, uint16_t(m_ctrlAlt | XCB_MOD_MASK_LOCK), uint16_t(m_ctrlAlt | m_numLock),
                uint16_t(m_ctrlAlt | XCB_MOD_MASK_LOCK | m_numLock)};
    }
    // Puts CapsLock and NumLock into the wanted state.
    bool setLocks(bool caps, bool num);

    std::unique_ptr<OtherClient> m_other;
    xcb_keycode_t m_keyM = 0;
    uint16_t m_ctrlAlt = 0;
    uint16_t m_numLock = 0;
};

void TestHotKeyDisplay::initTestCase()
{
    QVERIFY2(QtX11Connection(), "needs the xcb platform on a real X server");
    m_other = std::make_unique<OtherClient>();
    QVERIFY(m_other->ok());
    const XcbKeyboardTables keyboard(m_other->conn());
    QVERIFY(!keyboard.keycodesOf(KeysymM).empty());
    m_keyM = keyboard.keycodesOf(KeysymM).front();
    m_ctrlAlt = uint16_t(XCB_MOD_MASK_CONTROL | keyboard.modifierMaskOf(KeysymAltL));
    m_numLock = keyboard.modifierMaskOf(KeysymNumLock);
    QVERIFY(m_ctrlAlt != XCB_MOD_MASK_CONTROL);
    QVERIFY2(m_numLock != 0, "the server's keymap has no NumLock modifier");
}

void TestHotKeyDisplay::cleanup()
{
    setLocks(false, false);
}

bool TestHotKeyDisplay::setLocks(bool caps, bool num)
{
    const uint16_t mask = m_other->pointerMask();
    if (bool(mask & XCB_MOD_MASK_LOCK) != caps && !xdotool({"key", "Caps_Lock"}))
        return false;
    if (bool(mask & m_numLock) != num && !xdotool({"key", "Num_Lock"}))
        return false;
    const uint16_t now = m_other->pointerMask();
    return bool(now & XCB_MOD_MASK_LOCK) == caps && bool(now & m_numLock) == num;
}

void TestHotKeyDisplay::pressFiresOnce_data()
{
    QTest::addColumn<bool>("otherWindowFocused");
    QTest::addColumn<bool>("capsLock");
    QTest::addColumn<bool>("numLock");
    QTest::newRow("focus follows the pointer") << false << false << false;
    QTest::newRow("another client's window") << true << false << false;
    QTest::newRow("CapsLock on") << true << true << false;
    QTest::newRow("NumLock on") << true << false << true;
    QTest::newRow("both locks on") << true << true << true;
}

void TestHotKeyDisplay::pressFiresOnce()
{
    QFETCH(bool, otherWindowFocused);
    QFETCH(bool, capsLock);
    QFETCH(bool, numLock);
    OtherClient focusOwner;
    if (otherWindowFocused)
        QVERIFY(focusOwner.showFocusedWindow({2000, 100}));
    else
        xcb_set_input_focus(m_other->conn(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_CURRENT_TIME);
    xcb_flush(m_other->conn());
    QVERIFY(setLocks(capsLock, numLock));

    TGlobalHotKey hotKey(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(hotKey.IsRegistered());
    QSignalSpy spy(&hotKey, &TGlobalHotKey::activated);
    QVERIFY(xdotool({"key", "ctrl+alt+m"}));
    QVERIFY(waitUntil([&] { return spy.count() >= 1; }, 5000));
    QTest::qWait(300);  // a second activation would have arrived by now
    QCOMPARE(spy.count(), 1);
    // The key went to the hot key, not to the focused window.
    if (otherWindowFocused)
        QCOMPARE(focusOwner.pressesSeen(m_keyM), 0);

    QVERIFY(xdotool({"key", "ctrl+alt+m"}));
    QVERIFY(waitUntil([&] { return spy.count() >= 2; }, 5000));
}

void TestHotKeyDisplay::heldKeyFiresOnce()
{
    TGlobalHotKey hotKey(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(hotKey.IsRegistered());
    PressCounter counter(m_keyM);
    qApp->installNativeEventFilter(&counter);
    QSignalSpy spy(&hotKey, &TGlobalHotKey::activated);
    QVERIFY(xdotool({"keydown", "ctrl+alt+m"}));
    // Longer than the server's auto-repeat delay (660 ms by default).
    const bool repeated = waitUntil([&] { return counter.presses >= 4; }, 5000);
    QVERIFY(xdotool({"keyup", "m", "alt", "ctrl"}));
    QTest::qWait(300);
    qApp->removeNativeEventFilter(&counter);
    QVERIFY2(repeated, "the server did not repeat the held key");
    QCOMPARE(spy.count(), 1);

    // The next press after the release counts again.
    QVERIFY(xdotool({"key", "ctrl+alt+m"}));
    QVERIFY(waitUntil([&] { return spy.count() == 2; }, 5000));
}

void TestHotKeyDisplay::otherModifiersDoNotFire_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("M alone") << "m";
    QTest::newRow("Ctrl+M") << "ctrl+m";
    QTest::newRow("Alt+M") << "alt+m";
    QTest::newRow("Ctrl+Alt+Shift+M") << "ctrl+alt+shift+m";
    QTest::newRow("Ctrl+Alt+N") << "ctrl+alt+n";
}

void TestHotKeyDisplay::otherModifiersDoNotFire()
{
    QFETCH(QString, keys);
    OtherClient focusOwner;
    QVERIFY(focusOwner.showFocusedWindow({2000, 100}));
    TGlobalHotKey hotKey(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(hotKey.IsRegistered());
    QSignalSpy spy(&hotKey, &TGlobalHotKey::activated);
    QVERIFY(xdotool({"key", keys}));
    // The focused window gets the key: the hot key left it alone.
    if (keys != "ctrl+alt+n")
        QVERIFY(waitUntil([&] { return focusOwner.pressesSeen(m_keyM) == 1; }, 5000));
    // The real combination afterwards fires, so the wrong ones had their chance to.
    QVERIFY(xdotool({"key", "ctrl+alt+m"}));
    QVERIFY(waitUntil([&] { return spy.count() >= 1; }, 5000));
    QTest::qWait(200);
    QCOMPARE(spy.count(), 1);
}

void TestHotKeyDisplay::heldByAnotherClient_data()
{
    QTest::addColumn<int>("variant");
    QTest::newRow("plain") << 0;
    QTest::newRow("with CapsLock") << 1;
    QTest::newRow("with NumLock") << 2;
    QTest::newRow("with both locks") << 3;
}

void TestHotKeyDisplay::heldByAnotherClient()
{
    QFETCH(int, variant);
    const uint16_t held = variants().at(variant);
    QVERIFY(m_other->grab(held, m_keyM));

    auto hotKey = std::make_unique<TGlobalHotKey>(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!hotKey->IsRegistered());
    QSignalSpy spy(hotKey.get(), &TGlobalHotKey::activated);
    QVERIFY(xdotool({"key", "ctrl+alt+m"}));
    QTest::qWait(300);
    QCOMPARE(spy.count(), 0);
    QVERIFY(QGuiApplication::topLevelWindows().isEmpty());  // no message of any kind

    // The variants that the hot key did get were handed back at once: another client can
    // take all four while the hot key object still lives.
    m_other->ungrab(held, m_keyM);
    OtherClient third;
    QVERIFY(third.ok());
    for (const uint16_t mask : variants())
        QVERIFY2(third.grab(mask, m_keyM), qPrintable(QString::number(mask, 16)));
    for (const uint16_t mask : variants())
        third.ungrab(mask, m_keyM);
}

void TestHotKeyDisplay::releasedAtDestruction()
{
    OtherClient focusOwner;
    QVERIFY(focusOwner.showFocusedWindow({2000, 100}));
    {
        TGlobalHotKey hotKey(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(hotKey.IsRegistered());
        QVERIFY(!m_other->grab(m_ctrlAlt, m_keyM));  // held while it lives
    }
    for (const uint16_t mask : variants())
        QVERIFY2(m_other->grab(mask, m_keyM), qPrintable(QString::number(mask, 16)));
    for (const uint16_t mask : variants())
        m_other->ungrab(mask, m_keyM);
    // The key reaches the focused window again.
    QVERIFY(xdotool({"key", "ctrl+alt+m"}));
    QVERIFY(waitUntil([&] { return focusOwner.pressesSeen(m_keyM) == 1; }, 5000));
}

void TestHotKeyDisplay::unknownKeyRegistersNothing()
{
    TGlobalHotKey hotKey(Qt::Key_unknown, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!hotKey.IsRegistered());
}

QTEST_MAIN(TestHotKeyDisplay)
#include "tst_hot_key_display.moc"
