#include "platform/hot_key.h"

#include "platform/xcb_util.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr xcb_keysym_t KeysymNumLock = 0xff7f;
constexpr xcb_keysym_t KeysymAltL = 0xffe9;
constexpr xcb_keysym_t KeysymAltR = 0xffea;
constexpr xcb_keysym_t KeysymSuperL = 0xffeb;
constexpr xcb_keysym_t KeysymSuperR = 0xffec;

uint16_t XModifiers(Qt::KeyboardModifiers modifiers, const XcbKeyboardTables& keyboard)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) {
        uint16_t alt = keyboard.modifierMaskOf(KeysymAltL);
        if (!alt)
            alt = keyboard.modifierMaskOf(KeysymAltR);
        mask |= alt ? alt : uint16_t(XCB_MOD_MASK_1);
    }
    if (modifiers & Qt::MetaModifier) {
        uint16_t super = keyboard.modifierMaskOf(KeysymSuperL);
        if (!super)
            super = keyboard.modifierMaskOf(KeysymSuperR);
        mask |= super ? super : uint16_t(XCB_MOD_MASK_4);
    }
    return mask;
}

}  // namespace

uint32_t KeysymForQtKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return uint32_t(key - Qt::Key_A + 'a');
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return uint32_t(key - Qt::Key_0 + '0');
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return uint32_t(0xffbe + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Space: return 0x0020;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    default: return 0;
    }
}

TGlobalHotKey::TGlobalHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers, QObject* parent)
    : QObject(parent)
{
    xcb_connection_t* c = QtX11Connection();
    const xcb_keysym_t sym = KeysymForQtKey(key);
    if (!c || !sym)
        return;
    const XcbKeyboardTables keyboard(c);
    m_keycodes = keyboard.keycodesOf(sym);
    if (m_keycodes.empty())
        return;
    m_modifiers = XModifiers(modifiers, keyboard);
    m_ignoredLocks = uint16_t((XCB_MOD_MASK_LOCK | keyboard.modifierMaskOf(KeysymNumLock)) & ~m_modifiers);

    // Every combination of the two locks, each once.
    std::vector<uint16_t> variants{0};
    for (const uint16_t lock : {uint16_t(XCB_MOD_MASK_LOCK), uint16_t(m_ignoredLocks & ~XCB_MOD_MASK_LOCK)}) {
        if (!lock || !(m_ignoredLocks & lock))
            continue;
        const size_t n = variants.size();
        for (size_t i = 0; i < n; ++i)
            variants.push_back(variants[i] | lock);
    }

    // All requests go out before the first answer is awaited: one round trip.
    std::vector<std::pair<Grab, xcb_void_cookie_t>> pending;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        for (const xcb_keycode_t code : m_keycodes) {
            for (const uint16_t variant : variants) {
                const Grab g{it.data->root, code, uint16_t(m_modifiers | variant)};
                pending.emplace_back(g, xcb_grab_key_checked(c, 0, g.root, g.modifiers, g.keycode,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
    }
    m_conn = c;
    bool refused = false;
    for (const auto& [grab, cookie] : pending) {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
        if (error)
            refused = true;  // BadAccess: another client holds this combination
        else
            m_grabs.push_back(grab);
    }
    if (refused || m_grabs.empty()) {
        ungrabAll();
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TGlobalHotKey::~TGlobalHotKey()
{
    ungrabAll();
}

void TGlobalHotKey::ungrabAll()
{
    // The connection dies with the application; the server then drops the grabs itself.
    if (m_conn && QtX11Connection() == m_conn && !m_grabs.empty()) {
        for (const Grab& g : m_grabs)
            xcb_ungrab_key(m_conn, g.keycode, g.root, g.modifiers);
        xcb_flush(m_conn);
    }
    m_grabs.clear();
}

bool TGlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_grabs.empty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = ev->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(ev);
    if (std::find(m_keycodes.begin(), m_keycodes.end(), key->detail) == m_keycodes.end())
        return false;
    const bool onRoot = std::any_of(m_grabs.begin(), m_grabs.end(), [&](const Grab& g) { return g.root == key->event; });

    if (type == XCB_KEY_RELEASE) {
        // A release anywhere ends the press: a keyboard grab taken by one of our own
        // windows meanwhile would deliver it there.
        m_down = false;
        m_haveRelease = true;
        m_lastReleaseTime = key->time;
        return onRoot;
    }
    if (!onRoot)
        return false;
    // The grab sees the combination only; the lock bits and the pointer buttons do not count.
    if ((key->state & 0xff & ~m_ignoredLocks) != m_modifiers)
        return false;
    // Auto-repeat: presses while the key is held (detectable auto-repeat), or a press that
    // carries the time of the release just before it (the server's plain auto-repeat).
    const bool repeat = m_down || (m_haveRelease && key->time == m_lastReleaseTime);
    m_down = true;
    if (!repeat)
        Q_EMIT activated();
    return true;
}
