/*
 * Tests reading and writing TProjectOptionsData as JSON through nlohmann's ordered_json.
 * ProjectOptionsFromJson takes a document and a base value. It is expected to change only the
 * fields whose keys are present with the right type, clamp numbers into range, and choose speed
 * and rotation from groups of boolean keys. ProjectOptionsToJson is expected to write its keys in
 * a fixed order, and the round trip checks that writing then reading gives the options back.
 */
#include "core/project_options.h"

#include <QTest>

Q_DECLARE_METATYPE(TProjectOptionsData)

namespace {

using Json = nlohmann::ordered_json;

// Values that differ from the designed ones everywhere, so a kept default is seen.
TProjectOptionsData notDesigned()
{
    TProjectOptionsData o;
    o.description = QStringLiteral("Hall");
    o.audioDevice = QStringLiteral("alsa/default");
    o.mute = true;
    o.volume = 40;
    o.pauseSec = 30;
    o.speedTenths = 15;
    o.rotation = 90;
    return o;
}

char* describe(const TProjectOptionsData& o)
{
    const auto opt = [](std::optional<int> v) { return v ? QString::number(*v) : QStringLiteral("none"); };
    return QTest::toString(QStringLiteral("{%1 | %2 | mute %3 | vol %4 | pause %5 | speed %6 | rot %7}")
                               .arg(o.description, o.audioDevice.value_or(QStringLiteral("<none>")))
                               .arg(o.mute)
                               .arg(o.volume)
                               .arg(o.pauseSec)
                               .arg(opt(o.speedTenths), opt(o.rotation)));
}

}  // namespace

// Found by QCOMPARE through argument-dependent lookup.
char* toString(const TProjectOptionsData& o)
{
    return describe(o);
}

class TestProjectOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromJson_data();
    void fromJson();
    void roundTrip_data();
    void roundTrip();
    void keysInFileOrder();
};

void TestProjectOptions::fromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<TProjectOptionsData>("expected");

    const TProjectOptionsData d = notDesigned();
    // Each expected value is the base with one change applied, so a row states only what its JSON
    // should alter.
    const auto with = [&d](auto change) {
        TProjectOptionsData o = d;
        change(o);
        return o;
    };

    QTest::newRow("empty object keeps all") << QByteArray("{}") << d;
    QTest::newRow("not an object keeps all") << QByteArray("[1, 2]") << d;
    QTest::newRow("null keeps all") << QByteArray("null") << d;
    // A number for a boolean key, a string for a number, or null all count as absent, so even
    // VideoSpeed_10 given 1 leaves the speed at 15.
    QTest::newRow("wrong types keep all")
        << QByteArray(R"({"MonitorDescription": 5, "AudioDevicesOut": true, "VolumeMute": "yes",
                         "VolumeLevel": "80", "PauseSec": null, "VideoSpeed_10": 1, "Rotate0": "true"})")
        << d;
    QTest::newRow("every value read")
        << QByteArray(R"({"MonitorDescription": "Stage", "AudioDevicesOut": "pulse/out", "VolumeMute": false,
                         "VolumeLevel": 75, "PauseSec": 12, "VideoSpeed_20": true, "Rotate270": true})")
        << with([](TProjectOptionsData& o) {
               o.description = QStringLiteral("Stage");
               o.audioDevice = QStringLiteral("pulse/out");
               o.mute = false;
               o.volume = 75;
               o.pauseSec = 12;
               o.speedTenths = 20;
               o.rotation = 270;
           });
    // The key present with an empty string gives an engaged optional holding an empty QString,
    // which is not the same as having no device.
    QTest::newRow("empty device name is a device")
        << QByteArray(R"({"AudioDevicesOut": ""})") << with([](TProjectOptionsData& o) { o.audioDevice = QString(); });
    // Volume is clamped into 0..100 and the pause into 10..1000000, so 150 becomes 100 and 3
    // becomes 10.
    QTest::newRow("volume above range") << QByteArray(R"({"VolumeLevel": 150})")
                                        << with([](TProjectOptionsData& o) { o.volume = 100; });
    QTest::newRow("volume below range") << QByteArray(R"({"VolumeLevel": -5})")
                                        << with([](TProjectOptionsData& o) { o.volume = 0; });
    QTest::newRow("pause below range") << QByteArray(R"({"PauseSec": 3})")
                                       << with([](TProjectOptionsData& o) { o.pauseSec = 10; });
    QTest::newRow("pause above range") << QByteArray(R"({"PauseSec": 2000000})")
                                       << with([](TProjectOptionsData& o) { o.pauseSec = 1000000; });

    const char* const speedKeys[] = {"VideoSpeed_02", "VideoSpeed_05", "VideoSpeed_10", "VideoSpeed_12",
                                     "VideoSpeed_15", "VideoSpeed_17", "VideoSpeed_20", "VideoSpeed_30"};
    const int speeds[] = {2, 5, 10, 12, 15, 17, 20, 30};
    // The key and value arrays pair up by index. The lambda captures i by reference, which holds
    // because with runs it at once, inside the same iteration.
    for (int i = 0; i < 8; ++i)
        QTest::addRow("%s", speedKeys[i]) << QByteArray("{\"") + speedKeys[i] + "\": true}"
                                          << with([&](TProjectOptionsData& o) { o.speedTenths = speeds[i]; });
    const char* const rotationKeys[] = {"Rotate0", "Rotate90", "Rotate180", "Rotate270"};
    const int rotations[] = {0, 90, 180, 270};
    for (int i = 0; i < 4; ++i)
        QTest::addRow("%s", rotationKeys[i]) << QByteArray("{\"") + rotationKeys[i] + "\": true}"
                                             << with([&](TProjectOptionsData& o) { o.rotation = rotations[i]; });

    // Speed keys that are present but all false leave no speed at all, rather than keeping the
    // base's 15; rotation follows the same rule.
    QTest::newRow("speed keys all false choose none")
        << QByteArray(R"({"VideoSpeed_02": false, "VideoSpeed_15": false})")
        << with([](TProjectOptionsData& o) { o.speedTenths.reset(); });
    QTest::newRow("rotation keys all false choose none")
        << QByteArray(R"({"Rotate0": false, "Rotate90": false, "Rotate180": false, "Rotate270": false})")
        << with([](TProjectOptionsData& o) { o.rotation.reset(); });
    // VideoSpeed_30 comes first in the text, yet 5 is expected, so the winner is the first key in
    // the speed list's order (02, 05, ... 30).
    QTest::newRow("two speeds: the first wins")
        << QByteArray(R"({"VideoSpeed_30": true, "VideoSpeed_05": true})")
        << with([](TProjectOptionsData& o) { o.speedTenths = 5; });
    // The string "true" is ignored like an absent key, and the false key that remains then clears
    // the speed.
    QTest::newRow("a wrong-typed speed key beside a false one chooses none")
        << QByteArray(R"({"VideoSpeed_05": "true", "VideoSpeed_10": false})")
        << with([](TProjectOptionsData& o) { o.speedTenths.reset(); });
}

