// The real main window on the three-monitor virtual display: tabs and window sets per
// monitor, options restored from settings.json, close question and save, and the real program.
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "core/screens.h"
#include "show/video_show.h"
#include "project/project_model.h"
#include "show/image_show.h"
#include "support/clips.h"
#include "support/image_fixtures.h"
#include "support/edid_fixture.h"
#include "support/main_window_start.h"
#include "support/testsupport.h"
#include "support/user_start.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "ui/image_viewer.h"
#include "ui/video_viewer.h"
#include "widgets/data_module.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <nlohmann/json.hpp>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

using testsupport::xdotool;

namespace {

using Json = nlohmann::ordered_json;

// Sets or deletes the EDID of RandR outputs on a connection of the test's own.
class OutputEdids {
public:
    // Opens a separate X connection on the default display, maps every RandR output name to its
    // id, and interns the EDID atom; Set and the destructor then work through this one connection.
    OutputEdids() : m_conn(xcb_connect(nullptr, nullptr))
    {
        // Only the first root screen is used, so outputs of any other X screen are never found by
        // Set.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        auto* res = xcb_randr_get_screen_resources_current_reply(
            m_conn, xcb_randr_get_screen_resources_current(m_conn, screen->root), nullptr);
        // If the resources cannot be read, m_outputs and m_edid both stay empty, and every later
        // Set returns false.
        if (!res)
            return;
        const xcb_randr_output_t* outs = xcb_randr_get_screen_resources_current_outputs(res);
        for (int i = 0; i < xcb_randr_get_screen_resources_current_outputs_length(res); ++i) {
            // An output whose info cannot be read is skipped, so Set later treats its name as
            // unknown.
            auto* info = xcb_randr_get_output_info_reply(m_conn, xcb_randr_get_output_info(m_conn, outs[i], 0), nullptr);
            if (!info)
                continue;
            // RandR output names are not NUL-terminated, so the name is built from the explicit
            // length.
            m_outputs[QString::fromLatin1(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                                          xcb_randr_get_output_info_name_length(info))] = outs[i];
            std::free(info);
        }
        std::free(res);
        // With only_if_exists set to 0, the server creates the atom if it does not exist yet; 4 is
        // the length of the name passed.
        auto* atom = xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, 4, "EDID"), nullptr);
        // A zero atom marks the property as unusable, and Set refuses all work while it is zero.
        m_edid = atom ? atom->atom : 0;
        std::free(atom);
    }
    // Deletes the EDID of each output this object set, so the display is left as it was found,
    // then closes the connection.
    ~OutputEdids()
    {
        for (const QString& name : m_set)
            Set(name, {});
        xcb_disconnect(m_conn);
    }
    // An empty edid deletes the property; any other value replaces it as 8-bit INTEGER data.
    // Returns false for an unknown output name or a missing atom.
    bool Set(const QString& output, const QByteArray& edid)
    {
        if (!m_outputs.count(output) || !m_edid)
            return false;
        xcb_void_cookie_t c = edid.isEmpty()
                                  ? xcb_randr_delete_output_property_checked(m_conn, m_outputs[output], m_edid)
                                  : xcb_randr_change_output_property_checked(
                                        m_conn, m_outputs[output], m_edid, XCB_ATOM_INTEGER, 8,
                                        XCB_PROP_MODE_REPLACE, uint32_t(edid.size()), edid.constData());
        // The checked request waits for the server's answer here, so an error shows up now instead
        // of arriving later as an event.
        xcb_generic_error_t* err = xcb_request_check(m_conn, c);
        // Errors from a deletion do not count, for example when the output never had the property.
        const bool ok = !err || edid.isEmpty();
        std::free(err);
        // Only real writes are recorded. This also keeps the destructor's loop, which calls Set
        // with an empty value, from growing the list it walks.
        if (!edid.isEmpty())
            m_set << output;
        return ok;
    }

