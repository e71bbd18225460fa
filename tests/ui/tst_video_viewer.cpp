// The video preview window on the offscreen platform with a real player (video and audio to
// "null"): layout, audio outputs, start, keys, buttons, volume, progress bar and closing.
#include "core/common.h"
#include "core/lang.h"
#include "support/clips.h"
#include "support/testsupport.h"
#include "ui/video_viewer.h"
#include "widgets/data_module.h"

#include <clocale>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using testsupport::waitUntil;
using S = TMPVPlayerState;

namespace {

// Tests the video preview window with a real libmpv player on the offscreen platform, with video
// and audio sent to null outputs. A single viewer, made lazily by viewer() together with its
// player, is shared by most tests. cleanup() only closes that viewer after each test, so later
// tests can check what carries over between previews (mute) and what is reset (rotation).
// playUntilKnown shows a file and returns once the start timers are idle, the player is playing
// and the duration is known; the seek, key and bar tests start from that point. The clips are
// generated once in initTestCase, and the helpers read player properties or send mouse moves to
// the progress bar.
int64_t intProperty(TMPVBasePlayer& p, const char* name)
{
    int64_t v = -1;
    p.GetPropertyInt64(name, v);
    return v;
}

// Starts at -1, so a read that leaves the value untouched shows up as -1 in the comparisons.
double doubleProperty(TMPVBasePlayer& p, const char* name)
{
    double v = -1;
    p.GetPropertyDouble(name, v);
    return v;
}

// mpv reports flag properties as the strings "yes" or "no", so any other result, including a
// failed read, counts as not paused.
bool paused(TMPVBasePlayer& p)
{
    QString v;
    p.GetPropertyString("pause", v);
    return v == "yes";
}

// Sends only a MouseMove with `held` as the pressed buttons and no preceding press, at the bar's
// vertical middle, so each call is one step of a drag to column x.
void dragOnBar(QWidget* bar, int x, Qt::MouseButtons held)
{
    const QPointF pos(x, bar->height() / 2);
    QMouseEvent move(QEvent::MouseMove, pos, bar->mapToGlobal(pos), Qt::NoButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
}

}  // namespace

// Slots run in declaration order against the one shared viewer, so each test's leftover state
// (mute, volume) is the next test's starting state.
class TestVideoViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void sizedByItsOwnerAndModal();
    void playerListsTheAudioOutputs();
    void playerWithoutItsOutputIsReported_data();
    void playerWithoutItsOutputIsReported();
    void secondUnderTheMouse_data();
    void secondUnderTheMouse();
    void previewStartsAtOnceAndShowsTimesAndInfo();
    void missingFileStartsNothing();
    void fileWithoutVideoShowsNoSize();
    void spacePausesAndResumes();
    void arrowKeysSeekWithinTheFile();
    void rotationTurnsRoundAndEveryPreviewStartsUnrotated();
    void progressBarSeeksByClickAndDrag();
    void volumeBarFollowsThePlayerWithoutFeedingBack();
    void muteButtonShowsWhatItAskedFor();
    void escapeStopsAndClearsTheInfoLine();
    void languageTable();

private:
    // Holds the generated clips for the whole run; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Paths returned by makeClip; an empty path means ffmpeg failed to make that clip.
    QString m_clip3, m_clip60, m_clip12;
    TLanguage m_language;
    std::unique_ptr<TDM> m_dm;  // before the viewers, which take their icons from it
    // Parent of the shared viewer, resized in initTestCase; the viewer takes its size from it.
    QWidget m_owner;
    // Created by viewer() and only closed, never reset, between tests, so its player survives from
    // one test to the next.
    std::unique_ptr<TfVideoViewer> m_w;
    TfVideoViewer& viewer();
    void playUntilKnown(const QString& file);
};

