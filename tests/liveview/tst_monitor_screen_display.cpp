// On a real X server with the dummy driver's outputs DUMMY0..2 side by side
// (scripts/virtual-display): real RandR outputs carrying real EDIDs, real capture.
#include "core/common.h"
#include "core/lang.h"
#include "core/monitor_edid.h"
#include "core/screens.h"
#include "platform/randr_outputs.h"
#include "platform/screen_capture.h"
#include "liveview/live_view_host.h"
#include "liveview/monitor_screen.h"
#include "liveview/monitor_views.h"
#include "support/testsupport.h"
#include "support/x_connection.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <QPainter>
#include <QStandardPaths>

#include <xcb/randr.h>
#include <xcb/render.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

using testsupport::waitUntil;

namespace {

const QColor kMarkColour(18, 171, 52);
const QColor kInsetColour(30, 60, 200);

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

// A borderless window of `colour` over `rect`, shown and exposed.
std::unique_ptr<QWidget> ShowCover(const QRect& rect, const QColor& colour = kMarkColour)
{
    auto cover = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    cover->setAutoFillBackground(true);
    QPalette pal = cover->palette();
    pal.setColor(QPalette::Window, colour);
    cover->setPalette(pal);
    cover->setGeometry(rect);
    cover->show();
    if (!QTest::qWaitForWindowExposed(cover.get()))
        return nullptr;
    return cover;
}

// Both tile lists in scroll areas on DUMMY2's right part, away from DUMMY0 and DUMMY1.
struct Lists {
    TLanguage language;  // no table: the tiles keep their designed texts
    QScrollArea areaV;
    QScrollArea areaH;
    TMyMonitorsScreen listV;
    TMyMonitorsScreen listH;
    explicit Lists(const TfMonitorScreen::GrabberFactory& grabbers = {})
        : listV(language, ReadMonitorList, grabbers), listH(language, ReadMonitorList, grabbers)
    {
        areaV.setGeometry(3300, 50, 300, 700);
        areaH.setGeometry(3250, 100, 700, 160);
        areaV.show();
        areaH.show();
        listV.CreateMonitorViews(&areaV, true);
        listH.CreateMonitorViews(&areaH, false);
        QCoreApplication::processEvents();
    }
};

// Where monitor pixel `p` of a monitor of `source` pixels lies in a picture of `size`.
QPoint Scaled(QPoint p, QSize source, QSize size)
{
    return QPoint(int(int64_t(p.x()) * size.width() / source.width()),
                  int(int64_t(p.y()) * size.height() / source.height()));
}

// Checks a picture of a monitor covered with kMarkColour that carries an inset of
// kInsetColour at `inset` (monitor pixels): colours a few picture pixels inside and
// outside each corner of the inset, and at the picture's corners. Empty when all hold.
QString CheckInset(const QImage& img, QSize source, const QRect& inset)
{
    const QSize size = img.size();
    const QPoint tl = Scaled(inset.topLeft(), source, size);
    const QPoint br = Scaled(inset.bottomRight() + QPoint(1, 1), source, size);
    const struct {
        QPoint at;
        QColor colour;
    } probes[] = {
        {QPoint(tl.x() + 3, tl.y() + 3), kInsetColour}, {QPoint(br.x() - 4, tl.y() + 3), kInsetColour},
        {QPoint(tl.x() + 3, br.y() - 4), kInsetColour}, {QPoint(br.x() - 4, br.y() - 4), kInsetColour},
        {QPoint(tl.x() - 4, tl.y() - 4), kMarkColour},  {QPoint(br.x() + 3, tl.y() + 3), kMarkColour},
        {QPoint(tl.x() + 3, br.y() + 3), kMarkColour},  {QPoint(br.x() + 3, br.y() + 3), kMarkColour},
        {QPoint(1, 1), kMarkColour},                    {QPoint(size.width() - 2, size.height() - 2), kMarkColour},
    };
    for (const auto& probe : probes)
        if (img.pixelColor(probe.at) != probe.colour)
            return QStringLiteral("at %1,%2 of %3x%4: %5, expected %6")
                .arg(probe.at.x()).arg(probe.at.y()).arg(size.width()).arg(size.height())
                .arg(img.pixelColor(probe.at).name(), probe.colour.name());
    return {};
}

// An Xvfb of its own, without RENDER, for as long as the object lives.
class ServerWithoutRender {
public:
    ServerWithoutRender()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                 QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp"), QStringLiteral("-extension"),
                                                 QStringLiteral("RENDER")});
        if (!m_server.waitForStarted(10000))
            return;
        // It writes its display number once it accepts clients.
        waitUntil([&] { return m_server.canReadLine() || m_server.state() != QProcess::Running; }, 20000);
        const QByteArray line = m_server.readLine().trimmed();
        if (!line.isEmpty())
            m_display = ":" + line;
    }
    ~ServerWithoutRender()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QByteArray display() const { return m_display; }