private:
    // Owned by this object and closed in the destructor.
    xcb_connection_t* m_conn;
    // Output name, as the server reports it, to output id; filled once in the constructor.
    std::map<QString, xcb_randr_output_t> m_outputs;
    xcb_atom_t m_edid = 0;
    // Outputs to clear on destruction; an output set twice appears twice.
    QStringList m_set;
};

}  // namespace

// Drives the main window on a display that must have exactly three screens named DUMMY0 to DUMMY2.
// init rewrites the same settings file before each test, so no test sees another test's edits.
class TestMainWindowDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void setsFollowTheMonitorsAndRestoreTheProjects();
    void cancelKeepsEverythingOkSavesAndCloses();
    void closingEndsTheEventLoopWhileAVideoShows();
    void playersWithoutTheirOutputAreToldOnceAndPlayTheSound();
    void realProgramClosesOnlyAfterOk();

private:
    // Writes m_seeded to the settings path, with the two picture paths filled in.
    void seed();
    // Parses the settings file again on each call, so every call sees the file as it is on disk at
    // that moment.
    Json readSaved() const;
    // Returns true only if the first close is refused, the question appears with Cancel as default
    // and the expected title, and the window hides within 2 s after the button is clicked.
    bool closeAnswering(TfMain& w, QMessageBox::StandardButton button);

    QTemporaryDir m_dir;
    TWorkSpacePaths m_paths;  // the work space of the window under test
    TLanguage m_language;     // the language table the window loads
    // Created once and shared by every window the tests start.
    std::unique_ptr<TDM> m_dm;
    // Kept alive for the whole run, so the EDIDs stay on the outputs until the test object is
    // destroyed.
    std::unique_ptr<OutputEdids> m_edids;
    QString m_red, m_green;
    // The exact seeded document, kept so saved projects can be compared against it unchanged.
    Json m_seeded;
};

void TestMainWindowDisplay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Every test indexes sets 0 to 2 and names DUMMY0 to DUMMY2, so any other screen count stops
    // the run here.
    QCOMPARE(ScreenCount(), 3);
    m_dm = std::make_unique<TDM>();
    m_edids = std::make_unique<OutputEdids>();
    // Two outputs carry an EDID, the primary none.
    QVERIFY(m_edids->Set(QStringLiteral("DUMMY1"), testsupport::MakeEdid("HallScreen", 0x0101, 30)));
    // Set returns false when no output with this name exists, so this also checks the display's
    // output names.
    QVERIFY(m_edids->Set(QStringLiteral("DUMMY2"), testsupport::MakeEdid("Stage", 0x0202, 28)));
    // Both pictures go in the temporary directory; an empty path means the picture could not be
    // made.
    m_red = testsupport::solidPicture(m_dir.path(), QStringLiteral("red.png"), Qt::red);
    m_green = testsupport::solidPicture(m_dir.path(), QStringLiteral("green.png"), Qt::green);
    QVERIFY(!m_red.isEmpty() && !m_green.isEmpty());
}

// Runs before each test, giving every test the same seeded file.
void TestMainWindowDisplay::init()
{
    // The Settings directory is created before seed opens the file inside it.
    m_paths.Program_WorkSpaceSettingsFN = m_dir.path() + QStringLiteral("/Settings/settings.json");
    QDir().mkpath(m_dir.path() + QStringLiteral("/Settings"));
    seed();
}