void TestVideoViewer::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    // Must be set before any CreatePlayer call, so every player in the run renders and plays into
    // null outputs.
    qputenv("VANTRELO_MPV_OPTIONS", "vo=null,ao=null");
    m_dm = std::make_unique<TDM>();
    QVERIFY(m_dir.isValid());
    // The 64x48 size is what the info-line check in previewStartsAtOnceAndShowsTimesAndInfo
    // expects; the 60 s clip serves the seek, bar and volume tests.
    m_clip3 = testsupport::makeClip(m_dir.path(), "red3.mp4", "red", 3, QSize(64, 48), 25, true);
    m_clip60 = testsupport::makeClip(m_dir.path(), "blue60.mp4", "blue", 60);
    m_clip12 = testsupport::makeClip(m_dir.path(), "green12.mp4", "green", 12, QSize(96, 54));
    // Without all three clips most tests cannot run, so the whole case stops here.
    QVERIFY2(!m_clip3.isEmpty() && !m_clip60.isEmpty() && !m_clip12.isEmpty(), "ffmpeg could not make the clips");
    m_owner.resize(900, 700);
}

void TestVideoViewer::cleanup()
{
    // Closing rather than destroying keeps the player for the next test; clearing the language
    // drops any table a test loaded, so captions fall back to the built-in ones.
    if (m_w)
        m_w->close();
    m_language.Clear();
}

TfVideoViewer& TestVideoViewer::viewer()
{
    // The player is created once here, right after the viewer, so every test using viewer() gets a
    // window that already has a player.
    if (!m_w) {
        m_w = std::make_unique<TfVideoViewer>(&m_owner, m_language, m_dm.get());
        m_w->CreatePlayer();
    }
    return *m_w;
}

void TestVideoViewer::playUntilKnown(const QString& file)
{
    TfVideoViewer& w = viewer();
    w.ShowFile(file);
    // All four conditions are needed before seeking or pressing keys means anything; up to 10 s
    // allows for libmpv opening the file.
    QVERIFY(waitUntil(
        [&] {
            return !w.TimerStartPlay->isActive() && !w.TimerWaitPlay->isActive()
                && w.FPlayer->GetState() == S::mpsPlay && w.FTotalSec() > 0;
        },
        10000));
}

void TestVideoViewer::sizedByItsOwnerAndModal()
{
    QWidget owner;
    owner.resize(1000, 700);
    TfVideoViewer w(&owner, m_language, m_dm.get());
    // The viewer is 20 px smaller than its owner in each direction: 1000x700 gives 980x680.
    QCOMPARE(w.size(), QSize(980, 680));
    QCOMPARE(w.windowModality(), Qt::ApplicationModal);
    QVERIFY(w.isWindow());
    QCOMPARE(w.parentWidget(), &owner);
    QVERIFY(w.PanelVideoMPV->testAttribute(Qt::WA_NativeWindow));
    QVERIFY(w.Label_Info->text().isEmpty());
    // With no language table loaded, the built-in Russian caption is shown.
    QCOMPARE(w.windowTitle(), QString("Просмотр видео"));
    QCOMPARE(w.TrackBar_Volume->value(), 100);
    QCOMPARE(w.PlayPauseImage(), TDM::kPlay);
    QCOMPARE(w.MuteImage(), TDM::kSoundHigh);
    // A newly constructed viewer has no player until CreatePlayer is called.
    QVERIFY(!w.FPlayer);
    for (const char* name : {"PanelBottom", "Label_Info", "PanelButtons", "btnExplorer", "btnClose", "PanelVideo",
                             "PanelVideoMPV", "PanelVideoControls", "L_MPV_Time1", "PaintBox_Progress", "L_MPV_Time2",
                             "PanelMpvButtons", "btnVideoPlayPause", "PanelMpvAudio", "btnVolumeMute",
                             "TrackBar_Volume"})
        QVERIFY2(w.findChild<QWidget*>(name), name);
    // The start timer polls every 50 ms and stays idle until a file is shown.
    QCOMPARE(w.TimerStartPlay->interval(), 50);
    QVERIFY(!w.TimerStartPlay->isActive());
}