private:
    QProcess m_server;
    QByteArray m_display;
};

}  // namespace

class TestMonitorScreenDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void monitorListNamesAndTiles();
    void connectorIdFindsKernelConnector();
    void tileShowsItsMonitorAndUncheckBlacksIt();
    void shmAndGetImageAgree();
    void serverScalesTheCapture();
    void tileShowsTheRightPlace_data();
    void tileShowsTheRightPlace();
    void withoutRenderTheCaptureIsFullSize();
    void tileKeepsItsMonitorWhenMonitorsComeAndGo();

private:
    void setEdid(const QString& output, const QByteArray& edid);
    void setProperty(const QString& output, xcb_atom_t atom, uint8_t format, const QByteArray& data);
    testsupport::OwnXConnection m_conn;
    xcb_atom_t m_edidAtom = 0;
    xcb_atom_t m_connectorAtom = 0;
    std::map<QString, xcb_randr_output_t> m_outputs;  // by name
    std::vector<QString> m_outputOrder;
    QByteArray m_edid1;
    QByteArray m_edid2;
};

void TestMonitorScreenDisplay::initTestCase()
{
    m_conn.reset(xcb_connect(nullptr, nullptr));
    QVERIFY(!xcb_connection_has_error(m_conn.get()));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn.get())).data->root;
    auto* res = xcb_randr_get_screen_resources_current_reply(
        m_conn.get(), xcb_randr_get_screen_resources_current(m_conn.get(), root), nullptr);
    QVERIFY(res);
    const xcb_randr_output_t* outs = xcb_randr_get_screen_resources_current_outputs(res);
    for (int i = 0; i < xcb_randr_get_screen_resources_current_outputs_length(res); ++i) {
        auto* info = xcb_randr_get_output_info_reply(
            m_conn.get(), xcb_randr_get_output_info(m_conn.get(), outs[i], res->config_timestamp), nullptr);
        if (!info)
            continue;
        const QString name = QString::fromLatin1(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                                                 xcb_randr_get_output_info_name_length(info));
        m_outputs[name] = outs[i];
        m_outputOrder.push_back(name);
        std::free(info);
    }
    std::free(res);
    for (const char* n : {"DUMMY0", "DUMMY1", "DUMMY2"})
        if (!m_outputs.count(QLatin1String(n)) || ScreenIndexByName(QLatin1String(n)) < 0)
            QSKIP("needs the Xorg dummy display of scripts/virtual-display (DUMMY0..2 active)");
    for (auto [name, out] : {std::pair{"EDID", &m_edidAtom}, std::pair{"CONNECTOR_ID", &m_connectorAtom}}) {
        auto* atom = xcb_intern_atom_reply(m_conn.get(), xcb_intern_atom(m_conn.get(), 0, uint16_t(strlen(name)), name),
                                           nullptr);
        QVERIFY(atom);
        *out = atom->atom;
        std::free(atom);
    }
    m_edid1 = ReadCorpus("001.bin");  // Panasonic-TV, 2018, 256 bytes
    m_edid2 = ReadCorpus("113.bin");  // M27Q, 2020, 768 bytes
    QCOMPARE(m_edid1.size(), 256);
    QCOMPARE(m_edid2.size(), 768);
    setEdid(QStringLiteral("DUMMY1"), m_edid1);
    setEdid(QStringLiteral("DUMMY2"), m_edid2);
}

void TestMonitorScreenDisplay::setEdid(const QString& output, const QByteArray& edid)
{
    setProperty(output, m_edidAtom, 8, edid);
}