void TestMainWindowDisplay::seed()
{
    // %1 and %2 become the red and green paths. The middle file points at a path the test never
    // creates. DUMMY2's volume is a string, not a number. HDMI-9 is not an output of the display
    // and carries an extra "Odd" key.
    m_seeded = Json::parse(QStringLiteral(R"({
        "MainWindow": {"Left": 100, "Top": 80, "Width": 1100, "Height": 700, "ShowMonitorsPlace": 2},
        "Project_DUMMY1": {"MonitorDescription": "Hall", "AudioDevicesOut": "jack", "VolumeMute": true,
            "VolumeLevel": 40, "PauseSec": 25, "VideoSpeed_20": true, "Rotate90": true,
            "Files": [{"FileType": 0, "FileSelectedForShow": true, "FileName": "%1", "PauseTime": 15, "Checked": true},
                      {"FileType": 0, "FileSelectedForShow": false, "FileName": "/not/mounted/yet.png", "PauseTime": 15, "Checked": true},
                      {"FileType": 0, "FileSelectedForShow": false, "FileName": "%2", "PauseTime": 15, "Checked": true}]},
        "Project_DUMMY2": {"MonitorDescription": "Stage left", "VolumeLevel": "loud"},
        "Project_HDMI-9": {"MonitorDescription": "away", "Files": [{"FileType": 1, "FileName": "/v/a.mp4", "Odd": [1, 2]}]}
    })").arg(m_red, m_green).toStdString());
    // Truncate replaces whatever an earlier test or save left in the file.
    QFile f(m_paths.Program_WorkSpaceSettingsFN);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(m_seeded.dump()));
}

// Reads the file named by m_paths.Program_WorkSpaceSettingsFN, not any other work space.
Json TestMainWindowDisplay::readSaved() const
{
    return testsupport::ReadSettingsFile(m_paths.Program_WorkSpaceSettingsFN);
}

bool TestMainWindowDisplay::closeAnswering(TfMain& w, QMessageBox::StandardButton button)
{
    // A true result from close would mean the window closed without asking, so it fails the
    // helper.
    if (w.close())
        return false;  // never closes without asking
    // The refused close leaves its question box open, and CloseQuestion returns it.
    QMessageBox* box = w.CloseQuestion();
    if (!box || static_cast<QAbstractButton*>(box->defaultButton()) != box->button(QMessageBox::Cancel) ||
        box->windowTitle() != QLatin1String("Vantrelo"))
        return false;
    box->button(button)->click();
    // After OK the window hides and this returns true. After Cancel the window stays, the 2000 ms
    // wait runs out, and this returns false, which the cancel test expects.
    return testsupport::waitUntil([&] { return !w.isVisible(); }, 2000);
}