void TestVideoViewer::playerListsTheAudioOutputs()
{
    QWidget owner;
    TfVideoViewer w(&owner, m_language, m_dm.get());
    w.CreatePlayer();
    QVERIFY(w.FPlayer);
    QVERIFY(w.FPlayer->HasHandle());
    const WId panel = w.PanelVideoMPV->winId();
    TMPVBasePlayer* first = w.FPlayer.get();
    // A second call keeps the existing player object instead of making a new one.
    w.CreatePlayer();
    QCOMPARE(w.FPlayer.get(), first);

    QString list;
    // 0 is libmpv's success code; the list arrives as a JSON array of objects with a "name" key.
    QCOMPARE(w.FPlayer->GetPropertyString(QStringLiteral("audio-device-list"), list), 0);
    const QJsonDocument doc = QJsonDocument::fromJson(list.toUtf8());
    QVERIFY2(doc.isArray(), qPrintable(list));
    QStringList names;
    for (const QJsonValue& v : doc.array())
        names << v.toObject().value(QStringLiteral("name")).toString();
    QVERIFY2(names.contains(QStringLiteral("auto")), qPrintable(list));
    QCOMPARE(w.FPlayer->GetState(), S::mpsUnk);  // nothing loaded
    // Compared as decimal strings so that the WId and int64 types need not match; the player draws
    // into the panel's native window.
    QCOMPARE(QString::number(intProperty(*w.FPlayer, "wid")), QString::number(quintptr(panel)));

    // Showing the window later keeps the native window the player draws into.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.PanelVideoMPV->winId(), panel);
    w.close();
}

void TestVideoViewer::playerWithoutItsOutputIsReported_data()
{
    testsupport::addPlayerOutputRows();
}

void TestVideoViewer::playerWithoutItsOutputIsReported()
{
    QFETCH(QByteArray, config);
    QTemporaryDir dir;
    QVERIFY(dir.isValid() && testsupport::writePlayerConfig(dir.path() + "/mpv", config));
    QWidget owner;
    // The fourth argument points the viewer at the config directory written just above.
    TfVideoViewer w(&owner, m_language, m_dm.get(), dir.path() + "/mpv");
    QStringList told;
    connect(&w, &TfVideoViewer::PlayerWithoutVideo, this, [&](const QString& reason) { told << reason; });
    w.CreatePlayer();
    w.CreatePlayer();  // made once: told once
    testsupport::checkPlayerOutputReports(w.FPlayer.get(), told);
}

void TestVideoViewer::secondUnderTheMouse_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("second");
    QTest::newRow("left edge") << 0 << 600 << 60 << 0;
    QTest::newRow("middle") << 300 << 600 << 60 << 30;
    // 25 px of 600 at 60 s is 25*60/600 = 2.5 s; the expected 2 shows that halves round to even.
    QTest::newRow("half a second rounds to even") << 25 << 600 << 60 << 2;
    // x equal to the width still counts as on the bar: 600*60/600 = 60 s.
    QTest::newRow("right edge") << 600 << 600 << 60 << 60;
    QTest::newRow("left of the bar") << -40 << 600 << 60 << -1;
    // Any x outside 0..width gives -1, even by a single pixel on either side.
    QTest::newRow("one pixel left of the bar") << -1 << 600 << 60 << -1;
    QTest::newRow("right of the bar") << 700 << 600 << 60 << -1;
    QTest::newRow("one pixel right of the bar") << 601 << 600 << 60 << -1;
    // A zero duration or a zero width gives -1 for any x.
    QTest::newRow("no duration") << 300 << 600 << 0 << -1;
    QTest::newRow("no width") << 3 << 0 << 60 << -1;
}

void TestVideoViewer::secondUnderTheMouse()
{
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(int, total);
    QFETCH(int, second);
    QCOMPARE(TfVideoViewer::SecondAt(x, width, total), second);
}

void TestVideoViewer::previewStartsAtOnceAndShowsTimesAndInfo()
{
    TfVideoViewer& w = viewer();
    QElapsedTimer t;
    t.start();
    w.ShowFile(m_clip3);
    // ShowFile must return quickly; loading and starting are left to TimerStartPlay.
    QVERIFY2(t.elapsed() < 1000, "the preview waited for the player");
    QVERIFY(w.isVisible());
    QVERIFY(w.TimerStartPlay->isActive());
    // The duration comes from the 3 s clip; the info line fills in once the player reports the
    // video.
    QVERIFY(waitUntil([&] { return w.FTotalSec() == 3 && !w.Label_Info->text().isEmpty(); }, 10000));
    QCOMPARE(w.windowTitle(), QString("Просмотр видео: red3.mp4"));
    QCOMPARE(w.PlayPauseImage(), TDM::kPause);
    // The right-hand time label shows the total length.
    QCOMPARE(w.L_MPV_Time2->text(), SecondsToTimeStr(3, false));
    // The aspect's name, from the player or, where it names none, from the picture.
    QVERIFY2(QRegularExpression("^64 x 48  \\(4:3\\)  Codec: \\S+$").match(w.Label_Info->text()).hasMatch(),
             qPrintable(w.Label_Info->text()));
    // The left-hand label follows playback and reaches one second within 5 s.
    QVERIFY(waitUntil([&] { return w.L_MPV_Time1->text() == SecondsToTimeStr(1, false); }, 5000));
    // At the end the preview pauses on the last picture.
    QVERIFY(waitUntil([&] { return paused(*w.FPlayer); }, 6000));
    QVERIFY(w.isVisible());
}

