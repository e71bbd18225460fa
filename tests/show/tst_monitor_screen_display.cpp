// On a real X server with the dummy driver's outputs DUMMY0..2 side by side
// (scripts/virtual-display): real RandR outputs carrying real EDIDs, real capture.
#include "core/common.h"
#include "core/monitor_edid.h"
#include "core/screens.h"
#include "platform/screen_capture.h"
#include "show/live_view_host.h"
#include "show/monitor_screen.h"
#include "show/monitor_views.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>

using testsupport::waitUntil;

namespace {

const QColor kMarkColour(18, 171, 52);

class FakeHost final : public ILiveViewHost {
public:
    TMyMonitorsScreen* vertical = nullptr;
    TMyMonitorsScreen* horizontal = nullptr;
    bool IsMinimized() const override { return false; }
    int TabCount() const override { return 0; }
    QString TabDataString(int) const override { return {}; }
    void SetActiveTab(int) override {}
    TMyMonitorsScreen* LiveViewList(bool v) const override { return v ? vertical : horizontal; }
};

QByteArray ReadCorpus(const char* name)
{
    QFile f(testsupport::testDataDir() + QStringLiteral("/edid/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Share of the sampled pixels of `img` that have colour `c`.
double ShareOf(const QImage& img, const QColor& c)
{
    if (img.isNull())
        return 0;
    int hits = 0;
    int total = 0;
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7, ++total)
            hits += img.pixelColor(x, y) == c;
    return double(hits) / total;
}

// A borderless window of kMarkColour over `rect`, shown and exposed.
std::unique_ptr<QWidget> ShowCover(const QRect& rect)
{
    // The window manager bypass hint keeps the cover frameless and exactly at the given rect. The
    // palette fill paints it in kMarkColour.
    auto cover = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover->setAutoFillBackground(true);
    QPalette pal = cover->palette();
    pal.setColor(QPalette::Window, kMarkColour);
    cover->setPalette(pal);
    cover->setGeometry(rect);
    cover->show();
    // Returns null if the window is never exposed; callers check this with QVERIFY before reading
    // any capture.
    if (!QTest::qWaitForWindowExposed(cover.get()))
        return nullptr;
    return cover;
}

// Both tile lists in scroll areas on DUMMY2's right part, away from DUMMY0 and DUMMY1.
struct Lists {
    QScrollArea areaV;
    QScrollArea areaH;
    TMyMonitorsScreen listV;
    TMyMonitorsScreen listH;
    Lists()
    {
        areaV.setGeometry(3300, 50, 300, 700);
        areaH.setGeometry(3250, 100, 700, 160);
        areaV.show();
        areaH.show();
        // Names are filled once, through listV, before either list builds its tiles. listH builds
        // its tiles from the same names without filling them again.
        listV.FillMonitorNames();
        listV.CreateMonitorViews(&areaV, true);
        listH.CreateMonitorViews(&areaH, false);
        // Lets the shown areas and the new tiles process their pending events before the tests
        // read them.
        QCoreApplication::processEvents();
    }
};

}  // namespace

class TestMonitorScreenDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void monitorListNamesAndTiles();
    void tileShowsItsMonitorAndUncheckBlacksIt();
    void shmAndGetImageAgree();

private:
    void setEdid(const QString& output, const QByteArray& edid);
    xcb_connection_t* m_conn = nullptr;
    xcb_atom_t m_edidAtom = 0;
    // A std::map is ordered by name. m_outputOrder keeps the order the server reported, for
    // comparison with MonitorList.
    std::map<QString, xcb_randr_output_t> m_outputs;  // by name
    std::vector<QString> m_outputOrder;
    QByteArray m_edid1;
    QByteArray m_edid2;
};

void TestMonitorScreenDisplay::initTestCase()
{
    // A null display name makes xcb use the DISPLAY environment variable, the same server the
    // QApplication talks to.
    m_conn = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(m_conn));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    auto* res = xcb_randr_get_screen_resources_current_reply(
        m_conn, xcb_randr_get_screen_resources_current(m_conn, root), nullptr);
    QVERIFY(res);
    const xcb_randr_output_t* outs = xcb_randr_get_screen_resources_current_outputs(res);
    for (int i = 0; i < xcb_randr_get_screen_resources_current_outputs_length(res); ++i) {
        auto* info = xcb_randr_get_output_info_reply(
            m_conn, xcb_randr_get_output_info(m_conn, outs[i], res->config_timestamp), nullptr);
        if (!info)
            continue;
        // The RandR output name is not null-terminated, so its length is passed explicitly.
        const QString name = QString::fromLatin1(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                                                 xcb_randr_get_output_info_name_length(info));
        m_outputs[name] = outs[i];
        m_outputOrder.push_back(name);
        std::free(info);
    }
    std::free(res);
    // Skips rather than fails when the dummy outputs are absent or not active as Qt screens.
    for (const char* n : {"DUMMY0", "DUMMY1", "DUMMY2"})
        if (!m_outputs.count(QLatin1String(n)) || ScreenIndexByName(QLatin1String(n)) < 0)
            QSKIP("needs the Xorg dummy display of scripts/virtual-display (DUMMY0..2 active)");
    // With only_if_exists set to 0, the atom is created if the server lacks it. The 4 is the
    // length of "EDID".
    auto* atom = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, 4, "EDID"), nullptr);
    QVERIFY(atom);
    m_edidAtom = atom->atom;
    std::free(atom);
    m_edid1 = ReadCorpus("001.bin");  // Panasonic-TV, 2018, 256 bytes
    m_edid2 = ReadCorpus("113.bin");  // M27Q, 2020, 768 bytes
    // A size mismatch also catches ReadCorpus returning an empty array for a missing file. DUMMY0
    // is given no EDID.
    QCOMPARE(m_edid1.size(), 256);
    QCOMPARE(m_edid2.size(), 768);
    setEdid(QStringLiteral("DUMMY1"), m_edid1);
    setEdid(QStringLiteral("DUMMY2"), m_edid2);
}