void TestMainWindowDisplay::setsFollowTheMonitorsAndRestoreTheProjects()
{
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    // Tabs in the monitor names' order, each with its monitor's index and EDID model.
    const QStringList names = {"DUMMY0", "DUMMY1", "DUMMY2"};
    // For k = 1, the set must carry "DUMMY1", the screen index of DUMMY1, an editor keyed
    // "DUMMY1", and a second object whose MonitorNum is that same index.
    for (int k = 0; k < 3; ++k) {
        const TProjectTabData d = w->Set(k);
        QCOMPARE(d.DataString, names[k]);
        QCOMPARE(d.DataInteger, ScreenIndexByName(names[k]));
        QVERIFY(d.DataObject && d.DataObject1 && d.DataObject2 && d.DataObject3);
        QCOMPARE(d.DataObject->FMonitorKey, names[k]);
        QCOMPARE(d.DataObject1->MonitorNum, d.DataInteger);
    }
    // Each caption has the output name, the resolution, the EDID model with a year, and the
    // project description. DUMMY0 has no EDID, so nothing comes before its parentheses.
    const QStringList captions = {w->TabsProject->tabText(0), w->TabsProject->tabText(1), w->TabsProject->tabText(2)};
    QCOMPARE(captions[0], QStringLiteral("DUMMY0\n1920 x 1080\n (0)  Основной"));
    QCOMPARE(captions[1], QStringLiteral("DUMMY1\n1280 x 1024\nHallScreen (2020)  Hall"));
    QCOMPARE(captions[2], QStringLiteral("DUMMY2\n1024 x 768\nStage (2018)  Stage left"));
    QCOMPARE(w->Set(1).DataObject->L_MonitorInfo->text(), QStringLiteral("DUMMY1  [1280x1024] HallScreen (2020) "));

    // The primary's tab shows the notice; the other tabs their editor.
    QCOMPARE(w->TabsProject->currentIndex(), 0);
    // The window opens on tab 0, the primary screen, so the notice panel shows and no editor does.
    QVERIFY(w->PanelForPrimaryMonitor->isVisible());
    for (TfMonitorProject* P : w->Editors())
        QVERIFY(!P->isVisible());
    // Switching to DUMMY1's tab swaps the panel for that monitor's editor.
    w->TabsProject->setCurrentIndex(1);
    TfMonitorProject* hall = w->Set(1).DataObject;
    QVERIFY(hall->isVisible());
    QVERIFY(!w->PanelForPrimaryMonitor->isVisible());

    // The project of DUMMY1: files (the missing one kept), options and device.
    QCOMPARE(hall->FileCount(), 3);
    QCOMPARE(hall->FileAt(1).FileName, QStringLiteral("/not/mounted/yet.png"));
    // It says that it is missing, greyed, in the table's language.
    QCOMPARE(hall->Model()->data(hall->Model()->index(1, TProjectModel::ColFile)).toString(),
             QStringLiteral("/not/mounted/yet.png\nФайл отсутствует"));
    // The missing file's row is drawn in the model's grey.
    QCOMPARE(hall->Model()->data(hall->Model()->index(1, TProjectModel::ColFile), Qt::ForegroundRole).value<QColor>(),
             TProjectModel::GreyText());
    QCOMPARE(hall->edDescription->text(), QStringLiteral("Hall"));
    QCOMPARE(hall->TrackBar_Volume->value(), 40);
    QCOMPARE(hall->ed_PauseSec->value(), 25);
    // The seeded VideoSpeed_20 turns on speed button 6 and gives the show a speed of 2.0 below.
    // DUMMY2 has no speed key, so it keeps button 2 and a speed of 1.0.
    QVERIFY(hall->btnVideoSpeed[6]->isChecked());
    QVERIFY(!hall->btnVideoSpeed[2]->isChecked());
    // The seeded Rotate90 checks rotation button 1; DUMMY2, without the key, keeps button 0.
    QVERIFY(hall->btnRotate[1]->isChecked());
    QCOMPARE(hall->MuteIcon(), TfMonitorProject::kMuteOnIcon);
    QVERIFY(hall->cbAudioDevicesOut->count() > 0);
    // "jack" is only compared when this machine's device list offers it.
    if (hall->cbAudioDevicesOut->findData(QStringLiteral("jack")) >= 0)
        QCOMPARE(hall->SelectedAudioDevice(), QStringLiteral("jack"));
    QVERIFY(!hall->cbAudioDevicesOut->isEditable());
    // The video show gets the restored speed, device and mute for its first start.
    QCOMPARE(w->Set(1).DataObject2->FSpeed, 2.0);
    QCOMPARE(w->Set(1).DataObject2->FAudioDevice, hall->SelectedAudioDevice());
    QVERIFY(w->Set(1).DataObject2->FMute);

    // DUMMY2's bad volume and missing keys keep the designed values.
    TfMonitorProject* stage = w->Set(2).DataObject;
    // "loud" is not a number, so the volume keeps 100; with no PauseSec key, the pause keeps 10.
    QCOMPARE(stage->TrackBar_Volume->value(), 100);
    QCOMPARE(stage->ed_PauseSec->value(), 10);
    QVERIFY(stage->btnVideoSpeed[2]->isChecked());
    QVERIFY(stage->btnRotate[0]->isChecked());
    QCOMPARE(stage->MuteIcon(), TfMonitorProject::kMuteOffIcon);
    QCOMPARE(w->Set(2).DataObject2->FSpeed, 1.0);

    // The choosers step over the missing file.
    QCOMPARE(hall->GetFirstImageFile(), m_red);
    QCOMPARE(hall->GetNextImageFile(m_red), m_green);
    QCOMPARE(hall->GetNextImageFile(m_green), QString());
    QCOMPARE(hall->GetSelectedImageFile(), m_red);

    // Every operator control can be found by accessibility clients.
    for (QToolButton* b : hall->findChildren<QToolButton*>())
        QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));

    // The previews are made at the main window's size less 20 pixels each way.
    QCOMPARE(w->fImageViewer()->size(), w->size() - QSize(20, 20));
    QCOMPARE(w->fVideoViewer()->size(), w->size() - QSize(20, 20));

    // The tiles of the visible panel capture, the hidden panel's do not.
    QVERIFY(w->PanelMonitorsLiveViewV->isVisible());
    QVERIFY(!w->PanelMonitorsLiveViewH->isVisible());
    // Closing with OK leaves no window behind for the next test.
    QVERIFY(closeAnswering(*w, QMessageBox::Ok));
}