// Sets (or, with no data, deletes) an INTEGER output property of `format` bits per item.
void TestMonitorScreenDisplay::setProperty(const QString& output, xcb_atom_t atom, uint8_t format,
                                           const QByteArray& data)
{
    xcb_generic_error_t* err = xcb_request_check(
        m_conn.get(), data.isEmpty()
                    ? xcb_randr_delete_output_property_checked(m_conn.get(), m_outputs[output], atom)
                    : xcb_randr_change_output_property_checked(m_conn.get(), m_outputs[output], atom,
                                                               XCB_ATOM_INTEGER, format, XCB_PROP_MODE_REPLACE,
                                                               uint32_t(data.size() / (format / 8)),
                                                               data.constData()));
    const bool failed = err != nullptr && !data.isEmpty();  // deleting what is gone is no fault
    std::free(err);
    QVERIFY2(!failed, "the output property could not be set");
}

void TestMonitorScreenDisplay::cleanupTestCase()
{
    if (m_conn && m_edidAtom) {
        setEdid(QStringLiteral("DUMMY1"), {});
        setEdid(QStringLiteral("DUMMY2"), {});
        setProperty(QStringLiteral("DUMMY0"), m_connectorAtom, 32, {});
    }
    m_conn.reset();
}

void TestMonitorScreenDisplay::monitorListNamesAndTiles()
{
    const TMonitorList monitors = ReadMonitorList();
    // Every output, connected or not, in the server's order.
    QCOMPARE(monitors.size(), m_outputOrder.size());
    for (size_t i = 0; i < monitors.size(); ++i) {
        QCOMPARE(monitors[i].DeviceName, m_outputOrder[i]);
        QCOMPARE(monitors[i].OutputId, uint32_t(m_outputs[m_outputOrder[i]]));
    }
    const TMonitorRecord* one = FindMonitorRecord(monitors, QStringLiteral("DUMMY1"));
    QVERIFY(one);
    QCOMPARE(one->EDID, m_edid1);
    QCOMPARE(one->DeviceID, QStringLiteral("MEIA296"));
    QCOMPARE(one->EDIDRecord.Name, QStringLiteral("Panasonic-TV"));
    QCOMPARE(FindMonitorRecord(monitors, QStringLiteral("DUMMY2"))->EDID, m_edid2);
    QCOMPARE(FindMonitorRecord(monitors, QStringLiteral("DUMMY2"))->DeviceID, QStringLiteral("GBT270D"));

    Lists lists;
    const TMonitorNameList& monitorNames = lists.listV.MonitorNames();
    QCOMPARE(monitorNames.Count(), ScreenCount());
    const QStringList names = {QStringLiteral("DUMMY0"), QStringLiteral("DUMMY1"), QStringLiteral("DUMMY2")};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(monitorNames.Strings(k), names[k]);
        QCOMPARE(monitorNames.Objects(k)->Value, ScreenIndexByName(names[k]));
    }
    const QStringList sizes = {QStringLiteral("1920 x 1080"), QStringLiteral("1280 x 1024"),
                               QStringLiteral("1024 x 768")};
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

// An output that carries no EDID of its own gets the one of its kernel connector, found
// by the 32-bit connector id that the driver puts on the output.
void TestMonitorScreenDisplay::connectorIdFindsKernelConnector()
{
    QTemporaryDir drm;
    const auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(drm.filePath(name)).path());
        QFile f(drm.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(writeFile(QStringLiteral("card0-DP-5/connector_id"), "76\n"));
    QVERIFY(writeFile(QStringLiteral("card0-DP-5/edid"), m_edid2));
    QVERIFY(writeFile(QStringLiteral("card0-eDP-1/connector_id"), "77\n"));
    QVERIFY(writeFile(QStringLiteral("card0-eDP-1/edid"), m_edid1));
    const int32_t id = 77;
    setProperty(QStringLiteral("DUMMY0"), m_connectorAtom, 32,
                QByteArray(reinterpret_cast<const char*>(&id), sizeof id));

    const std::vector<RandrOutput> outputs = ListRandrOutputs(drm.path());
    const auto dummy0 = std::find_if(outputs.begin(), outputs.end(),
                                     [](const RandrOutput& o) { return o.outputName == QLatin1String("DUMMY0"); });
    QVERIFY(dummy0 != outputs.end());
    QCOMPARE(dummy0->connectorPath, drm.filePath(QStringLiteral("card0-eDP-1")));
    QCOMPARE(dummy0->edid, m_edid1);
    setProperty(QStringLiteral("DUMMY0"), m_connectorAtom, 32, {});
}

