/*
 * Connects to the X server, finds the root window and atoms, reads 32-bit properties, sends
 * requests to the window manager and copies the keyboard maps. Most helpers work on a connection
 * the caller owns; only ConnectDefaultDisplay makes one, handing it back in an XcbConnection that
 * disconnects when dropped. Property replies count as values only in format 32, so a property of
 * another format reads as empty or as not supported. XcbKeyboardTables copies the keyboard and
 * modifier maps once at construction, and its lookups then search those copies without asking the
 * server again.
 */
#include "platform/xcb_util.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstring>

// xcb_connect reports the screen number DISPLAY names, and the setup's roots are walked that many
// steps. A connection in error, or a screen number past the server's screens, gives the empty
// XcbDisplay, and the local XcbConnection disconnects on return.
XcbDisplay ConnectDefaultDisplay(const char* name)
{
    int screenNum = 0;
    XcbConnection conn(xcb_connect(name, &screenNum));
    if (xcb_connection_has_error(conn.get()))
        return {};
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn.get()));
    // E.g. screen 1 on a server with two roots: one step, rem drops from 2 to 1 and data is the
    // second screen.
    for (int i = 0; i < screenNum && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return {};
    return {std::move(conn), it.data};
}

// qGuiApp is null before a QGuiApplication exists, and nativeInterface gives null off the xcb
// platform. A connection already in error is refused too, so callers need only test for null.
xcb_connection_t* QtX11Connection()
{
    if (!qGuiApp)
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return nullptr;
    xcb_connection_t* conn = x11->connection();
    return conn && !xcb_connection_has_error(conn) ? conn : nullptr;
}

// The screen number comes from parsing the process's DISPLAY, not from `conn`. The parse allocates
// `host`, which is freed only when it succeeds; a failed parse falls back to screen 0.
xcb_window_t DefaultRootWindow(xcb_connection_t* conn)
{
    int screenNum = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screenNum))
        std::free(host);
    else
        screenNum = 0;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    xcb_screen_t* first = it.rem ? it.data : nullptr;
    for (int i = 0; i < screenNum && it.rem; ++i)
        xcb_screen_next(&it);
    // A number past the server's screens falls back to the first; a setup with no roots gives
    // XCB_WINDOW_NONE.
    xcb_screen_t* screen = it.rem ? it.data : first;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The request's only-if-exists flag is the inverse of `create`, so an unknown name is not made and
// comes back as XCB_ATOM_NONE; a failed request gives XCB_ATOM_NONE as well.
xcb_atom_t InternAtom(xcb_connection_t* conn, const char* name, bool create)
{
    XcbReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, create ? 0 : 1, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

namespace {

// xcb_get_property_value_length counts bytes, so dividing by 4 gives items: e.g. 48 bytes of
// _NET_WM_STRUT_PARTIAL give 12 values. A null reply, or format 8 or 16, gives empty.
std::vector<uint32_t> Values32(const xcb_get_property_reply_t* r)
{
    if (!r || r->format != 32)
        return {};
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    return {v, v + xcb_get_property_value_length(r) / 4};
}

}  // namespace

std::vector<uint32_t> ReadProperty32(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type)
{
    XcbReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(conn, xcb_get_property(conn, 0, window, property, type, 0, 4096), nullptr));
    // A property of another type still answers, with its own type and no value, so the type is
    // compared on the reply as well.
    return r && r->type == type ? Values32(r.get()) : std::vector<uint32_t>();
}

// Takes the cookie of an earlier xcb_get_property, so several requests can be in flight before the
// first reply is awaited. Only the format is checked, never the type.
std::vector<uint32_t> Property32Reply(xcb_connection_t* conn, xcb_get_property_cookie_t cookie)
{
    XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(conn, cookie, nullptr));
    return Values32(r.get());
}