void TestMainWindowDisplay::cancelKeepsEverythingOkSavesAndCloses()
{
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    TfMonitorProject* hall = w->Set(1).DataObject;
    // The edit is what the auto-save must write out later.
    hall->edDescription->setText(QStringLiteral("Hall B"));
    // Cancel keeps the window, so the helper's wait for it to hide runs out and returns false.
    QVERIFY(!closeAnswering(*w, QMessageBox::Cancel));
    QVERIFY(w->isVisible());
    // Cancel closes nothing, and the change still reaches the disk a moment later.
    QVERIFY(w->SavePending() || readSaved()["Project_DUMMY1"]["MonitorDescription"] == Json("Hall B"));
    // Waits up to the window's largest auto-save delay plus 5000 ms for the new description to
    // reach the disk.
    QVERIFY(testsupport::waitUntil(
        [&] { return readSaved()["Project_DUMMY1"]["MonitorDescription"] == Json("Hall B"); },
        TfMain::kAutoSaveMaxDelayMs + 5000));
    // Lets the pending save finish, so the OK close starts with nothing queued.
    QVERIFY(testsupport::waitUntil([&] { return !w->SavePending(); }, 2000));
    QVERIFY(closeAnswering(*w, QMessageBox::Ok));
    const Json saved = readSaved();
    QVERIFY(saved.is_object());
    // The project of a monitor that is not connected is written back as it was.
    QVERIFY(saved["Project_HDMI-9"] == m_seeded["Project_HDMI-9"]);
    QVERIFY(saved["Project_DUMMY1"]["MonitorDescription"] == Json("Hall B"));
    QCOMPARE(saved["Project_DUMMY1"]["Files"].size(), size_t(3));
    QVERIFY(saved["Project_DUMMY1"]["Files"][1]["FileName"] == Json("/not/mounted/yet.png"));
    QVERIFY(saved["Project_DUMMY1"]["VolumeLevel"] == Json(40));
    QVERIFY(saved["Project_DUMMY1"]["VideoSpeed_20"] == Json(true));
    // DUMMY2's bad volume is written back as 100, and VideoSpeed_10 is written even though the
    // seed had no speed key.
    QVERIFY(saved["Project_DUMMY2"]["VolumeLevel"] == Json(100));
    QVERIFY(saved["Project_DUMMY2"]["VideoSpeed_10"] == Json(true));
}

