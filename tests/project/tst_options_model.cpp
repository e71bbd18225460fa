/*
 * Tests TProjectOptions, which holds one TProjectOptionsData record of project settings and emits
 * changed when a setter or SetValues alters what it holds. Each setter brings out-of-range or
 * unoffered values to an allowed state before storing, so an equal or equivalent value emits
 * nothing. The setter rows are lambdas run twice on a fresh model, and the field column names
 * which stored value is read back as text.
 */
#include "project/options_model.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using Change = std::function<void(TProjectOptions&)>;
// The metatype lets a std::function travel through a QTest data column.
Q_DECLARE_METATYPE(Change)

class TestOptionsModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void designedValues();
    void setters_data();
    void setters();
    void setValuesMakesValid();
};

void TestOptionsModel::designedValues()
{
    TProjectOptions m;
    const TProjectOptionsData& v = m.Values();
    QVERIFY(v.description.isEmpty());
    QVERIFY(!v.audioDevice);
    QVERIFY(!v.mute);
    QCOMPARE(v.volume, 100);
    QCOMPARE(v.pauseSec, 10);
    // Speed is derived from the tenths, so 10 tenths gives 1.0.
    QCOMPARE(v.speedTenths, std::optional<int>(10));
    QCOMPARE(v.rotation, std::optional<int>(0));
    QCOMPARE(v.Speed(), 1.0);
}

// Volume is clamped to 0..100: 101 gives 100, equal to the start, so no change, while -1 gives 0.
// The pause is clamped to 10..1000000, so 9 is no change. An empty audio device name differs from
// no device. A speed or rotation that is not accepted, such as 25 tenths or 45 degrees, empties
// the field; a speed with no tenths plays at 1.
void TestOptionsModel::setters_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QString>("field");  // what the change shows in, as text
    QTest::addColumn<QString>("expected");

    QTest::newRow("description") << Change([](auto& m) { m.SetDescription("Hall"); }) << true << "description" << "Hall";
    QTest::newRow("same description") << Change([](auto& m) { m.SetDescription(""); }) << false << "description" << "";
    QTest::newRow("device") << Change([](auto& m) { m.SetAudioDevice(QStringLiteral("jack")); }) << true << "device" << "jack";
    QTest::newRow("empty device name") << Change([](auto& m) { m.SetAudioDevice(QString()); }) << true << "device" << "";
    QTest::newRow("no device") << Change([](auto& m) { m.SetAudioDevice(std::nullopt); }) << false << "device" << "<none>";
    QTest::newRow("mute") << Change([](auto& m) { m.SetMute(true); }) << true << "mute" << "1";
    QTest::newRow("volume") << Change([](auto& m) { m.SetVolume(35); }) << true << "volume" << "35";
    QTest::newRow("volume above") << Change([](auto& m) { m.SetVolume(101); }) << false << "volume" << "100";
    QTest::newRow("volume below") << Change([](auto& m) { m.SetVolume(-1); }) << true << "volume" << "0";
    QTest::newRow("pause") << Change([](auto& m) { m.SetPauseSec(11); }) << true << "pause" << "11";
    QTest::newRow("pause below") << Change([](auto& m) { m.SetPauseSec(9); }) << false << "pause" << "10";
    QTest::newRow("pause above") << Change([](auto& m) { m.SetPauseSec(1000001); }) << true << "pause" << "1000000";
    QTest::newRow("speed 0.2") << Change([](auto& m) { m.SetSpeedTenths(2); }) << true << "speed" << "0.2";
    QTest::newRow("speed 1.7") << Change([](auto& m) { m.SetSpeedTenths(17); }) << true << "speed" << "1.7";
    QTest::newRow("speed 3.0") << Change([](auto& m) { m.SetSpeedTenths(30); }) << true << "speed" << "3";
    QTest::newRow("no speed plays at 1") << Change([](auto& m) { m.SetSpeedTenths(std::nullopt); }) << true << "speed" << "1";
    QTest::newRow("speed not offered") << Change([](auto& m) { m.SetSpeedTenths(25); }) << true << "speed" << "1";
    QTest::newRow("rotation 270") << Change([](auto& m) { m.SetRotation(270); }) << true << "rotation" << "270";
    QTest::newRow("same rotation") << Change([](auto& m) { m.SetRotation(0); }) << false << "rotation" << "0";
    QTest::newRow("rotation not offered") << Change([](auto& m) { m.SetRotation(45); }) << true << "rotation" << "<none>";
}

void TestOptionsModel::setters()
{
    QFETCH(Change, change);
    QFETCH(bool, changes);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    TProjectOptions m;
    QSignalSpy spy(&m, &TProjectOptions::changed);
    change(m);
    // changes is true only when the first call alters the held values.
    QCOMPARE(spy.count(), changes ? 1 : 0);
    // A second, equal change is no change.
    change(m);
    QCOMPARE(spy.count(), changes ? 1 : 0);

    const TProjectOptionsData& v = m.Values();
    const auto opt = [](std::optional<int> i) { return i ? QString::number(*i) : QStringLiteral("<none>"); };
    // Speed is compared through Speed(), so both 30 tenths and empty tenths are checked by the
    // speed actually played, "3" and "1".
    const QString actual = field == "description" ? v.description
                           : field == "device"    ? v.audioDevice.value_or(QStringLiteral("<none>"))
                           : field == "mute"      ? QString::number(v.mute)
                           : field == "volume"    ? QString::number(v.volume)
                           : field == "pause"     ? QString::number(v.pauseSec)
                           : field == "speed"     ? QString::number(v.Speed())
                                                  : opt(v.rotation);
    QCOMPARE(actual, expected);
}

// SetValues makes a whole record valid at once: volume 500 becomes 100, a pause of 0 becomes 10,
// and 11 tenths are not accepted so the speed is emptied. The 180-degree rotation and the other
// fields are kept, and the whole call emits changed once.
void TestOptionsModel::setValuesMakesValid()
{
    TProjectOptions m;
    QSignalSpy spy(&m, &TProjectOptions::changed);
    TProjectOptionsData in;
    in.description = QStringLiteral("Stage");
    in.audioDevice = QStringLiteral("pulse/out");
    in.mute = true;
    in.volume = 500;
    in.pauseSec = 0;
    in.speedTenths = 11;
    in.rotation = 180;
    m.SetValues(in);
    QCOMPARE(spy.count(), 1);
    TProjectOptionsData expected = in;
    expected.volume = 100;
    expected.pauseSec = 10;
    expected.speedTenths.reset();
    // The record's operator== compares every field, so a value stored wrongly anywhere fails here.
    QVERIFY(m.Values() == expected);
    m.SetValues(in);  // made valid, it equals what is held
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestOptionsModel)
#include "tst_options_model.moc"