// Reads the list in pages of 1024 values and stops at the first match. The offset is in 32-bit
// units and grows by the count read: a list of 1500 atoms takes pages at 0 and 1024, and
// bytes_after 0 on the second ends the search.
bool WindowManagerSupports(xcb_connection_t* conn, xcb_atom_t atom, const char* list)
{
    const xcb_atom_t supported = InternAtom(conn, list);
    if (supported == XCB_ATOM_NONE || atom == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = DefaultRootWindow(conn);
    uint32_t offset = 0;
    for (;;) {
        XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, root, supported, XCB_ATOM_ATOM, offset, 1024), nullptr));
        if (!r || r->format != 32)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
        const int n = xcb_get_property_value_length(r.get()) / 4;
        for (int i = 0; i < n; ++i)
            if (atoms[i] == atom)
                return true;
        if (r->bytes_after == 0)
            return false;
        offset += uint32_t(n);
    }
}

void SendToWindowManager(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1,
                         uint32_t d2, uint32_t d3, uint32_t d4)
{
    // Zeroed first, so the unused fields and data words go out as 0.
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    ev.data.data32[3] = d3;
    ev.data.data32[4] = d4;
    // Sent to the root with propagate off and the substructure masks, so a client that selected
    // those on the root receives it.
    xcb_send_event(conn, 0, DefaultRootWindow(conn),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

// Both requests go out before either reply is awaited. The key codes run from min to max
// inclusive, e.g. 8 to 255 gives 248. A failed reply leaves its table empty and its per-entry
// count at 0, which the lookups take as no keys.
XcbKeyboardTables::XcbKeyboardTables(xcb_connection_t* conn)
{
    const xcb_setup_t* setup = xcb_get_setup(conn);
    m_minKeycode = setup->min_keycode;
    const auto count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    const auto mapCookie = xcb_get_keyboard_mapping(conn, m_minKeycode, count);
    const auto modCookie = xcb_get_modifier_mapping(conn);
    XcbReply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(conn, mapCookie, nullptr));
    XcbReply<xcb_get_modifier_mapping_reply_t> mod(xcb_get_modifier_mapping_reply(conn, modCookie, nullptr));
    if (map) {
        m_perKeycode = map->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        m_syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map.get()));
    }
    if (mod) {
        m_perModifier = mod->keycodes_per_modifier;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mod.get());
        m_modKeycodes.assign(codes, codes + xcb_get_modifier_mapping_keycodes_length(mod.get()));
    }
}

std::vector<xcb_keycode_t> XcbKeyboardTables::keycodesOf(xcb_keysym_t sym) const
{
    // Only a to z are paired with their upper-case value; any other symbol is matched as it
    // stands.
    const xcb_keysym_t other = (sym >= 'a' && sym <= 'z') ? sym - 'a' + 'A' : sym;
    std::vector<xcb_keycode_t> plain;
    std::vector<xcb_keycode_t> shifted;
    if (m_perKeycode <= 0)
        return plain;
    const auto per = size_t(m_perKeycode);
    // m_syms holds m_perKeycode symbols per key code, starting at m_minKeycode; row[0] is the
    // unshifted symbol and row[1] the shifted one. E.g. with 2 per code and min 8, i = 4 is code
    // 10.
    for (size_t i = 0; i + per <= m_syms.size(); i += per) {
        const auto code = xcb_keycode_t(m_minKeycode + i / per);
        const xcb_keysym_t* row = &m_syms[i];
        if (row[0] == sym || row[0] == other)
            plain.push_back(code);
        else if (per > 1 && (row[1] == sym || row[1] == other))
            shifted.push_back(code);
    }
    return plain.empty() ? shifted : plain;
}

// m_modKeycodes lists the eight modifiers in protocol order (Shift, Lock, Control, Mod1 to Mod5),
// m_perModifier slots each, with 0 for an empty slot. The first matching index divided by that
// count gives the modifier: with 2 per modifier, index 9 is modifier 4, mask 0x10.
uint16_t XcbKeyboardTables::modifierMaskOf(xcb_keysym_t sym) const
{
    if (m_perModifier <= 0)
        return 0;
    const std::vector<xcb_keycode_t> codes = keycodesOf(sym);
    for (size_t i = 0; i < m_modKeycodes.size(); ++i) {
        const xcb_keycode_t code = m_modKeycodes[i];
        if (code != 0 && std::find(codes.begin(), codes.end(), code) != codes.end())
            return uint16_t(1u << (i / size_t(m_perModifier)));
    }
    return 0;
}