void TestMainWindowDisplay::closingEndsTheEventLoopWhileAVideoShows()
{
    // Makes a 5-second clip; an empty path means ffmpeg failed, and the test is skipped, not
    // failed.
    const QString clip = testsupport::makeClip(m_dir.path(), QStringLiteral("blue.mp4"), QStringLiteral("blue"), 5);
    if (clip.isEmpty())
        QSKIP("ffmpeg could not make a clip");
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(m_paths, m_dm.get(), m_language);
    QVERIFY(w);
    TfVideoShow* video = w->Set(2).DataObject2;
    video->FFileName = clip;
    video->FLoop = false;
    video->StartPlay();
    video->show();
    QVERIFY(testsupport::waitUntil([&] { return video->isVisible(); }, 3000));
    // Fires 200 ms after the event loop below starts: the first close is refused, and OK is then
    // clicked on the question.
    QTimer::singleShot(200, w.get(), [&] {
        QVERIFY(!w->close());
        if (QMessageBox* box = w->CloseQuestion())
            box->button(QMessageBox::Ok)->click();
    });
    bool timedOut = false;
    // Runs the event loop for at most 10000 ms and sets timedOut if it had to stop the loop
    // itself.
    const int rc = testsupport::ExecAtMost(10000, &timedOut);

    QVERIFY2(!timedOut, "the event loop kept running with a video show on screen");
    QCOMPARE(rc, 0);
    QVERIFY(!w->isVisible());
    // The video's window is still there for its player until the main window is freed.
    QVERIFY(video->isVisible());
    QVERIFY(video->PanelVideoMPV->internalWinId() != 0);
}

void TestMainWindowDisplay::playersWithoutTheirOutputAreToldOnceAndPlayTheSound()
{
    // The work space's player configuration names XVideo, which the virtual display offers
    // without any adaptor: no player's video output can open.
    TWorkSpacePaths paths = m_paths;
    paths.Program_WorkSpace = m_dir.path() + QStringLiteral("/WorkSpace/");
    QVERIFY(testsupport::writePlayerConfig(paths.PlayerConfigDir(), "vo=xv\n"));
    const QString clip = testsupport::makeClip(m_dir.path(), QStringLiteral("tone.mp4"), QStringLiteral("green"), 8,
                                               QSize(160, 120), 25, true);
    QVERIFY(!clip.isEmpty());
    // The guard puts back the earlier value on every exit from this function, including a failed
    // check.
    const QByteArray options = qgetenv("VANTRELO_MPV_OPTIONS");
    const auto restore = qScopeGuard([&] { qputenv("VANTRELO_MPV_OPTIONS", options); });
    // An options value that is already set is kept; ao=null is only used when none is set.
    if (options.isEmpty())
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // no sound card

    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(paths, m_dm.get(), m_language);
    QVERIFY(w);
    // Searches w's children by object name on each call, so every call counts the notices open at
    // that moment.
    const auto notices = [&w] { return w->findChildren<QMessageBox*>(QStringLiteral("VideoCannotShowNotice")); };
    // The preview's player and one per monitor, none with its output: one notice.
    QVERIFY(w->fVideoViewer()->FPlayer && w->fVideoViewer()->FPlayer->StartedWithoutVideo());
    for (int k = 0; k < w->SetCount(); ++k)
        QVERIFY(w->Set(k).DataObject2->FPlayer && w->Set(k).DataObject2->FPlayer->StartedWithoutVideo());
    QCOMPARE(notices().size(), 1);
    QMessageBox* box = notices().first();
    QVERIFY(box->isVisible());
    // The notice must start with the language table's text, name the mpv.conf path in native
    // separators, and mention Xvideo.
    const QString lead = m_language.Text(LangText::VideoCannotShow);
    QVERIFY(!lead.isEmpty());
    QVERIFY2(box->text().startsWith(lead), qPrintable(box->text()));
    QVERIFY2(box->text().contains(QDir::toNativeSeparators(paths.PlayerConfigDir() + QStringLiteral("/mpv.conf"))),
             qPrintable(box->text()));
    QVERIFY2(box->text().contains(QStringLiteral("Xvideo")), qPrintable(box->text()));
    box->close();  // and gone with its close

    // A show's video plays its sound, and tells nothing again.
    TfVideoShow* video = w->Set(2).DataObject2;
    video->FFileName = clip;
    video->FLoop = false;
    video->StartPlay();
    video->show();
    // Waits up to 15 s for the 8-second clip to reach 2 s, so playback must advance even with no
    // video output.
    QVERIFY2(testsupport::waitUntil([&] { return video->FCurSec() >= 2; }, 15000),
             qPrintable(QStringLiteral("the show's position stayed at %1 s").arg(video->FCurSec())));
    // An audio track is in use, although the show has no video output.
    QCOMPARE(video->FPlayer->CurrentAudioTrack(), QStringLiteral("1"));
    QVERIFY(notices().isEmpty());
    // Closed before the main window, which is then closed with OK.
    video->close();
    QVERIFY(closeAnswering(*w, QMessageBox::Ok));
}