void TestVideoViewer::missingFileStartsNothing()
{
    // The built-in table is loaded so that the title can be compared with translated text; cleanup
    // clears it again.
    m_language.LoadBuiltin();
    TfVideoViewer& w = viewer();
    w.ShowFile(m_dir.filePath("gone.mp4"));
    QVERIFY(w.isVisible());
    // A missing file starts no timer, so nothing will try to load it.
    QVERIFY(!w.TimerStartPlay->isActive());
    // 150 ms is three 50 ms timer intervals, giving a late start a chance to show up in the title
    // or the player state.
    QTest::qWait(150);
    // The title has no file name appended when the file could not be shown.
    QCOMPARE(w.windowTitle(), m_language.Text(LangText::VideoPreviewTitle));
    QVERIFY(w.FPlayer->GetState() != S::mpsLoading && w.FPlayer->GetState() != S::mpsPlay);
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void TestVideoViewer::fileWithoutVideoShowsNoSize()
{
    // A 4-second file with audio only.
    const QString silence = testsupport::makeSilence(m_dir.path(), "silence.m4a", 4);
    QVERIFY(!silence.isEmpty());
    playUntilKnown(silence);
    TfVideoViewer& w = viewer();
    QVERIFY(waitUntil([&] { return !w.Label_Info->text().isEmpty(); }, 5000));
    // With no video the size is 0 x 0 and the aspect parentheses stay empty; only the audio codec
    // is named.
    QCOMPARE(w.Label_Info->text(), QString("0 x 0  ()  Codec: aac"));
}

void TestVideoViewer::spacePausesAndResumes()
{
    playUntilKnown(m_clip60);
    TfVideoViewer& w = viewer();
    QTest::keyClick(&w, Qt::Key_Space);
    // The button image changes at once, before the player reports the pause.
    QCOMPARE(w.PlayPauseImage(), TDM::kPlay);
    QVERIFY(waitUntil([&] { return w.FPlayer->GetState() == S::mpsPause; }, 3000));
    const double at = w.FPlayer->CurrentSeconds();
    QTest::qWait(400);
    // An exact comparison: a paused position does not move at all in 400 ms.
    QCOMPARE(w.FPlayer->CurrentSeconds(), at);
    QTest::keyClick(&w, Qt::Key_Space);
    QCOMPARE(w.PlayPauseImage(), TDM::kPause);
    // After resuming, the position must advance by more than 0.2 s.
    QVERIFY(waitUntil([&] { return w.FPlayer->CurrentSeconds() > at + 0.2; }, 3000));
    // The button does the same.
    QTest::mouseClick(w.btnVideoPlayPause, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return paused(*w.FPlayer); }, 3000));
}

void TestVideoViewer::arrowKeysSeekWithinTheFile()
{
    playUntilKnown(m_clip60);
    TfVideoViewer& w = viewer();
    QCOMPARE(w.FTotalSec(), 60);
    // Right at 58 s of 60 goes to the end (not past it), where the preview pauses.
    w.FPlayer->Seek(58, false);
    QVERIFY(waitUntil([&] { return std::abs(w.FPlayer->CurrentSeconds() - 58) < 0.4; }, 5000));
    // Right from 58 s would be 63 s, so it stops at the 60 s end, where the preview pauses instead
    // of closing.
    QTest::keyClick(&w, Qt::Key_Right);
    QVERIFY(waitUntil([&] { return w.FPlayer->CurrentSeconds() > 59.5 && paused(*w.FPlayer); }, 5000));
    QVERIFY(w.isVisible());
    // Left: five seconds back from the end.
    QTest::keyClick(&w, Qt::Key_Left);
    QVERIFY(waitUntil([&] { return std::abs(w.FPlayer->CurrentSeconds() - 55) < 0.3; }, 5000));
    // Left at 3.4 s goes to the start, not below it.
    w.FPlayer->Seek(3.4, false);
    QVERIFY(waitUntil([&] { return std::abs(w.FPlayer->CurrentSeconds() - 3.4) < 0.1; }, 5000));
    // Left from 3.4 s would be -1.6 s, so it stops at 0, and the shown current second drops to 0
    // too.
    QTest::keyClick(&w, Qt::Key_Left);
    QVERIFY(waitUntil([&] { return w.FPlayer->CurrentSeconds() < 0.1 && w.FCurSec() == 0; }, 5000));
    QVERIFY(paused(*w.FPlayer));  // seeking keeps the pause
}

