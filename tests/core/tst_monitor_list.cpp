/*
 * Tests turning RandR output descriptions into monitor records, looking a record up by device
 * name, and locating an output's kernel DRM connector directory. Output builds a test output whose
 * connected flag follows whether an EDID is given. drmConnector first writes a small fake
 * connector tree into a temporary directory and then searches it.
 */
#include "core/monitor_edid.h"
#include "platform/randr_outputs.h"
#include "support/edid_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testsupport::MakeEdid;

namespace {

// An output given no EDID is marked disconnected, and connectorPath is card0 followed by the
// output name.
RandrOutput Output(uint32_t id, const char* name, const QByteArray& edid, const char* monitor = "")
{
    RandrOutput o;
    o.id = id;
    o.outputName = QString::fromLatin1(name);
    o.monitorName = QString::fromLatin1(monitor);
    o.providerName = QStringLiteral("modesetting");
    o.connected = !edid.isEmpty();
    o.edid = edid;
    o.connectorPath = QStringLiteral("/sys/class/drm/card0-") + o.outputName;
    return o;
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // QVERIFY returns only from this helper, so a failed write is recorded but the calling test
    // carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

}  // namespace

class TestMonitorList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsFollowTheOutputs();
    void matchesTheExactDeviceName();
    void drmConnector_data();
    void drmConnector();
};

void TestMonitorList::recordsFollowTheOutputs()
{
    const TMonitorList list = MonitorListFromOutputs({
        Output(0x41, "eDP-1", MakeEdid("Laptop\n", 0x1234, 28)),
        Output(0x42, "DP-1", MakeEdid("Desk\n", 0x0443, 30)),
        Output(0x43, "HDMI-1", {}, "TV"),
        Output(0x44, "DP-10", MakeEdid("Far\n", 0xBEEF, 0)),
    });
    // One record per output, in input order, including the output without EDID.
    QCOMPARE(list.size(), size_t(4));
    const TMonitorRecord& desk = list[1];
    QCOMPARE(desk.DeviceName, QStringLiteral("DP-1"));
    // Expected to be a three-letter prefix followed by the product code in four upper-case hex
    // digits: 0x0443 gives 0443 here and 0xBEEF gives BEEF below.
    QCOMPARE(desk.DeviceID, QStringLiteral("ABC0443"));
    QCOMPARE(desk.DeviceAdapter, QStringLiteral("modesetting"));
    QCOMPARE(desk.OutputId, 0x42u);
    QCOMPARE(desk.ConnectorPath, QStringLiteral("/sys/class/drm/card0-DP-1"));
    QCOMPARE(desk.EDIDRecord.Name, QStringLiteral("Desk"));
    QCOMPARE(desk.EDIDRecord.Year, uint16_t(2020));
    QCOMPARE(list[3].DeviceID, QStringLiteral("ABCBEEF"));
    // A monitor (RandR 1.5) names its output's record; an output without EDID keeps an
    // empty EDID, an empty DeviceID and a cleared record.
    const TMonitorRecord& tv = list[2];
    QCOMPARE(tv.DeviceName, QStringLiteral("TV"));
    QVERIFY(tv.EDID.isEmpty());
    QCOMPARE(tv.DeviceID, QString());
    QCOMPARE(tv.EDIDRecord.Year, uint16_t(0));
    QCOMPARE(tv.EDIDRecord.ManufacturerCode, QString());
}

void TestMonitorList::matchesTheExactDeviceName()
{
    // DP-10 is listed before DP-1, so a lookup that matched by prefix would return the wrong
    // record for DP-1.
    const TMonitorList list = MonitorListFromOutputs({
        Output(1, "eDP-1", MakeEdid("Laptop\n", 1, 28)),
        Output(2, "DP-10", MakeEdid("Ten\n", 2, 28)),
        Output(3, "DP-1", MakeEdid("One\n", 3, 28)),
    });
    const TMonitorRecord* one = FindMonitorRecord(list, QStringLiteral("DP-1"));
    QVERIFY(one);
    QCOMPARE(one->EDIDRecord.Name, QStringLiteral("One"));
    QCOMPARE(FindMonitorRecord(list, QStringLiteral("DP-10"))->EDIDRecord.Name, QStringLiteral("Ten"));
    // A prefix, a different letter case, an empty name and an empty list all give null.
    QVERIFY(!FindMonitorRecord(list, QStringLiteral("DP")));
    QVERIFY(!FindMonitorRecord(list, QStringLiteral("dp-1")));
    QVERIFY(!FindMonitorRecord(list, QString()));
    QVERIFY(!FindMonitorRecord({}, QStringLiteral("DP-1")));
}

void TestMonitorList::drmConnector_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<qint64>("connectorId");
    QTest::addColumn<QByteArray>("edid");
    QTest::addColumn<QString>("expected");
    const QByteArray tv = MakeEdid("TV\n", 7, 30);
    // The tree built in drmConnector has card0-eDP-1 with connector id 77, card0-HDMI-A-1 with the
    // same EDID as tv, and card1-DP-1 with an empty EDID. Id -1 and an empty EDID are used in rows
    // where only the name is meant to match.
    QTest::newRow("kernel HDMI-A-1 is X's HDMI-1") << "HDMI-1" << qint64(-1) << QByteArray() << "card0-HDMI-A-1";
    QTest::newRow("and HDMI1") << "HDMI1" << qint64(-1) << QByteArray() << "card0-HDMI-A-1";
    // Names must be compared whole, since eDP-1 ends in DP-1.
    QTest::newRow("DP-1 is not eDP-1") << "DP-1" << qint64(-1) << QByteArray() << "card1-DP-1";
    // 77 is the content of card0-eDP-1/connector_id, and the id is expected to beat the name DP-1,
    // which alone would give card1-DP-1.
    QTest::newRow("connector id wins") << "DP-1" << qint64(77) << QByteArray() << "card0-eDP-1";
    // No connector is named like DisplayPort-0, but these EDID bytes equal the ones in
    // card0-HDMI-A-1's file.
    QTest::newRow("same EDID, other name") << "DisplayPort-0" << qint64(-1) << tv << "card0-HDMI-A-1";
    QTest::newRow("nothing matches") << "VGA-1" << qint64(5) << MakeEdid("X\n", 8, 1) << "";
}

void TestMonitorList::drmConnector()
{
    QFETCH(QString, output);
    QFETCH(qint64, connectorId);
    QFETCH(QByteArray, edid);
    QFETCH(QString, expected);
    QTemporaryDir root;
    WriteFile(root.filePath(QStringLiteral("card0-eDP-1/connector_id")), "77\n");
    WriteFile(root.filePath(QStringLiteral("card0-eDP-1/edid")), MakeEdid("Panel\n", 1, 20));
    WriteFile(root.filePath(QStringLiteral("card0-HDMI-A-1/edid")), MakeEdid("TV\n", 7, 30));
    WriteFile(root.filePath(QStringLiteral("card1-DP-1/edid")), {});
    QDir().mkpath(root.filePath(QStringLiteral("card0")));  // the card itself is no connector
    const QString found = FindDrmConnector(root.path(), output, connectorId, edid);
    // An empty expected string means FindDrmConnector must return a null QString, not the root
    // path.
    QCOMPARE(found, expected.isEmpty() ? QString() : root.filePath(expected));
}

QTEST_GUILESS_MAIN(TestMonitorList)
#include "tst_monitor_list.moc"
