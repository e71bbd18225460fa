/*
 * Tests the monitor project editor's option controls on a bare TfMonitorProject, without a main
 * window. A data-driven test applies one control change per row, then checks the options model,
 * the options the settings save, and the ProjectChanged signal. Two load tests keep options in a
 * TSettings JSON under "Project_" plus the monitor key, then check both the widgets and the
 * options read back. The TDM is made once in initTestCase, and each test builds its own editor on
 * it.
 */
#include "core/common.h"
#include "core/lang.h"
#include "core/settings.h"
#include "project/options_model.h"
#include "ui/group_buttons.h"
#include "ui/monitor_project.h"
#include "widgets/data_module.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using Action = std::function<void(TfMonitorProject&)>;
using Check = std::function<bool(const TProjectOptionsData&)>;
// Registering the std::function aliases lets them serve as QTest data columns that QFETCH can read
// back.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Check)

class TestEditorOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void controlsWriteIntoTheModel_data();
    void controlsWriteIntoTheModel();
    void loadShowsTheKeptOptions();
    void loadWithoutKeptOptionsKeepsTheDesignedOnes();

private:
    TLanguage m_language;
    std::unique_ptr<TDM> m_dm;
};

void TestEditorOptions::initTestCase()
{
    m_dm = std::make_unique<TDM>();
}

void TestEditorOptions::controlsWriteIntoTheModel_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Check>("check");
    using O = TProjectOptionsData;
    // Each row pairs an action on the editor with a check on the options; the test asserts that
    // the check fails before the action, so each check must be false on a fresh editor.
    QTest::newRow("description") << Action([](auto& P) { QTest::keyClicks(P.edDescription, "Foyer"); })
                                 << Check([](const O& o) { return o.description == "Foyer"; });
    QTest::newRow("pause") << Action([](auto& P) { P.ed_PauseSec->setValue(42); })
                           << Check([](const O& o) { return o.pauseSec == 42; });
    QTest::newRow("volume") << Action([](auto& P) { P.TrackBar_Volume->setValue(30); })
                            << Check([](const O& o) { return o.volume == 30; });
    QTest::newRow("mute") << Action([](auto& P) { P.btnVolumeMute->click(); })
                          << Check([](const O& o) { return o.mute; });
    QTest::newRow("speed x3.0") << Action([](auto& P) { P.btnVideoSpeed[7]->click(); })
                                << Check([](const O& o) { return o.speedTenths == 30 && o.Speed() == 3.0; });
    QTest::newRow("the down speed button raised") << Action([](auto& P) { P.btnVideoSpeed[2]->click(); })
                                                  << Check([](const O& o) { return !o.speedTenths; });
    QTest::newRow("rotation 180") << Action([](auto& P) { P.btnRotate[2]->click(); })
                                  << Check([](const O& o) { return o.rotation == 180; });
    // The model keeps the selected item's data ("alsa/phones"), not its text ("Headphones"), so
    // the check compares the data string.
    QTest::newRow("audio device") << Action([](auto& P) {
        P.cbAudioDevicesOut->addItem("Speakers", "alsa/speakers");
        P.cbAudioDevicesOut->addItem("Headphones", "alsa/phones");
        P.cbAudioDevicesOut->setCurrentIndex(1);
    }) << Check([](const O& o) { return o.audioDevice == QStringLiteral("alsa/phones"); });
}

void TestEditorOptions::controlsWriteIntoTheModel()
{
    QFETCH(Action, action);
    QFETCH(Check, check);
    // A new editor per row keeps one row's changes from reaching the next row's "before" check.
    TfMonitorProject P(m_language, nullptr, m_dm.get());
    QSignalSpy changed(&P, &TfMonitorProject::ProjectChanged);
    QVERIFY(!check(P.OptionsModel()->Values()));
    action(P);
    QVERIFY(check(P.OptionsModel()->Values()));
    // ProjectOptions() must agree with the model's values, since it is what the settings save.
    QVERIFY(check(P.ProjectOptions()));  // what the settings save
    QVERIFY(changed.count() > 0);
}