void TestProjectOptions::fromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(TProjectOptionsData, expected);
    const Json doc = Json::parse(json.toStdString());
    QCOMPARE(ProjectOptionsFromJson(doc, notDesigned()), expected);
}

void TestProjectOptions::roundTrip_data()
{
    QTest::addColumn<TProjectOptionsData>("options");
    QTest::newRow("designed") << TProjectOptionsData();
    QTest::newRow("not designed") << notDesigned();
    TProjectOptionsData none;
    // Non-Latin text, a quote and a newline check that the description survives JSON escaping.
    none.description = QStringLiteral("Зал \"A\"\n");
    none.volume = 0;
    none.speedTenths.reset();
    none.rotation.reset();
    QTest::newRow("nothing chosen, no device") << none;
    for (int tenths : TProjectOptionsData::kSpeedTenths) {
        TProjectOptionsData o;
        o.speedTenths = tenths;
        QTest::addRow("speed %d", tenths) << o;
    }
    for (int degrees : TProjectOptionsData::kRotations) {
        TProjectOptionsData o;
        o.rotation = degrees;
        QTest::addRow("rotation %d", degrees) << o;
    }
}

void TestProjectOptions::roundTrip()
{
    QFETCH(TProjectOptionsData, options);
    Json doc = Json::object();
    ProjectOptionsToJson(options, doc);
    // Read back over values that differ, so nothing passes by being kept.
    TProjectOptionsData other = notDesigned();
    // The base takes the opposite device state. When options has a device, it must come from the
    // document. When options has none, the base's "x" survives because no key is written.
    other.audioDevice = options.audioDevice ? std::nullopt : std::optional<QString>(QStringLiteral("x"));
    TProjectOptionsData back = ProjectOptionsFromJson(doc, other);
    if (!options.audioDevice)
        back.audioDevice.reset();  // no key: the other value stays, as asserted below
    QCOMPARE(back, options);
    // A device key is written only when a device is set.
    QCOMPARE(doc.contains("AudioDevicesOut"), options.audioDevice.has_value());
}

void TestProjectOptions::keysInFileOrder()
{
    TProjectOptionsData o = notDesigned();
    Json doc = Json::object();
    ProjectOptionsToJson(o, doc);
    QStringList keys;
    // ordered_json iterates in insertion order, so this is the order in which ProjectOptionsToJson
    // wrote the keys.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        keys << QString::fromStdString(it.key());
    const QStringList expected = {"MonitorDescription", "AudioDevicesOut", "VolumeMute", "VolumeLevel",
                                  "PauseSec", "VideoSpeed_02", "VideoSpeed_05", "VideoSpeed_10",
                                  "VideoSpeed_12", "VideoSpeed_15", "VideoSpeed_17", "VideoSpeed_20",
                                  "VideoSpeed_30", "Rotate0", "Rotate90", "Rotate180", "Rotate270"};
    QCOMPARE(keys, expected);
    // notDesigned has speed 15 and rotation 90, so those keys are true, and VideoSpeed_10 shows
    // that an unchosen speed is written as false.
    QVERIFY(doc["VideoSpeed_15"] == true);
    QVERIFY(doc["Rotate90"] == true);
    QVERIFY(doc["VideoSpeed_10"] == false);
}

QTEST_MAIN(TestProjectOptions)
#include "tst_project_options.moc"