// Runs the built program as a separate process with a temporary HOME, answers its close question
// by key presses, and then reads the file it saved.
void TestMainWindowDisplay::realProgramClosesOnlyAfterOk()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The seeded file is copied under the temporary HOME, where the program is to find its
    // settings.
    const QString settingsDir = home.path() + QStringLiteral("/Documents/Vantrelo/WorkSpace/Settings");
    QVERIFY(QDir().mkpath(settingsDir));
    QVERIFY(QFile::copy(m_paths.Program_WorkSpaceSettingsFN, settingsDir + QStringLiteral("/settings.json")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // The runtime directory gets owner-only permissions, as Qt expects of XDG_RUNTIME_DIR.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/run"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    // Removed so that a platform chosen for this test process does not carry over to the program.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(testsupport::binaryDir() + QStringLiteral("/vantrelo"), {});
    QVERIFY(app.waitForStarted());
    QByteArray ids;
    // --sync blocks until a visible window with the main window's exact title exists; its ids come
    // back one per line.
    QVERIFY(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vantrelo v\\.2024\\.11\\.17$"}, &ids));
    // Only the first matching window is used.
    const quint32 win = ids.trimmed().split('\n').first().toUInt();

    // A close request is refused until the first showing has built the sets: ask again
    // until the question shows.
    const auto answer = [&](const QStringList& keys) {
        // Holds the ids of the question window once one is found.
        QByteArray box;
        QElapsedTimer asked;
        asked.start();
        // Each round sends a close request and waits up to 1 s for a visible window titled exactly
        // "Vantrelo", giving up after 20 s.
        while (box.isEmpty() && asked.elapsed() < 20000) {
            QVERIFY(testsupport::askToClose(qEnvironmentVariable("DISPLAY"), win));
            testsupport::waitUntil([&] {
                return xdotool({"search", "--onlyvisible", "--name", "^Vantrelo$"}, &box) && !box.isEmpty();
            }, 1000);
        }
        QVERIFY2(!box.isEmpty(), "no close question");
        // A short pause before the question window is focused and gets the keys.
        QTest::qWait(300);
        QVERIFY(xdotool({"windowfocus", "--sync", QString::fromLatin1(box.trimmed().split('\n').first())}));
        QVERIFY(xdotool(QStringList{"key"} + keys));
    };
    // Escape gives Cancel, so the program must still be running after 1.5 s.
    answer({"Escape"});  // Cancel
    QVERIFY(!app.waitForFinished(1500));
    QCOMPARE(app.state(), QProcess::Running);
    // Tab moves focus from the default Cancel to OK, and Return presses it.
    answer({"Tab", "Return"});  // from the default Cancel to OK
    QElapsedTimer t;
    t.start();
    // After OK, the program must end normally, with exit code 0, within 3 s.
    QVERIFY2(app.waitForFinished(3000), "the program did not end after OK");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QFile f(settingsDir + QStringLiteral("/settings.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // The saved file must begin with these three bytes; mid(3) drops them so that only the JSON
    // text is parsed.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const Json saved = Json::parse(bytes.mid(3).toStdString(), nullptr, false);
    QVERIFY(saved.is_object());
    // The unconnected monitor's project must also survive a save by the real program unchanged.
    QVERIFY(saved["Project_HDMI-9"] == m_seeded["Project_HDMI-9"]);
}

// Creates the application object and runs the slots in order: initTestCase first, then init before
// each test.
QTEST_MAIN(TestMainWindowDisplay)
#include "tst_main_window_display.moc"