void TestEditorOptions::loadShowsTheKeptOptions()
{
    TSettings s;
    // VideoSpeed_20 maps to speed button 6 and to speedTenths 20, that is 2.0. Rotate270 maps to
    // rotate button 3. The DP-1 entry belongs to another monitor and must not show up.
    s.FJSON()["Project_HDMI-1"] = nlohmann::ordered_json::parse(R"({
        "MonitorDescription": "Hall", "AudioDevicesOut": "alsa/phones", "VolumeMute": true,
        "VolumeLevel": 40, "PauseSec": 25, "VideoSpeed_02": false, "VideoSpeed_20": true,
        "Rotate0": false, "Rotate270": true})");
    s.FJSON()["Project_DP-1"] = nlohmann::ordered_json::parse(R"({"MonitorDescription": "other"})");
    // Runs once with the two devices offered in the combo and once with an empty combo. With the
    // empty combo, the kept device cannot be selected, so the index is -1 and audioDevice stays
    // empty.
    for (const bool offered : {true, false}) {
        TfMonitorProject P(m_language, nullptr, m_dm.get());
        P.FMonitorKey = QStringLiteral("HDMI-1");
        if (offered) {
            P.cbAudioDevicesOut->addItem("Speakers", "alsa/speakers");
            P.cbAudioDevicesOut->addItem("Headphones", "alsa/phones");
        }
        P.LoadProjectOptions(s);
        QCOMPARE(P.edDescription->text(), QStringLiteral("Hall"));
        QCOMPARE(P.TrackBar_Volume->value(), 40);
        QCOMPARE(P.ed_PauseSec->value(), 25);
        QCOMPARE(P.MuteIcon(), TfMonitorProject::kMuteOnIcon);
        for (size_t i = 0; i < P.btnVideoSpeed.size(); ++i)
            QCOMPARE(P.btnVideoSpeed[i]->isChecked(), i == 6);
        for (size_t i = 0; i < P.btnRotate.size(); ++i)
            QCOMPARE(P.btnRotate[i]->isChecked(), i == 3);
        QCOMPARE(P.cbAudioDevicesOut->currentIndex(), offered ? 1 : -1);
        // A device the player does not offer is not kept.
        const TProjectOptionsData o = P.ProjectOptions();
        QCOMPARE(o.audioDevice, offered ? std::optional<QString>(QStringLiteral("alsa/phones")) : std::nullopt);
        QCOMPARE(o.speedTenths, std::optional<int>(20));
        QCOMPARE(o.rotation, std::optional<int>(270));
        QCOMPARE(P.SelectedSpeed(), 2.0);
        QVERIFY(P.Muted());
    }
}

void TestEditorOptions::loadWithoutKeptOptionsKeepsTheDesignedOnes()
{
    TSettings s;
    // Only DP-1 has kept options, so the HDMI-1 editor finds none. Its options stay the defaults:
    // volume 100, speed button 2 and rotate button 0 checked.
    s.FJSON()["Project_DP-1"] = nlohmann::ordered_json::parse(R"({"VolumeLevel": 5, "Rotate90": true})");
    TfMonitorProject P(m_language, nullptr, m_dm.get());
    P.FMonitorKey = QStringLiteral("HDMI-1");
    const TProjectOptionsData before = P.ProjectOptions();
    P.LoadProjectOptions(s);
    QVERIFY(P.ProjectOptions() == before);
    QVERIFY(P.ProjectOptions() == TProjectOptionsData());
    QCOMPARE(P.TrackBar_Volume->value(), 100);
    QVERIFY(P.btnVideoSpeed[2]->isChecked());
    QVERIFY(P.btnRotate[0]->isChecked());
}

QTEST_MAIN(TestEditorOptions)
#include "tst_editor_options.moc"
