// A system-wide hot key on X11: the key combination reaches this program whichever window
// has the keyboard focus. It is a passive key grab on the root windows, made on Qt's own X
// connection and read back through a native event filter.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

// The X keysym of a Qt key (letters give their lower-case keysym), or 0 for a key that a
// hot key cannot use. Covers letters, digits, F1..F35, the arrows, Space, Home/End,
// PageUp/PageDown, Insert, Delete, Escape and Tab.
uint32_t KeysymForQtKey(int key);

class TGlobalHotKey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Grabs `key` with exactly `modifiers` (Ctrl, Alt, Shift, Meta), whatever the state of
    // CapsLock and NumLock. When another X client holds the combination, when the key has no
    // key code, or off the xcb platform, nothing is grabbed and IsRegistered() is false; no
    // message is shown.
    TGlobalHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers, QObject* parent = nullptr);
    // Releases the grab.
    ~TGlobalHotKey() override;
    TGlobalHotKey(const TGlobalHotKey&) = delete;
    TGlobalHotKey& operator=(const TGlobalHotKey&) = delete;

    bool IsRegistered() const { return !m_grabs.empty(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // Once per press of the combination; the key's auto-repeat while it is held adds none.
    // (The server may repeat a key as release and press at one time stamp: a press within
    // the millisecond of the last release is taken for repeat, which no hand can tell.)
    void activated();

private:
    struct Grab {
        xcb_window_t root;
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };
    void ungrabAll();

    xcb_connection_t* m_conn = nullptr;
    std::vector<Grab> m_grabs;
    std::vector<xcb_keycode_t> m_keycodes;
    uint16_t m_modifiers = 0;     // the wanted X modifier mask
    uint16_t m_ignoredLocks = 0;  // CapsLock and NumLock masks
    bool m_down = false;          // the key is held: presses now are auto-repeat
    xcb_timestamp_t m_lastReleaseTime = 0;
    bool m_haveRelease = false;
};