void TestMonitorScreenDisplay::tileShowsItsMonitorAndUncheckBlacksIt()
{
    FakeHost host;
    const auto target = ScreenAt(ScreenIndexByName(QStringLiteral("DUMMY1")));
    QVERIFY(target);

    const auto cover = ShowCover(target->rect);  // a known colour over the whole of DUMMY1
    QVERIFY(cover);
    Lists lists;
    TMyMonitorsScreen& listV = lists.listV;
    TMyMonitorsScreen& listH = lists.listH;
    host.vertical = &listV;
    host.horizontal = &listH;
    listV.SetHost(&host);
    listH.SetHost(&host);
    QCursor::setPos(3900, 700);

    TfMonitorScreen* one = listV.Tile(1);
    TfMonitorScreen* zero = listV.Tile(0);
    QCOMPARE(one->L_MonName->text(), QStringLiteral("DUMMY1"));
    one->Start_ScreenUpdate_Task();
    zero->Start_ScreenUpdate_Task();
    QVERIFY(waitUntil([&] { return ShareOf(one->Image32->Picture(), kMarkColour) > 0.99; }, 5000));
    // Captured at the size the tile shows it.
    QCOMPARE(one->Image32->SourceSize(), QSize(1280, 1024));
    QCOMPARE(one->Image32->Picture().size(), one->Image32->PictureRect().size());
    QVERIFY(one->Image32->Picture().width() < 300);
    QVERIFY(waitUntil([&] { return !zero->Image32->Picture().isNull(); }, 5000));
    QCOMPARE(ShareOf(zero->Image32->Picture(), kMarkColour), 0.0);
    // The tile on screen shows it too, scaled.
    const QImage shown = one->Image32->grab().toImage();
    QCOMPARE(shown.pixelColor(shown.rect().center()), kMarkColour);

    // Within one pass: at most the capture under way at the click is shown before black.
    int shownAfterClick = 0;
    qint64 lastKey = one->Image32->Picture().cacheKey();
    one->chkLiveView->click();
    QVERIFY(!listH.Tile(1)->chkLiveView->isChecked());
    QVERIFY(waitUntil([&] {
        const QImage& p = one->Image32->Picture();
        if (p.cacheKey() == lastKey)
            return false;
        lastKey = p.cacheKey();
        if (ShareOf(p, Qt::black) == 1.0)
            return true;
        ++shownAfterClick;
        return false;
    }, 5000));
    QVERIFY(shownAfterClick <= 1);
    QCOMPARE(one->Image32->SourceSize(), QSize(1280, 1024));
    QCOMPARE(one->Image32->Picture().size(), one->Image32->PictureRect().size());
    // The other tile goes on capturing.
    QVERIFY(zero->chkLiveView->isChecked());
    const qint64 key = zero->Image32->Picture().cacheKey();
    QVERIFY(waitUntil([&] { return zero->Image32->Picture().cacheKey() != key; }, 5000));
}

void TestMonitorScreenDisplay::shmAndGetImageAgree()
{
    const auto target = ScreenAt(ScreenIndexByName(QStringLiteral("DUMMY2")));
    QVERIFY(target);
    const auto cover = ShowCover(target->rect.adjusted(100, 100, -200, -200));
    QVERIFY(cover);

    auto shm = CreateX11Grabber(CaptureMethod::Shm);
    auto plain = CreateX11Grabber(CaptureMethod::GetImage);
    QVERIFY(shm && plain);
    QImage a;
    QImage b;
    // The server draws the cover in its own time.
    QVERIFY(waitUntil([&] { return plain->Grab(target->rect, b) && b.pixelColor(150, 150) == kMarkColour; }, 5000));
    // A panel of the window manager may redraw between two grabs: they must agree once the
    // screen holds still.
    QVERIFY(waitUntil([&] { return shm->Grab(target->rect, a) && plain->Grab(target->rect, b) && a == b; }, 3000));
    QCOMPARE(a.size(), target->rect.size());
    QCOMPARE(a.pixelColor(150, 150), kMarkColour);
    QVERIFY(a.pixelColor(50, 50) != kMarkColour);
    // A smaller rectangle afterwards reuses the segment; outside the screen nothing is copied.
    QVERIFY(shm->Grab(QRect(target->rect.topLeft() + QPoint(100, 100), QSize(10, 10)), a));
    QCOMPARE(a.size(), QSize(10, 10));
    QCOMPARE(a.pixelColor(5, 5), kMarkColour);
    QVERIFY(!shm->Grab(QRect(-100, -100, 10, 10), a));
    QVERIFY(!plain->Grab(QRect(100000, 0, 10, 10), b));
}