void TestMonitorScreenDisplay::setEdid(const QString& output, const QByteArray& edid)
{
    // An empty array deletes the property, which cleanup uses; otherwise the property is replaced
    // with 8-bit INTEGER data. xcb_request_check waits for the server, so a failure is reported
    // here rather than later.
    xcb_generic_error_t* err = xcb_request_check(
        m_conn, edid.isEmpty()
                    ? xcb_randr_delete_output_property_checked(m_conn, m_outputs[output], m_edidAtom)
                    : xcb_randr_change_output_property_checked(m_conn, m_outputs[output], m_edidAtom,
                                                               XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE,
                                                               uint32_t(edid.size()), edid.constData()));
    QVERIFY2(!err, "the EDID property could not be set");
}

void TestMonitorScreenDisplay::cleanupTestCase()
{
    // Resets the EDIDs only if initTestCase got as far as interning the atom.
    if (m_conn && m_edidAtom) {
        setEdid(QStringLiteral("DUMMY1"), {});
        setEdid(QStringLiteral("DUMMY2"), {});
    }
    if (m_conn)
        xcb_disconnect(m_conn);
}

void TestMonitorScreenDisplay::monitorListNamesAndTiles()
{
    // Rebuilt here so that the EDIDs set in initTestCase are read.
    FillMonitorList();
    // Every output, connected or not, in the server's order.
    QCOMPARE(MonitorList.size(), m_outputOrder.size());
    for (size_t i = 0; i < MonitorList.size(); ++i) {
        QCOMPARE(MonitorList[i].DeviceName, m_outputOrder[i]);
        QCOMPARE(MonitorList[i].OutputId, uint32_t(m_outputs[m_outputOrder[i]]));
    }
    const TMonitorRecord* one = FindMonitorRecord(QStringLiteral("DUMMY1"));
    QVERIFY(one);
    QCOMPARE(one->EDID, m_edid1);
    QCOMPARE(one->DeviceID, QStringLiteral("MEIA296"));
    QCOMPARE(one->EDIDRecord.Name, QStringLiteral("Panasonic-TV"));
    QCOMPARE(FindMonitorRecord(QStringLiteral("DUMMY2"))->EDID, m_edid2);
    QCOMPARE(FindMonitorRecord(QStringLiteral("DUMMY2"))->DeviceID, QStringLiteral("GBT270D"));

    // Built after FillMonitorList, so the tiles use the records just read.
    Lists lists;
    QCOMPARE(MonitorNames.Count(), ScreenCount());
    const QStringList names = {QStringLiteral("DUMMY0"), QStringLiteral("DUMMY1"), QStringLiteral("DUMMY2")};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(MonitorNames.Strings(k), names[k]);
        QCOMPARE(MonitorNames.Objects(k)->Value, ScreenIndexByName(names[k]));
    }
    const QStringList sizes = {QStringLiteral("1920 x 1080"), QStringLiteral("1280 x 1024"),
                               QStringLiteral("1024 x 768")};
    // DUMMY0 has no EDID, so its model has an empty name and year 0.
    const QStringList models = {QStringLiteral(" (0)  "), QStringLiteral("Panasonic-TV (2018)  "),
                                QStringLiteral("M27Q (2020)  ")};
    for (const TMyMonitorsScreen* list : {&lists.listV, &lists.listH}) {
        QCOMPARE(list->Count(), 3);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(list->Tile(k)->L_MonName->text(), names[k]);
            QCOMPARE(list->Tile(k)->Label_MonSize->text(), sizes[k]);
            QCOMPARE(list->Tile(k)->L_MonHardwareID->text(), models[k]);
        }
    }
    QVERIFY(lists.listV.Tile(1)->L_MonHardwareID->toolTip().startsWith(QStringLiteral("DeviceID: MEIA296\n")));
}

