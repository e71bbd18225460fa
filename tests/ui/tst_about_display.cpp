// The about window on a real X server: opened over a main window, its Copy button puts the
// report on the X clipboard (read back through a connection of the test's own, as another
// program would), and Esc pressed through the server closes it.
#include "core/common.h"
#include "core/lang.h"
#include "core/monitor_edid.h"
#include "core/screens.h"
#include "platform/xcb_util.h"
#include "support/testsupport.h"
#include "support/x_connection.h"
#include "ui/about.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <xcb/xcb.h>

#include <cstring>

using testsupport::waitUntil;

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    XcbReply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

struct ClipboardRead {
    bool owned = false;     // some client owned CLIPBOARD
    bool answered = false;  // the owner answered the request
    QByteArray data;
};

// Asks the clipboard's owner for UTF8_STRING through a window of a connection of our own,
// serving this program's events meanwhile (the owner may be this very program).
ClipboardRead ReadXClipboard()
{
    ClipboardRead out;
    const testsupport::OwnXDisplay d = testsupport::ConnectOwnDisplay();
    if (!d.conn)
        return out;
    xcb_connection_t* c = d.conn.get();
    const xcb_atom_t clipboard = Atom(c, "CLIPBOARD");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const xcb_atom_t target = Atom(c, "VANTRELO_TEST_CLIPBOARD");
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    out.owned = owner && owner->owner != XCB_NONE;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, d.screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      d.screen->root_visual, 0, nullptr);
    xcb_convert_selection(c, w, clipboard, utf8, target, XCB_CURRENT_TIME);
    xcb_flush(c);
    bool notified = false;
    waitUntil(
        [&] {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
                if ((ev->response_type & 0x7F) == XCB_SELECTION_NOTIFY) {
                    notified = true;
                    out.answered = reinterpret_cast<xcb_selection_notify_event_t*>(ev)->property != XCB_NONE;
                }
                std::free(ev);
            }
            return notified;
        },
        10000);
    if (out.answered) {
        XcbReply<xcb_get_property_reply_t> prop(
            xcb_get_property_reply(c, xcb_get_property(c, 1, w, target, XCB_ATOM_ANY, 0, 1 << 20), nullptr));
        if (prop && prop->type == utf8)
            out.data = QByteArray(static_cast<const char*>(xcb_get_property_value(prop.get())),
                                  xcb_get_property_value_length(prop.get()));
    }
    xcb_destroy_window(c, w);
    return out;
}

}  // namespace

class TestAboutDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void copyReachesTheXClipboardAndEscCloses();

private:
    QTemporaryDir m_dir;
    TLanguage m_language;
    TWorkSpacePaths m_paths;
};

void TestAboutDisplay::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_paths = TWorkSpacePaths::At(m_dir.path() + QStringLiteral("/"), m_dir.path() + QStringLiteral("/WorkSpace/"));
}

void TestAboutDisplay::copyReachesTheXClipboardAndEscCloses()
{
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("main window stand-in"));
    mainWindow.resize(640, 480);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    QPointer<TfAbout> about = ShowAbout(&mainWindow, m_paths, m_language);
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    auto* re = about->findChild<QPlainTextEdit*>(QStringLiteral("RE"));
    QVERIFY(re);
    const QString report = re->toPlainText();
    QVERIFY(report.endsWith(QStringLiteral("The End.")));
    QVERIFY2(report.contains(QStringLiteral("Monitors on a desktop       : %1\n").arg(ScreenCount())), qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("1: %1\n").arg(ScreenAt(0)->deviceName)));

    about->findChild<QToolButton*>(QStringLiteral("btnSysInfoCopy"))->click();
    const ClipboardRead clip = ReadXClipboard();
    QVERIFY(clip.owned);
    QVERIFY(clip.answered);
    QCOMPARE(QString::fromUtf8(clip.data), report);

    // Esc through the X server, to the window that has the keyboard focus.
    about->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(about));
    QVERIFY(re->hasFocus());
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(xdotool.waitForFinished(10000));
    QCOMPARE(xdotool.exitCode(), 0);
    QVERIFY(waitUntil([&] { return about.isNull(); }, 10000));
    QVERIFY(mainWindow.isVisible());
}

QTEST_MAIN(TestAboutDisplay)
#include "tst_about_display.moc"