void TestVideoViewer::rotationTurnsRoundAndEveryPreviewStartsUnrotated()
{
    playUntilKnown(m_clip12);
    TfVideoViewer& w = viewer();
    QCOMPARE(intProperty(*w.FPlayer, "video-rotate"), 0);
    // Each R adds 90 degrees modulo 360, so four presses go 90, 180, 270 and back to 0.
    for (int angle : {90, 180, 270, 0}) {
        QTest::keyClick(&w, Qt::Key_R);
        QCOMPARE(w.FRotate, angle);
        QVERIFY(waitUntil([&] { return intProperty(*w.FPlayer, "video-rotate") == angle; }, 3000));
    }
    // Leaves the video turned to 90 before closing, so the reset on the next preview can be seen.
    QTest::keyClick(&w, Qt::Key_R);
    QVERIFY(waitUntil([&] { return intProperty(*w.FPlayer, "video-rotate") == 90; }, 3000));
    w.close();
    playUntilKnown(m_clip12);
    QCOMPARE(w.FRotate, 0);
    QCOMPARE(intProperty(*w.FPlayer, "video-rotate"), 0);
}

void TestVideoViewer::progressBarSeeksByClickAndDrag()
{
    playUntilKnown(m_clip60);
    TfVideoViewer& w = viewer();
    QWidget* bar = w.PaintBox_Progress;
    QVERIFY(bar->width() > 100);
    // A click with any button seeks.
    QTest::mouseClick(bar, Qt::RightButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    QVERIFY(waitUntil([&] { return std::abs(w.FPlayer->CurrentSeconds() - 30) < 1.5; }, 5000));
    // Pausing keeps the position fixed, so the drag checks below can compare it exactly.
    w.btnVideoPlayPause->click();
    QVERIFY(waitUntil([&] { return paused(*w.FPlayer); }, 3000));
    // Moving without a button does nothing.
    dragOnBar(bar, bar->width() / 10, Qt::NoButton);
    QTest::qWait(300);
    QVERIFY(std::abs(w.FPlayer->CurrentSeconds() - 30) < 1.5);
    // Dragging with the left button follows the mouse; beyond the bar's ends it seeks
    // nowhere, so a drag past the right end does not end the file.
    dragOnBar(bar, bar->width() / 4, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return std::abs(w.FPlayer->CurrentSeconds() - 15) < 1.5; }, 5000));
    // Both points are off the bar, where SecondAt gives -1, so the position stays at 15 s and the
    // file does not reach its end.
    dragOnBar(bar, -50, Qt::LeftButton);
    dragOnBar(bar, bar->width() + 80, Qt::LeftButton);
    QTest::qWait(300);
    QVERIFY(std::abs(w.FPlayer->CurrentSeconds() - 15) < 1.5);
    QVERIFY(w.FPlayer->GetState() != S::mpsEnd);
    // x equal to the width maps to the full 60 s.
    dragOnBar(bar, bar->width(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return w.FPlayer->CurrentSeconds() > 59.5; }, 5000));
    // The bar shows the played part.
    QVERIFY(waitUntil([&] { return w.FCurSec() == 60; }, 3000));
    const QImage shown = bar->grab().toImage();
    // The played part is painted in the palette's highlight colour, which at 60 s reaches the
    // right edge.
    QCOMPARE(shown.pixelColor(shown.width() - 3, shown.height() / 2), w.palette().color(QPalette::Highlight));
    // The bar grows while the mouse is over it.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(bar, &enter);
    // The bar grows from 10 to 14 px while the mouse is over it and shrinks back on leave.
    QCOMPARE(bar->height(), 14);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar, &leave);
    QCOMPARE(bar->height(), 10);
}