void TestMonitorScreenDisplay::tileShowsItsMonitorAndUncheckBlacksIt()
{
    FakeHost host;
    SetLiveViewHost(&host);
    // The custom deleter acts as a scope guard. It unregisters the host when the test leaves, even
    // through a failed QVERIFY.
    const std::unique_ptr<FakeHost, void (*)(FakeHost*)> unregister(&host, [](FakeHost*) { SetLiveViewHost(nullptr); });
    const auto target = ScreenAt(ScreenIndexByName(QStringLiteral("DUMMY1")));
    QVERIFY(target);

    const auto cover = ShowCover(target->rect);  // a known colour over the whole of DUMMY1
    QVERIFY(cover);
    Lists lists;
    TMyMonitorsScreen& listV = lists.listV;
    TMyMonitorsScreen& listH = lists.listH;
    host.vertical = &listV;
    host.horizontal = &listH;
    // Puts the pointer on DUMMY2, off the two monitors whose tiles are checked.
    QCursor::setPos(3900, 700);

    TfMonitorScreen* one = listV.Tile(1);
    TfMonitorScreen* zero = listV.Tile(0);
    QCOMPARE(one->L_MonName->text(), QStringLiteral("DUMMY1"));
    one->Start_ScreenUpdate_Task();
    zero->Start_ScreenUpdate_Task();
    // The 0.99 threshold over sampled pixels requires the capture to show the cover almost
    // entirely.
    QVERIFY(waitUntil([&] { return ShareOf(one->Image32->Picture(), kMarkColour) > 0.99; }, 5000));
    QCOMPARE(one->Image32->Picture().size(), QSize(1280, 1024));
    QVERIFY(waitUntil([&] { return !zero->Image32->Picture().isNull(); }, 5000));
    // DUMMY0 has no cover, so not one sample may match.
    QCOMPARE(ShareOf(zero->Image32->Picture(), kMarkColour), 0.0);
    // The tile on screen shows it too, scaled.
    const QImage shown = one->Image32->grab().toImage();
    QCOMPARE(shown.pixelColor(shown.rect().center()), kMarkColour);

    // The tile starts checked, so this click unchecks it. The test expects the matching tile in
    // listH, reached through FakeHost, to follow.
    one->chkLiveView->click();
    QVERIFY(!listH.Tile(1)->chkLiveView->isChecked());
    // After unchecking, the picture must turn wholly black within 600 ms and keep the monitor's
    // full size.
    QVERIFY(waitUntil([&] { return ShareOf(one->Image32->Picture(), Qt::black) == 1.0; }, 600));
    QCOMPARE(one->Image32->Picture().size(), QSize(1280, 1024));
    // The other tile goes on capturing.
    QVERIFY(zero->chkLiveView->isChecked());
    // A new cacheKey means the tile's picture was replaced, so capturing continues.
    const qint64 key = zero->Image32->Picture().cacheKey();
    QVERIFY(waitUntil([&] { return zero->Image32->Picture().cacheKey() != key; }, 1000));
}

void TestMonitorScreenDisplay::shmAndGetImageAgree()
{
    const auto target = ScreenAt(ScreenIndexByName(QStringLiteral("DUMMY2")));
    QVERIFY(target);
    // The cover is inset 100 pixels at the top left and 200 at the bottom right. So monitor-local
    // (150,150) lies on it and (50,50) does not.
    const auto cover = ShowCover(target->rect.adjusted(100, 100, -200, -200));
    QVERIFY(cover);
    // Gives the server time to paint the cover before grabbing.
    QTest::qWait(50);

    auto shm = CreateX11Grabber(CaptureMethod::Shm);
    auto plain = CreateX11Grabber(CaptureMethod::GetImage);
    QVERIFY(shm && plain);
    QImage a;
    QImage b;
    QVERIFY(shm->Grab(target->rect, a));
    QVERIFY(plain->Grab(target->rect, b));
    QCOMPARE(a.size(), target->rect.size());
    // The shared-memory and GetImage grabs of the same rect must match pixel for pixel.
    QCOMPARE(a, b);
    QCOMPARE(a.pixelColor(150, 150), kMarkColour);
    QVERIFY(a.pixelColor(50, 50) != kMarkColour);
    // A smaller rectangle afterwards reuses the segment; outside the screen nothing is copied.
    QVERIFY(shm->Grab(QRect(target->rect.topLeft() + QPoint(100, 100), QSize(10, 10)), a));
    QCOMPARE(a.size(), QSize(10, 10));
    QCOMPARE(a.pixelColor(5, 5), kMarkColour);
    // Each grabber returns false for a rect lying off every screen.
    QVERIFY(!shm->Grab(QRect(-100, -100, 10, 10), a));
    QVERIFY(!plain->Grab(QRect(100000, 0, 10, 10), b));
}

QTEST_MAIN(TestMonitorScreenDisplay)
#include "tst_monitor_screen_display.moc"