// The X server scales the monitor down before the transfer: the small picture shows what
// is where on the monitor, for whichever monitor and size the grabber is asked for next.
void TestMonitorScreenDisplay::serverScalesTheCapture()
{
    const auto one = ScreenAt(ScreenIndexByName(QStringLiteral("DUMMY1")));
    const auto two = ScreenAt(ScreenIndexByName(QStringLiteral("DUMMY2")));
    QVERIFY(one && two);
    const QRect insetOne(320, 256, 640, 512);  // monitor pixels
    const QRect insetTwo(100, 400, 700, 300);
    const auto coverOne = ShowCover(one->rect);
    const auto coverTwo = ShowCover(two->rect);
    const auto innerOne = ShowCover(insetOne.translated(one->rect.topLeft()), kInsetColour);
    const auto innerTwo = ShowCover(insetTwo.translated(two->rect.topLeft()), kInsetColour);
    QVERIFY(coverOne && coverTwo && innerOne && innerTwo);
    QCursor::setPos(100, 1000);  // away from both

    auto grabber = CreateX11Grabber();
    QVERIFY(grabber);
    QImage picture;
    QVERIFY(waitUntil([&] {
        return grabber->Grab(one->rect, QSize(283, 226), picture) && CheckInset(picture, one->rect.size(), insetOne).isEmpty();
    }, 5000));
    QCOMPARE(picture.size(), QSize(283, 226));
    QCOMPARE(picture.format(), QImage::Format_RGB32);
    const struct {
        QRect monitor;
        QSize size;
        QRect inset;
    } rounds[] = {
        {two->rect, QSize(300, 225), insetTwo},  // another monitor, another size
        {one->rect, QSize(640, 512), insetOne},  // exactly half
        {two->rect, QSize(120, 90), insetTwo},
        {one->rect, QSize(283, 226), insetOne},
    };
    for (const auto& r : rounds) {
        QVERIFY(grabber->Grab(r.monitor, r.size, picture));
        QCOMPARE(picture.size(), r.size);
        const QString fault = CheckInset(picture, r.monitor.size(), r.inset);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // Not smaller than the monitor, or nothing asked for: the full size.
    for (const QSize size : {QSize(), one->rect.size(), QSize(2000, 100)}) {
        QVERIFY(grabber->Grab(one->rect, size, picture));
        QCOMPARE(picture.size(), one->rect.size());
        QCOMPARE(picture.pixelColor(400, 300), kInsetColour);
    }
    // A rectangle that leaves the screen gives nothing, scaled or not.
    QVERIFY(!grabber->Grab(QRect(-100, -100, 400, 400), QSize(100, 100), picture));
    QVERIFY(!grabber->Grab(QRect(two->rect.topLeft() + QPoint(500, 0), two->rect.size()), QSize(100, 75), picture));
    // The grabber goes on scaling after a refusal.
    QVERIFY(grabber->Grab(two->rect, QSize(300, 225), picture));
    QVERIFY(CheckInset(picture, two->rect.size(), insetTwo).isEmpty());

    // Asked for full-size copies only, the grabber gives them.
    auto full = CreateX11Grabber(CaptureMethod::Auto, CaptureScaling::FullSize);
    QVERIFY(full);
    QVERIFY(full->Grab(one->rect, QSize(283, 226), picture));
    QCOMPARE(picture.size(), one->rect.size());
    const QString fault = CheckInset(picture, one->rect.size(), insetOne);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestMonitorScreenDisplay::tileShowsTheRightPlace_data()
{
    QTest::addColumn<CaptureScaling>("scaling");
    QTest::newRow("scaled by the server") << CaptureScaling::Server;
    QTest::newRow("full size") << CaptureScaling::FullSize;
}

// The tile shows the monitor's content where it is on the monitor and marks the cursor on
// its monitor pixel, whether the picture came scaled or at full size.
void TestMonitorScreenDisplay::tileShowsTheRightPlace()
{
    QFETCH(CaptureScaling, scaling);
    FakeHost host;
    const auto one = ScreenAt(ScreenIndexByName(QStringLiteral("DUMMY1")));
    QVERIFY(one);
    const QRect inset(320, 256, 640, 512);
    const auto cover = ShowCover(one->rect);
    const auto inner = ShowCover(inset.translated(one->rect.topLeft()), kInsetColour);
    QVERIFY(cover && inner);
    const QPoint cursor(1100, 850);  // monitor pixels, outside the inset
    QCursor::setPos(one->rect.topLeft() + cursor);

    Lists lists([scaling] { return CreateX11Grabber(CaptureMethod::Auto, scaling); });
    host.vertical = &lists.listV;
    host.horizontal = &lists.listH;
    lists.listV.SetHost(&host);
    lists.listH.SetHost(&host);
    TfMonitorScreen* tile = lists.listV.Tile(1);
    QCOMPARE(tile->L_MonName->text(), QStringLiteral("DUMMY1"));
    tile->Start_ScreenUpdate_Task();
    QVERIFY(waitUntil([&] {
        return !tile->Image32->Picture().isNull() &&
               CheckInset(tile->Image32->Picture(), one->rect.size(), inset).isEmpty();
    }, 5000));
    const QRect shownAt = tile->Image32->PictureRect();
    QCOMPARE(shownAt.size(), QSize(283, 227));  // 1280 x 1024 at the panel's width
    QCOMPARE(tile->Image32->Picture().size(),
             scaling == CaptureScaling::Server ? shownAt.size() : one->rect.size());
    QCOMPARE(tile->Image32->Marker(), std::optional<QPoint>(cursor));

    // On screen: the same places, and the red disc on the cursor's pixel.
    const QImage shown = tile->Image32->grab().toImage().copy(shownAt);
    QCOMPARE(shown.size(), shownAt.size());
    QImage withoutMarker = shown;
    const QPoint disc = Scaled(cursor, one->rect.size(), shown.size());
    QCOMPARE(shown.pixelColor(disc), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(disc - QPoint(0, 12)), kMarkColour);  // past the disc (30 / 4.5)
    // The inset's corners, away from the disc.
    QPainter(&withoutMarker).fillRect(QRect(disc - QPoint(9, 9), QSize(19, 19)), kMarkColour);
    const QString fault = CheckInset(withoutMarker, one->rect.size(), inset);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// A server without RENDER: the grabber copies at full size.
void TestMonitorScreenDisplay::withoutRenderTheCaptureIsFullSize()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("needs Xvfb (scripts/setup installs it)");
    ServerWithoutRender server;
    QVERIFY2(!server.display().isEmpty(), "Xvfb did not start");
    const QByteArray ownDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.display());
    auto grabber = CreateX11Grabber();
    qputenv("DISPLAY", ownDisplay);
    QVERIFY(grabber);

    // A window of a known colour on that server.
    const testsupport::OwnXConnection connection(xcb_connect(server.display().constData(), nullptr));
    xcb_connection_t* c = connection.get();
    QVERIFY(!xcb_connection_has_error(c));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
    QVERIFY(!render || !render->present);
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {0x1e3cc8, 1};  // kInsetColour; override-redirect
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 160, 120, 320, 240, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(c, window);
    xcb_flush(c);

    QImage picture;
    QVERIFY(waitUntil([&] {
        return grabber->Grab(QRect(0, 0, 640, 480), QSize(160, 120), picture) &&
               picture.pixelColor(320, 240) == kInsetColour;
    }, 5000));
    QCOMPARE(picture.size(), QSize(640, 480));
    QCOMPARE(picture.pixelColor(161, 121), kInsetColour);
    QVERIFY(picture.pixelColor(159, 119) != kInsetColour);
    QVERIFY(grabber->Grab(QRect(320, 240, 320, 240), QSize(80, 60), picture));
    QCOMPARE(picture.size(), QSize(320, 240));
    QCOMPARE(picture.pixelColor(0, 0), kInsetColour);
    QVERIFY(picture.pixelColor(200, 200) != kInsetColour);
}

// Switching DUMMY1 off and on again renumbers Qt's monitors (DUMMY1 then comes last): each
// tile still shows its own monitor, and DUMMY1's shows nothing of another one meanwhile.
void TestMonitorScreenDisplay::tileKeepsItsMonitorWhenMonitorsComeAndGo()
{
    FakeHost host;
    const QRect oneRect(1920, 0, 1280, 1024);
    const auto two = ScreenAt(ScreenIndexByName(QStringLiteral("DUMMY2")));
    QVERIFY(two);
    QCOMPARE(ScreenAt(ScreenIndexByName(QStringLiteral("DUMMY1")))->rect, oneRect);
    auto coverOne = ShowCover(oneRect);
    const auto coverTwo = ShowCover(two->rect, kInsetColour);
    QVERIFY(coverOne && coverTwo);
    QCursor::setPos(100, 1000);
    Lists lists;  // above the covers, on DUMMY2's right part
    host.vertical = &lists.listV;
    host.horizontal = &lists.listH;
    lists.listV.SetHost(&host);
    lists.listH.SetHost(&host);
    TfMonitorScreen* one = lists.listV.Tile(1);
    TfMonitorScreen* other = lists.listV.Tile(2);
    QCOMPARE(one->L_MonName->text(), QStringLiteral("DUMMY1"));
    QCOMPARE(other->L_MonName->text(), QStringLiteral("DUMMY2"));
    one->Start_ScreenUpdate_Task();
    other->Start_ScreenUpdate_Task();
    QVERIFY(waitUntil([&] { return ShareOf(one->Image32->Picture(), kMarkColour) > 0.99; }, 5000));
    QVERIFY(waitUntil([&] { return ShareOf(other->Image32->Picture(), kInsetColour) > 0.5; }, 5000));

    const auto restore = qScopeGuard([] {
        testsupport::xrandr({"--output", "DUMMY1", "--mode", "1280x1024", "--pos", "1920x0"});
        waitUntil([] { return ScreenIndexByName(QStringLiteral("DUMMY1")) >= 0; }, 5000);
    });
    QVERIFY(testsupport::xrandr({"--output", "DUMMY1", "--off"}));
    QVERIFY(waitUntil([] { return ScreenIndexByName(QStringLiteral("DUMMY1")) < 0; }, 5000));
    QVERIFY(waitUntil([&] { return one->Image32->IsGreyedOut(); }, 5000));
    QVERIFY(one->IsCaptureRunning());
    // Several passes later: still greyed, never DUMMY2's picture.
    const qint64 key = other->Image32->Picture().cacheKey();
    QVERIFY(waitUntil([&] { return other->Image32->Picture().cacheKey() != key; }, 5000));
    QTest::qWait(500);
    QVERIFY(one->Image32->IsGreyedOut());
    QCOMPARE(ShareOf(one->Image32->Picture(), kInsetColour), 0.0);
    QVERIFY(ShareOf(other->Image32->Picture(), kInsetColour) > 0.5);

    QVERIFY(testsupport::xrandr({"--output", "DUMMY1", "--mode", "1280x1024", "--pos", "1920x0"}));
    QVERIFY(waitUntil([] { return ScreenIndexByName(QStringLiteral("DUMMY1")) >= 0; }, 5000));
    QCOMPARE(ScreenIndexByName(QStringLiteral("DUMMY1")), 2);  // Qt's order: DUMMY0, DUMMY2, DUMMY1
    coverOne = ShowCover(oneRect);  // drawn again on the monitor that is back
    QVERIFY(coverOne);
    lists.areaV.raise();
    QVERIFY(waitUntil([&] { return ShareOf(one->Image32->Picture(), kMarkColour) > 0.99; }, 5000));
    QCOMPARE(one->Image32->SourceSize(), QSize(1280, 1024));
    QVERIFY(waitUntil([&] { return ShareOf(other->Image32->Picture(), kInsetColour) > 0.5; }, 5000));
    QCOMPARE(ShareOf(other->Image32->Picture(), kMarkColour), 0.0);
}

QTEST_MAIN(TestMonitorScreenDisplay)
#include "tst_monitor_screen_display.moc"