void TestVideoViewer::volumeBarFollowsThePlayerWithoutFeedingBack()
{
    playUntilKnown(m_clip60);
    TfVideoViewer& w = viewer();
    w.FPlayer->SetPropertyDouble("volume", 40.4);
    // The player's 40.4 is shown on the slider rounded to 40.
    QVERIFY(waitUntil([&] { return w.TrackBar_Volume->value() == 40; }, 5000));
    QTest::qWait(300);
    // After the slider has updated, the player must still be at 40.4, so showing the value did not
    // write the rounded 40 back.
    QVERIFY(std::abs(doubleProperty(*w.FPlayer, "volume") - 40.4) < 0.001);
    // Moving the bar sets the player's volume.
    w.TrackBar_Volume->setValue(70);
    QVERIFY(waitUntil([&] { return doubleProperty(*w.FPlayer, "volume") == 70.0; }, 3000));
    QTest::qWait(300);
    QCOMPARE(w.TrackBar_Volume->value(), 70);
    // Puts the volume back to 100 for the tests that follow on the shared viewer.
    w.TrackBar_Volume->setValue(100);
}

void TestVideoViewer::muteButtonShowsWhatItAskedFor()
{
    playUntilKnown(m_clip3);
    TfVideoViewer& w = viewer();
    // Two quick clicks, before the player can report the first.
    w.btnVolumeMute->click();
    QCOMPARE(w.MuteImage(), TDM::kSoundOff);
    w.btnVolumeMute->click();
    QCOMPARE(w.MuteImage(), TDM::kSoundHigh);
    QTest::qWait(300);
    // Two toggles cancel out, so the player is not muted.
    QVERIFY(!w.FPlayer->Mute());
    w.btnVolumeMute->click();
    QCOMPARE(w.MuteImage(), TDM::kSoundOff);
    QVERIFY(waitUntil([&] { return w.FPlayer->Mute(); }, 3000));
    // Mute holds for the next preview.
    w.close();
    playUntilKnown(m_clip3);
    QVERIFY(w.FPlayer->Mute());
    QCOMPARE(w.MuteImage(), TDM::kSoundOff);
    // Unmuted again so the shared player is not left muted for later tests.
    w.btnVolumeMute->click();
    QVERIFY(waitUntil([&] { return !w.FPlayer->Mute(); }, 3000));
}

void TestVideoViewer::escapeStopsAndClearsTheInfoLine()
{
    playUntilKnown(m_clip12);
    TfVideoViewer& w = viewer();
    QVERIFY(waitUntil([&] { return !w.Label_Info->text().isEmpty(); }, 5000));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QVERIFY(w.Label_Info->text().isEmpty());
    // Closing stops playback; the player reaches its end state shortly after.
    QVERIFY(waitUntil([&] { return w.FPlayer->GetState() == S::mpsEnd; }, 3000));
    QTest::qWait(400);  // reports of the stopped file change nothing
    QVERIFY(w.Label_Info->text().isEmpty());
    // The duration is reset to 0 along with the info line.
    QCOMPARE(w.FTotalSec(), 0);
    QVERIFY(w.FPlayer && w.FPlayer->HasHandle());  // kept for the next preview
    // The close button does the same.
    playUntilKnown(m_clip12);
    // The close button hides the window and clears the info line just as Escape does.
    QTest::mouseClick(w.btnClose, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QVERIFY(w.Label_Info->text().isEmpty());
}

void TestVideoViewer::languageTable()
{
    TfVideoViewer& w = viewer();
    w.ApplyLanguage();  // no table: the captions stay
    QCOMPARE(w.btnExplorer->text(), QString("Проводник"));
    // With the English table loaded, ApplyLanguage replaces the built-in captions and the title.
    QVERIFY(m_language.LoadText(BuiltinLanguageText("LangEnglish")));
    w.ApplyLanguage();
    QCOMPARE(w.btnExplorer->text(), m_language.Text(LangText::FileManager));
    QCOMPARE(w.btnClose->text(), m_language.Text(LangText::Close));
    QCOMPARE(w.windowTitle(), m_language.Text(LangText::VideoPreviewTitle));
    QVERIFY(w.btnExplorer->text() != QString("Проводник"));
}

QTEST_MAIN(TestVideoViewer)
#include "tst_video_viewer.moc"
