// The project editor's show buttons and video controls with the real show windows and a real
// player (video and audio to "null") on the offscreen platform with three monitors.
#include "core/common.h"
#include "core/lang.h"
#include "core/events.h"
#include "core/screens.h"
#include "show/video_show.h"
#include "project/project_model.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "support/clips.h"
#include "support/testsupport.h"
#include "ui/file_list.h"
#include "ui/group_buttons.h"
#include "ui/monitor_project.h"
#include "widgets/data_module.h"

#include <clocale>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <memory>

using testsupport::waitUntil;

namespace {

// The exact notice texts the editor puts in its message box, compared word for word in
// failingButtonTellsAndKeepsWhatRuns; a change of wording in the editor has to be made here as
// well.
const QString kNoImages = QStringLiteral("В списке отсутствуют файлы с картинками. Необходимо их добавить.");
const QString kNoSingleImage = QStringLiteral("Пожалуйста, задайте файл с картинкой для одиночного показа.");
const QString kNoSingleVideo = QStringLiteral("Пожалуйста, задайте файл с видео для одиночного показа.");
const QString kNoVideos = QStringLiteral("В списке отсутствуют видео файлы.");

// One monitor's window set as the main window builds it, for monitor HDMI-1.
struct WindowSet {
    // Declared before P, so it is constructed before and destroyed after the editor that receives
    // it in its constructor.
    TLanguage language;  // no table: the editor keeps its designed texts
    std::unique_ptr<TfMonitorProject> P;
    std::unique_ptr<TfImageShow> image;
    std::unique_ptr<TfVideoShow> video;
    std::unique_ptr<TfBlackScreen> black;

    // Wires the three show windows to the editor in both directions: each window gets P as
    // ParentMonitorProject and P gets a raw pointer to each window, while the unique_ptrs keep
    // ownership. The player is created after the parent is set, and every test builds its own set,
    // so no test inherits a player or a show from another.
    explicit WindowSet(TDM* dm, int monitorNum = 0)
    {
        P = std::make_unique<TfMonitorProject>(language, nullptr, dm);
        P->FMonitorKey = QStringLiteral("HDMI-1");
        P->FMonitorIndex = monitorNum;
        image = std::make_unique<TfImageShow>();
        video = std::make_unique<TfVideoShow>();
        black = std::make_unique<TfBlackScreen>(nullptr);
        // A stale number: the editor finds the monitor by its name.
        image->MonitorNum = video->MonitorNum = black->MonitorNum = monitorNum;
        image->ParentMonitorProject = video->ParentMonitorProject = black->ParentMonitorProject = P.get();
        video->CreatePlayer();
        P->FImageShow = image.get();
        P->FVideoShow = video.get();
        P->FBlackScreen = black.get();
    }
    // A notice left open by a test is deleted while P still exists. The show windows are then
    // released in the order image, video, black, all before P, whose raw pointers to them dangle
    // from here on.
    ~WindowSet()
    {
        if (QMessageBox* box = P->Notice())
            delete box;
        image.reset();
        video.reset();
        black.reset();
    }
    // Appends one list entry; `marked` becomes FileSelectedForShow, which the selected-image and
    // selected-video buttons look for.
    void add(const QString& file, int type, bool marked = false)
    {
        TFilesData d;
        d.FileName = file;
        d.FileType = type;
        d.FileSelectedForShow = marked;
        P->AppendFile(d, true);
    }
    TMPVBasePlayer* player() const { return video->FPlayer.get(); }
    QString property(const char* name) const
    {
        QString v;
        player()->GetPropertyString(QString::fromLatin1(name), v, false);
        return v;
    }
    // Looks a show button up by its object name, as the data rows give it; findChild returns null
    // for an unknown name, and the click that follows would then crash.
    QToolButton* button(const QString& name) const { return P->findChild<QToolButton*>(name); }
};

// Compares the two icons as 24×24 images, pixel for pixel, against the data module's entry at
// `index`.
bool sameIcon(const TDM& dm, const QIcon& a, int index)
{
    return a.pixmap(24, 24).toImage() == dm.VIL_ImageEditor(index).pixmap(24, 24).toImage();
}

// Builds a mouse event at column x on the widget's vertical middle and delivers it synchronously,
// so the widget has handled it on return. x may be negative or past the width to reach positions
// outside the bar. For a move, `button` is NoButton and `buttons` holds what is held down, as Qt
// expects.
void sendMouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local(x, w->height() / 2.0);
    QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// Each test builds its own WindowSet; only the temporary directory, the data module and the media
// files made once in initTestCase are shared.
class TestEditorShows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void failingButtonTellsAndKeepsWhatRuns_data();
    void failingButtonTellsAndKeepsWhatRuns();
    void buttonsOpenAndCloseTheShowWindows();
    void rotationOfTheShows_data();
    void rotationOfTheShows();
    void rotatingAVisibleImageTurnsItClockwise();
    void audioDeviceOfTheVideoShow_data();
    void audioDeviceOfTheVideoShow();
    void muteIsTheEditorsChoiceAndStaysWithTheShow();
    void volumeZeroSilences();
    void speedAndRotationButtonsKeepTheirChoiceInTheShow();
    void progressBarFill_data();
    void progressBarFill();
    void seekSecond_data();
    void seekSecond();
    void progressBarPaintsAndSeeks();
    void singleShowColumnMarksAndShows();

private:
    // Holds the generated pictures and clips for the whole run; they are removed with it at the
    // end.
    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
    // m_red and m_blue are solid; m_halves is red on the left and blue on the right; the clips are
    // ten-second red and blue videos.
    QString m_red, m_blue, m_halves, m_clip, m_clip2;
};

void TestEditorShows::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    QVERIFY(m_dir.isValid());
    // The offscreen platform must offer three screens, among them HDMI-1, which WindowSet names.
    QCOMPARE(ScreenCount(), 3);
    m_dm = std::make_unique<TDM>();
    // Makes a 64×48 picture: filled with `left`, then columns 32 to 63 painted `right`. It returns
    // an empty path when saving fails, which the checks below catch.
    const auto picture = [this](const char* name, QColor left, QColor right) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(left);
        for (int y = 0; y < img.height(); ++y)
            for (int x = img.width() / 2; x < img.width(); ++x)
                img.setPixelColor(x, y, right);
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        return img.save(path) ? path : QString();
    };
    m_red = picture("red.png", Qt::red, Qt::red);
    m_blue = picture("blue.png", Qt::blue, Qt::blue);
    m_halves = picture("halves.png", Qt::red, Qt::blue);
    // The length of 10 is what progressBarPaintsAndSeeks waits for (FTotalSec() == 10) and bases
    // its seek positions on.
    m_clip = testsupport::makeClip(m_dir.path(), QStringLiteral("a.mp4"), QStringLiteral("red"), 10);
    m_clip2 = testsupport::makeClip(m_dir.path(), QStringLiteral("b.mp4"), QStringLiteral("blue"), 10);
    QVERIFY(!m_red.isEmpty() && !m_blue.isEmpty() && !m_halves.isEmpty());
    QVERIFY2(!m_clip.isEmpty() && !m_clip2.isEmpty(), "ffmpeg could not make the test clips");
}

void TestEditorShows::failingButtonTellsAndKeepsWhatRuns_data()
{
    QTest::addColumn<QStringList>("entries");  // kind:state, e.g. "img:marked", "vid:missing"
    // Whether the images loop is started, and must keep running, before the failing button is
    // clicked.
    QTest::addColumn<bool>("imageLoopFirst");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("notice");
    // An empty list: with the images loop off, the group must stay on the desktop button.
    QTest::newRow("images loop, empty list") << QStringList{} << false << "btnShow_ImagesLoop" << kNoImages;
    QTest::newRow("images loop, every image missing")
        << QStringList{"img:missing", "vid:"} << false << "btnShow_ImagesLoop" << kNoImages;
    QTest::newRow("selected image, none marked")
        << QStringList{"img:", "vid:marked"} << false << "btnShow_SelectedImage" << kNoSingleImage;
    QTest::newRow("selected image, the marked one missing")
        << QStringList{"img:missing-marked", "img:"} << false << "btnShow_SelectedImage" << kNoSingleImage;
    QTest::newRow("selected video, none marked")
        << QStringList{"img:", "vid:"} << true << "btnShow_SelectedVideo" << kNoSingleVideo;
    QTest::newRow("selected video, the marked one missing")
        << QStringList{"img:", "vid:missing-marked"} << true << "btnShow_SelectedVideo" << kNoSingleVideo;
    QTest::newRow("video loop, no videos while images loop")
        << QStringList{"img:", "img:"} << true << "btnShow_VideoLoop" << kNoVideos;
    // The loop starts on copy.png, which is then deleted, so the second click finds only missing
    // images and the first loop goes on.
    QTest::newRow("images loop again, the images gone meanwhile")
        << QStringList{"img:", "img:missing"} << true << "btnShow_ImagesLoop" << kNoImages;
}

void TestEditorShows::failingButtonTellsAndKeepsWhatRuns()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, imageLoopFirst);
    QFETCH(QString, button);
    QFETCH(QString, notice);
    WindowSet s(m_dm.get());
    // The shown picture is a copy, so that it can go away while the loop runs.
    const QString copy = m_dir.filePath(QStringLiteral("copy.png"));
    // QFile::copy does not overwrite, and the directory outlives each data row, so the copy from
    // the previous row is removed first.
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_red, copy));
    for (const QString& e : entries) {
        const bool video = e.startsWith(QLatin1String("vid"));
        const bool missing = e.contains(QLatin1String("missing"));
        // A missing entry points to a file that does not exist; the others use the ten-second clip
        // or the fresh picture copy.
        const QString file = missing ? m_dir.filePath(QStringLiteral("gone.xyz")) : video ? m_clip : copy;
        s.add(file, video ? TProjectModel::kVideo : TProjectModel::kImage, e.contains(QLatin1String("marked")));
    }
    // With nothing started the desktop button is the one down, and a failing button must leave it
    // so.
    QToolButton* expectedDown = s.P->btnShow_DeskTop;
    if (imageLoopFirst) {
        s.P->btnShow_ImagesLoop->click();
        QVERIFY(s.image->isVisible());
        QVERIFY(!s.P->Notice());
        expectedDown = s.P->btnShow_ImagesLoop;
        // Only the last data row deletes the picture after the loop has started, so the images
        // loop's own check must fail.
        if (button == QLatin1String("btnShow_ImagesLoop"))
            QVERIFY(QFile::remove(copy));
    }
    // Remembered so that the failing click is seen not to have replaced the picture of the running
    // loop.
    const QString shownBefore = s.image->FFileName;

    s.button(button)->click();  // returns while the notice is up

    // Notice() hands out the box the editor keeps while it is shown, null when none is up.
    QMessageBox* box = s.P->Notice();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QCOMPARE(box->text(), notice);
    QCOMPARE(box->windowTitle(), QStringLiteral("Vantrelo"));
    QCOMPARE(box->icon(), QMessageBox::Information);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(QApplication::activeModalWidget(), box);
    QCOMPARE(box->parentWidget(), s.P.get());
    QVERIFY(box->button(QMessageBox::Ok));
    // The group shows the show that still runs, and the monitor shows it.
    QCOMPARE(s.P->ShowGroup->Down(), expectedDown);
    // Exactly one button of the group is checked, the same one that Down() reports.
    for (QToolButton* b : s.P->ShowGroup->Buttons())
        QCOMPARE(b->isChecked(), b == expectedDown);
    // The image window is up only when the loop ran before, and it shows the same file as before.
    QCOMPARE(s.image->isVisible(), imageLoopFirst);
    QCOMPARE(s.image->FFileName, shownBefore);
    QVERIFY(!s.video->isVisible());
    QVERIFY(!s.black->isVisible());

    box->button(QMessageBox::Ok)->click();
    // Polls for up to 2000 ms until the editor no longer reports an open notice.
    QVERIFY(waitUntil([&] { return !s.P->Notice(); }, 2000));
    QCOMPARE(s.P->ShowGroup->Down(), expectedDown);
}

void TestEditorShows::buttonsOpenAndCloseTheShowWindows()
{
    WindowSet s(m_dm.get());
    s.add(m_red, TProjectModel::kImage, true);
    s.add(m_blue, TProjectModel::kImage);
    s.add(m_clip, TProjectModel::kVideo, true);
    // The monitor rectangle comes from the name HDMI-1, never from the index 0 that WindowSet gave
    // the windows.
    const QRect monitor = ScreenAt(ScreenIndexByName(QStringLiteral("HDMI-1")))->rect;
    struct Step {
        QToolButton* button;
        bool image, video, black;
        QString file;  // of the show window that is up
    };
    // Red and the clip are the marked entries and also the first ones, so single and loop shows
    // start with the same files. Each row lists which window must be visible after the click.
    const Step steps[] = {
        {s.P->btnShow_ImagesLoop, true, false, false, m_red},
        {s.P->btnShow_BlackScreen, false, false, true, {}},
        {s.P->btnShow_SelectedVideo, false, true, false, m_clip},
        {s.P->btnShow_SelectedImage, true, false, false, m_red},
        {s.P->btnShow_VideoLoop, false, true, false, m_clip},
        {s.P->btnShow_DeskTop, false, false, false, {}},
        {s.P->btnShow_DeskTop, false, false, false, {}},  // the down button again: stays down
        {s.P->btnShow_SelectedImage, true, false, false, m_red},
        {s.P->btnShow_SelectedImage, true, false, false, m_red},
        {s.P->btnShow_VideoLoop, false, true, false, m_clip},
    };
    // The native window the player draws into lives as long as the show window.
    const WId playerWindow = s.video->PanelVideoMPV->internalWinId();
    // A zero id would mean no native window exists yet, and the later comparisons would prove
    // nothing.
    QVERIFY(playerWindow != 0);
    for (const Step& step : steps) {
        // The button's object name labels every failure of this step.
        const QByteArray what = step.button->objectName().toLatin1();
        step.button->click();
        QVERIFY2(!s.P->Notice(), what);
        // A click on the button already down (desktop, selected image) leaves it down and keeps
        // the same window state.
        QVERIFY2(s.P->ShowGroup->Down() == step.button, what);
        QVERIFY2(s.image->isVisible() == step.image, what);
        QVERIFY2(s.video->isVisible() == step.video, what);
        QVERIFY2(s.black->isVisible() == step.black, what);
        // Placed on HDMI-1, found by its name, whatever number the windows had.
        for (QWidget* w : {static_cast<QWidget*>(s.image.get()), static_cast<QWidget*>(s.video.get()),
                           static_cast<QWidget*>(s.black.get())})
            if (w->isVisible())
                QVERIFY2(w->geometry() == monitor, what);
        // After any start the windows carry the index found by name, replacing the number
        // WindowSet set.
        QCOMPARE(s.image->MonitorNum, ScreenIndexByName(QStringLiteral("HDMI-1")));
        QCOMPARE(s.video->MonitorNum, ScreenIndexByName(QStringLiteral("HDMI-1")));
        QCOMPARE(s.black->MonitorNum, ScreenIndexByName(QStringLiteral("HDMI-1")));
        QVERIFY2(s.video->PanelVideoMPV->internalWinId() == playerWindow, what);
        if (step.image)
            QCOMPARE(s.image->FFileName, step.file);
        if (step.video) {
            QCOMPARE(s.video->FFileName, step.file);
            // FLoop is true only after the video loop button, false for the selected video.
            QCOMPARE(s.video->FLoop, step.button == s.P->btnShow_VideoLoop);
            // isVisibleTo is used because P itself is never shown here; the video controls follow
            // the video window.
            QVERIFY(s.P->PanelVideoControls->isVisibleTo(s.P.get()));
        } else {
            QVERIFY(!s.P->PanelVideoControls->isVisibleTo(s.P.get()));
        }
        if (step.image) {
            const bool loop = step.button == s.P->btnShow_ImagesLoop;
            // The loop takes its pause from ed_PauseSec; a single image gets a pause of 0 and no
            // running loop.
            QCOMPARE(s.image->FPauseSec, loop ? uint64_t(s.P->ed_PauseSec->value()) : uint64_t(0));
            QCOMPARE(s.image->IsLoopRunning(), loop);
        }
    }
    // The image loop takes the pause from the box.
    s.P->ed_PauseSec->setValue(37);
    s.P->btnShow_ImagesLoop->click();
    QCOMPARE(s.image->FPauseSec, uint64_t(37));
    QVERIFY(s.image->IsLoopRunning());
    // A monitor that is gone starts nothing and keeps the buttons.
    s.P->FMonitorKey = QStringLiteral("HDMI-9");
    s.P->btnShow_SelectedVideo->click();
    QVERIFY(!s.P->Notice());
    QCOMPARE(s.P->ShowGroup->Down(), s.P->btnShow_ImagesLoop);
    QVERIFY(s.image->isVisible());
    QVERIFY(!s.video->isVisible());
    s.P->btnShow_BlackScreen->click();
    QCOMPARE(s.P->ShowGroup->Down(), s.P->btnShow_ImagesLoop);
    QVERIFY(!s.black->isVisible());
    // The desktop button still closes the running show although the monitor cannot be found.
    s.P->btnShow_DeskTop->click();  // closing works without the monitor
    QCOMPARE(s.P->ShowGroup->Down(), s.P->btnShow_DeskTop);
    QVERIFY(!s.image->isVisible());
}

void TestEditorShows::rotationOfTheShows_data()
{
    // Rotation buttons 0 to 3 stand for 0°, 90°, 180° and 270°.
    QTest::addColumn<int>("down");  // index of the rotation button down, -1 for none
    // The image angle is the negative of the degrees, e.g. the 90° button gives -90, while the
    // video's rotation is positive.
    QTest::addColumn<int>("imageAngle");
    QTest::addColumn<int>("videoRotate");
    // With no button down the image angle goes to 0, replacing the preset -270, while the video
    // keeps its preset 180.
    QTest::newRow("none down") << -1 << 0 << 180;  // the video keeps its last rotation
    QTest::newRow("0") << 0 << 0 << 0;
    QTest::newRow("90") << 1 << -90 << 90;
    QTest::newRow("180") << 2 << -180 << 180;
    QTest::newRow("270") << 3 << -270 << 270;
}

void TestEditorShows::rotationOfTheShows()
{
    QFETCH(int, down);
    QFETCH(int, imageAngle);
    QFETCH(int, videoRotate);
    WindowSet s(m_dm.get());
    s.add(m_red, TProjectModel::kImage, true);
    s.add(m_clip, TProjectModel::kVideo, true);
    // Raises every rotation button first, so only the row's own button is down.
    for (QToolButton* b : s.P->btnRotate)
        s.P->RotateGroup->SetDown(b, false);
    if (down >= 0)
        s.P->RotateGroup->SetDown(s.P->btnRotate[size_t(down)]);
    // Presets that no row expects, so each comparison shows the start wrote the value, except the
    // video's 180 in the first row.
    s.image->FRotateAngle = -270;
    s.video->FRotate = 180;
    s.P->btnShow_SelectedImage->click();
    // Both the single image and the images loop apply the same angle.
    QCOMPARE(s.image->FRotateAngle, imageAngle);
    s.P->btnShow_ImagesLoop->click();
    QCOMPARE(s.image->FRotateAngle, imageAngle);
    s.P->btnShow_SelectedVideo->click();
    QCOMPARE(s.video->FRotate, videoRotate);
    // The start applies it to the player.
    QVERIFY(waitUntil([&] { return s.property("video-rotate") == QString::number(videoRotate); }, 5000));
}

void TestEditorShows::rotatingAVisibleImageTurnsItClockwise()
{
    WindowSet s(m_dm.get());
    s.add(m_halves, TProjectModel::kImage, true);  // left half red, right half blue
    // Starts at 0°, so the first picture is shown unturned.
    s.P->RotateGroup->SetDown(s.P->btnRotate[0]);
    s.P->btnShow_SelectedImage->click();
    // The picture is read off the main thread.
    QVERIFY(waitUntil([&] { return !s.image->IsLoadingImage() && !s.image->ShownImage().isNull(); }, 5000));
    QImage shown = s.image->ShownImage();
    // Unturned: a quarter of the way across is red and three quarters is blue.
    QCOMPARE(shown.pixelColor(shown.width() / 4, shown.height() / 2), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(3 * shown.width() / 4, shown.height() / 2), QColor(Qt::blue));

    // 90°: a quarter turn clockwise puts the left half on top.
    s.P->btnRotate[1]->click();
    // The visible image gets the new angle as soon as the button is clicked.
    QCOMPARE(s.image->FRotateAngle, -90);
    // Waits until loading has ended and the top quarter is red, i.e. the turned picture has
    // replaced the old one.
    QVERIFY(waitUntil([&] {
        const QImage img = s.image->ShownImage();
        return !s.image->IsLoadingImage() && img.pixelColor(img.width() / 2, img.height() / 4) == QColor(Qt::red);
    }, 5000));
    shown = s.image->ShownImage();
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 4), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(shown.width() / 2, 3 * shown.height() / 4), QColor(Qt::blue));
    // The down 90° button clicked again rises, and its angle still applies.
    s.image->FRotateAngle = 0;
    s.P->btnRotate[1]->click();
    QVERIFY(!s.P->btnRotate[1]->isChecked());
    QCOMPARE(s.image->FRotateAngle, -90);
    // A hidden show is not touched.
    s.P->btnShow_DeskTop->click();
    // With the show hidden, the 180° button leaves the image at -90 and the video at its starting
    // 0.
    s.P->btnRotate[2]->click();
    QCOMPARE(s.image->FRotateAngle, -90);
    QCOMPARE(s.video->FRotate, 0);
}

void TestEditorShows::audioDeviceOfTheVideoShow_data()
{
    QTest::addColumn<bool>("fillList");
    QTest::newRow("no device in the box") << false;
    QTest::newRow("a device chosen") << true;
}

void TestEditorShows::audioDeviceOfTheVideoShow()
{
    QFETCH(bool, fillList);
    WindowSet s(m_dm.get());
    s.add(m_clip, TProjectModel::kVideo, true);
    // A preset different from any device in the box; it must survive a start with nothing chosen.
    s.video->FAudioDevice = QStringLiteral("jack");
    // The player's device before the start, to be compared when the box is left empty.
    const QString playerDeviceBefore = s.property("audio-device");
    QString chosen;
    if (fillList) {
        // Fills the box from the player; the entries carry the device name as item data, which
        // findData searches.
        s.P->FillAudioDevicesOut(s.player());
        const int i = s.P->cbAudioDevicesOut->findData(QStringLiteral("alsa"));
        QVERIFY(i >= 0);
        s.P->cbAudioDevicesOut->setCurrentIndex(i);
        chosen = QStringLiteral("alsa");
    } else {
        // An unfilled box has no current item, and then the show keeps its own device.
        QCOMPARE(s.P->cbAudioDevicesOut->currentIndex(), -1);
    }
    s.P->btnShow_SelectedVideo->click();
    QVERIFY(s.video->isVisible());
    if (fillList) {
        // The chosen device is copied into the show at the start and handed on to the player.
        QCOMPARE(s.video->FAudioDevice, chosen);
        QCOMPARE(s.property("audio-device"), chosen);
    } else {
        QCOMPARE(s.video->FAudioDevice, QStringLiteral("jack"));  // unchanged
        QCOMPARE(s.property("audio-device"), playerDeviceBefore);
    }
}

void TestEditorShows::muteIsTheEditorsChoiceAndStaysWithTheShow()
{
    WindowSet s(m_dm.get());
    s.add(m_clip, TProjectModel::kVideo, true);
    // Unmuted at first, with the high-sound icon from the data module.
    QCOMPARE(s.P->MuteIcon(), TfMonitorProject::kMuteOffIcon);
    QVERIFY(sameIcon(*m_dm, s.P->btnVolumeMute->icon(), TDM::kSoundHigh));
    // Muting works with no video shown yet: the show's flag and the player's property both change.
    s.P->btnVolumeMute->click();
    QCOMPARE(s.P->MuteIcon(), TfMonitorProject::kMuteOnIcon);
    QVERIFY(sameIcon(*m_dm, s.P->btnVolumeMute->icon(), TDM::kSoundOff));
    QVERIFY(s.video->FMute);
    QCOMPARE(s.property("mute"), QStringLiteral("yes"));
    // Twice more at once, before the player's flag has followed: each click toggles.
    s.P->btnVolumeMute->click();
    s.P->btnVolumeMute->click();
    // Three clicks in a row end muted, so the state comes from counting clicks, not from reading
    // the player back.
    QVERIFY(s.video->FMute);
    QCOMPARE(s.P->MuteIcon(), TfMonitorProject::kMuteOnIcon);
    // A show started now is muted, and so is its restart.
    s.P->btnShow_SelectedVideo->click();
    // A known length means the clip has been loaded; the started show is still muted.
    QVERIFY(waitUntil([&] { return s.video->FTotalSec() > 0; }, 10000));
    QCOMPARE(s.property("mute"), QStringLiteral("yes"));
    s.P->btnVolumeMute->click();
    QVERIFY(!s.video->FMute);
    QCOMPARE(s.property("mute"), QStringLiteral("no"));
    // The player is muted behind the editor's back; the restart must write the editor's choice,
    // unmuted, again.
    s.player()->SetMute(true);  // whatever the player has meanwhile: the next start applies the choice
    s.video->StartPlay();
    // A stopped TimerStartPlay is taken as the restart having run.
    QVERIFY(waitUntil([&] { return !s.video->TimerStartPlay->isActive(); }, 2000));
    QCOMPARE(s.property("mute"), QStringLiteral("no"));
}

void TestEditorShows::volumeZeroSilences()
{
    WindowSet s(m_dm.get());
    // The slider's value goes straight to the player's volume, here 40 and 100, and 0 gives 0.
    s.P->TrackBar_Volume->setValue(40);
    QCOMPARE(s.property("volume").toDouble(), 40.0);
    s.P->TrackBar_Volume->setValue(0);
    QCOMPARE(s.property("volume").toDouble(), 0.0);
    s.P->TrackBar_Volume->setValue(100);
    QCOMPARE(s.property("volume").toDouble(), 100.0);
}

void TestEditorShows::speedAndRotationButtonsKeepTheirChoiceInTheShow()
{
    WindowSet s(m_dm.get());
    s.add(m_clip, TProjectModel::kVideo);
    s.add(m_clip2, TProjectModel::kVideo);
    // No video yet: the speed is kept for the first start.
    s.P->btnVideoSpeed[6]->click();  // x2.0
    QCOMPARE(s.video->FSpeed, 2.0);
    QCOMPARE(s.property("speed").toDouble(), 2.0);
    s.P->btnRotate[3]->click();  // the hidden video is not turned
    QCOMPARE(s.video->FRotate, 0);
    // Back to 0°, so that the video starts unturned.
    s.P->RotateGroup->SetDown(s.P->btnRotate[0]);

    // No entry is marked, and the loop starts with the first clip; FTotalSec() > 0 shows it is
    // loaded.
    s.P->btnShow_VideoLoop->click();
    QVERIFY(waitUntil([&] { return s.video->FTotalSec() > 0; }, 10000));
    QCOMPARE(s.property("speed").toDouble(), 2.0);
    // Buttons clicked while the video plays change the show's fields and the player at once.
    s.P->btnVideoSpeed[1]->click();  // x0.5
    s.P->btnRotate[2]->click();      // 180°
    QCOMPARE(s.video->FSpeed, 0.5);
    QCOMPARE(s.video->FRotate, 180);
    QCOMPARE(s.property("speed").toDouble(), 0.5);
    QCOMPARE(s.property("video-rotate"), QStringLiteral("180"));
    // The next start (here the same file again, as a single video restarts) applies them again.
    s.player()->SetPropertyDouble(QStringLiteral("speed"), 1.0);
    s.player()->SetPropertyInt64(QStringLiteral("video-rotate"), 0);
    s.video->StartPlay();
    // An active TimerShowStatus marks the start as done.
    QVERIFY(waitUntil([&] { return s.video->TimerShowStatus->isActive(); }, 5000));
    QCOMPARE(s.property("video-rotate"), QStringLiteral("180"));
    QCOMPARE(s.property("speed").toDouble(), 0.5);
}

void TestEditorShows::progressBarFill_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("current");
    QTest::addColumn<int>("fill");
    // Fill is width × current / total: 300 × 45 / 90 = 150.
    QTest::newRow("half") << 300 << 90.0 << 45.0 << 150;
    QTest::newRow("start") << 300 << 90.0 << 0.0 << 0;
    QTest::newRow("end") << 300 << 90.0 << 90.0 << 300;
    // The seconds are rounded before dividing: 89.6 → 90 and 44.6 → 45 give 300 × 45 / 90 = 150
    // again.
    QTest::newRow("seconds rounded first") << 300 << 89.6 << 44.6 << 150;
    // 95 of 90 seconds would give 316 pixels; the fill stops at the bar's 300.
    QTest::newRow("past the end stays in the bar") << 300 << 90.0 << 95.0 << 300;
    // An unknown length or a zero width fills nothing and never divides by zero.
    QTest::newRow("length unknown") << 300 << 0.0 << 12.0 << 0;
    QTest::newRow("no width") << 0 << 90.0 << 45.0 << 0;
}

void TestEditorShows::progressBarFill()
{
    QFETCH(int, width);
    QFETCH(double, total);
    QFETCH(double, current);
    QFETCH(int, fill);
    QCOMPARE(TfMonitorProject::ProgressFillWidth(width, total, current), fill);
}

void TestEditorShows::seekSecond_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("second");
    // Second is x / width × total: 150 / 300 × 90 = 45.
    QTest::newRow("middle") << 150 << 300 << 90 << 45;
    // 5 / 300 × 90 = 1.5 goes to 2 while 15 / 300 × 90 = 4.5 goes to 4: ties round to the even
    // second.
    QTest::newRow("1.5 goes to 2") << 5 << 300 << 90 << 2;
    QTest::newRow("4.5 goes to 4") << 15 << 300 << 90 << 4;
    // Both ends, x = 0 and x = width, are inside the bar.
    QTest::newRow("left end") << 0 << 300 << 90 << 0;
    QTest::newRow("right end") << 300 << 300 << 90 << 90;
    // -1 means no seek; any x below 0 or above the width, a zero width or an unknown length gives
    // it.
    QTest::newRow("dragged left of the bar") << -40 << 300 << 90 << -1;
    QTest::newRow("one pixel left of the bar") << -1 << 300 << 90 << -1;
    QTest::newRow("dragged right of the bar") << 420 << 300 << 90 << -1;
    QTest::newRow("one pixel right of the bar") << 301 << 300 << 90 << -1;
    QTest::newRow("no width") << 0 << 0 << 90 << -1;
    QTest::newRow("no width, click beside") << 10 << 0 << 90 << -1;
    QTest::newRow("length unknown") << 150 << 300 << 0 << -1;
}

void TestEditorShows::seekSecond()
{
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(int, total);
    QFETCH(int, second);
    QCOMPARE(TfMonitorProject::ProgressSeekSecond(x, width, total), second);
}

void TestEditorShows::progressBarPaintsAndSeeks()
{
    WindowSet s(m_dm.get());
    s.add(m_clip, TProjectModel::kVideo, true);
    s.P->show();  // the bar repaints while its editor is on screen
    TBarWidget* bar = s.P->PaintBox_Progress;
    // A width of 300 makes pixel x stand for x × 10 / 300 seconds of the ten-second clip, e.g. 150
    // → 5 s.
    bar->setGeometry(bar->x(), bar->y(), 300, bar->height());
    // Without a length the bar is all silver and a click seeks nowhere.
    QImage img = bar->grab().toImage();
    // Silver is 0xC0C0C0, the colour of the part not yet played.
    QCOMPARE(img.pixelColor(5, 5), QColor(0xC0, 0xC0, 0xC0));

    s.P->btnShow_SelectedVideo->click();
    // Waits up to 10 s for the full length and the playing state, before any seek.
    QVERIFY(waitUntil([&] { return s.video->FTotalSec() == 10 && s.player()->GetState() == TMPVPlayerState::mpsPlay; },
                      10000));
    // Paused, the position holds still for the seek checks, and the button shows the play icon.
    s.P->btnVideoPlayPause->click();
    QCOMPARE(s.P->PlayIcon(), TDM::kPlay);
    QVERIFY(sameIcon(*m_dm, s.P->btnVideoPlayPause->icon(), TDM::kPlay));
    QVERIFY(waitUntil([&] { return s.player()->GetState() == TMPVPlayerState::mpsPause; }, 3000));

    // Right button at the middle: half of the length.
    sendMouse(bar, QEvent::MouseButtonPress, 150, Qt::RightButton, Qt::RightButton);
    sendMouse(bar, QEvent::MouseButtonRelease, 150, Qt::RightButton, Qt::NoButton);
    // The player lands within 0.3 s of 5 s, then the show's own second counter follows.
    QVERIFY(waitUntil([&] { return std::abs(s.player()->CurrentSeconds() - 5.0) < 0.3; }, 3000));
    QVERIFY(waitUntil([&] { return s.video->FCurSec() == 5; }, 3000));
    // The progress message repaints at once: labels, file name and fill.
    QCoreApplication::postEvent(s.P.get(), new QEvent(WM_VIDEO_PROGRESS));
    QCoreApplication::sendPostedEvents(s.P.get());
    QCOMPARE(s.P->L_MPV_Time1->text(), SecondsToTimeStr(5, false));
    QCOMPARE(s.P->L_MPV_Time2->text(), SecondsToTimeStr(10, false));
    QCOMPARE(s.P->L_VideoStatus->text(), QStringLiteral("a.mp4"));
    QCOMPARE(s.P->PlayIcon(), TDM::kPlay);  // paused
    img = bar->grab().toImage();
    // A fill of 5 / 10 × 300 = 150 pixels: x 140 is in the highlight colour, x 160 is still
    // silver.
    QCOMPARE(img.pixelColor(140, 5), s.P->palette().color(QPalette::Highlight));
    QCOMPARE(img.pixelColor(160, 5), QColor(0xC0, 0xC0, 0xC0));

    // Dragging with the left button seeks along (to 8 s: the end test leaves it playing);
    // moving with no button does not; outside the bar nothing is sought, so a drag past its
    // right end does not end the video.
    sendMouse(bar, QEvent::MouseButtonPress, 30, Qt::LeftButton, Qt::LeftButton);
    // The press alone seeks: 30 / 300 × 10 = 1 s.
    QVERIFY(waitUntil([&] { return std::abs(s.player()->CurrentSeconds() - 1.0) < 0.3; }, 3000));
    sendMouse(bar, QEvent::MouseMove, 240, Qt::NoButton, Qt::LeftButton);
    // A move with the left button held seeks along: 240 / 300 × 10 = 8 s.
    QVERIFY(waitUntil([&] { return std::abs(s.player()->CurrentSeconds() - 8.0) < 0.3; }, 3000));
    // Both moves are outside the bar, so they seek nowhere and the position stays at 8 s.
    sendMouse(bar, QEvent::MouseMove, 420, Qt::NoButton, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, -30, Qt::NoButton, Qt::LeftButton);
    QTest::qWait(300);
    QVERIFY(std::abs(s.player()->CurrentSeconds() - 8.0) < 0.3);
    // Had the drag past the right end sought to the end, the video would have ended and the loop
    // moved on.
    QVERIFY(s.player()->GetState() != TMPVPlayerState::mpsEnd);
    QCOMPARE(s.video->FFileName, m_clip);
    sendMouse(bar, QEvent::MouseButtonRelease, -30, Qt::LeftButton, Qt::NoButton);
    // A plain click at x 60 seeks to 60 / 300 × 10 = 2 s; the move without a button after it seeks
    // nothing.
    sendMouse(bar, QEvent::MouseButtonPress, 60, Qt::LeftButton, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseButtonRelease, 60, Qt::LeftButton, Qt::NoButton);
    QVERIFY(waitUntil([&] { return std::abs(s.player()->CurrentSeconds() - 2.0) < 0.3; }, 3000));
    sendMouse(bar, QEvent::MouseMove, 240, Qt::NoButton, Qt::NoButton);
    QTest::qWait(300);
    QVERIFY(std::abs(s.player()->CurrentSeconds() - 2.0) < 0.3);

    // A bar of no width seeks nowhere.
    s.player()->Seek(3, false);
    QVERIFY(waitUntil([&] { return std::abs(s.player()->CurrentSeconds() - 3.0) < 0.3; }, 3000));
    bar->setGeometry(bar->x(), bar->y(), 0, bar->height());
    // On a bar of no width, a press, a drag and a release all leave the player at 3 s.
    sendMouse(bar, QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, 10, Qt::NoButton, Qt::LeftButton);
    sendMouse(bar, QEvent::MouseButtonRelease, 10, Qt::LeftButton, Qt::NoButton);
    QTest::qWait(300);
    QVERIFY(std::abs(s.player()->CurrentSeconds() - 3.0) < 0.3);
    bar->repaint();  // and paints without dividing by its width

    // Play again.
    s.P->btnVideoPlayPause->click();
    QCOMPARE(s.P->PlayIcon(), TDM::kPause);
    QVERIFY(sameIcon(*m_dm, s.P->btnVideoPlayPause->icon(), TDM::kPause));
    QVERIFY(waitUntil([&] { return s.player()->GetState() == TMPVPlayerState::mpsPlay; }, 3000));

    // The hover grows the bar by two pixels above and below, and back.
    const QRect g = bar->geometry();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(bar, &enter);
    QCOMPARE(bar->geometry(), g.adjusted(0, -2, 0, 2));
    QApplication::sendEvent(bar, &enter);
    QCOMPARE(bar->geometry(), g.adjusted(0, -2, 0, 2));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    QCOMPARE(bar->geometry(), g);
}

void TestEditorShows::singleShowColumnMarksAndShows()
{
    WindowSet s(m_dm.get());
    s.add(m_red, TProjectModel::kImage, true);
    s.add(m_blue, TProjectModel::kImage);
    s.add(m_clip, TProjectModel::kVideo, true);
    s.add(m_clip2, TProjectModel::kVideo);
    s.P->resize(1000, 700);
    s.P->show();
    // The list must be laid out on screen before visualRect gives cells that clicks can reach.
    QVERIFY(QTest::qWaitForWindowExposed(s.P.get()));
    TFileListView* list = s.P->vst_files;
    QWidget* viewport = list->viewport();
    // The rectangle of a model cell in viewport coordinates, where the clicks go.
    const auto cell = [&](int row, int column) { return list->visualRect(s.P->Model()->index(row, column)); };
    // The FileSelectedForShow flags of all entries, in list order.
    const auto marks = [&] {
        QList<bool> m;
        for (int i = 0; i < s.P->FileCount(); ++i)
            m << s.P->FileAt(i).FileSelectedForShow;
        return m;
    };

    // Not in the column, or outside its inner part: nothing is marked.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell(1, TProjectModel::ColFile).center());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell(1, TProjectModel::ColSelected).topLeft() + QPoint(20, 1));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell(1, TProjectModel::ColSelected).bottomLeft() + QPoint(20, -3));
    QCOMPARE(marks(), (QList<bool>{true, false, true, false}));
    QVERIFY(s.P->InSelectMarkCell(cell(1, TProjectModel::ColSelected).center()));
    // Two pixels below the top is still outside the inner part, while the centre lies within it.
    QVERIFY(!s.P->InSelectMarkCell(cell(1, TProjectModel::ColSelected).topLeft() + QPoint(20, 2)));

    // With no show up: marks the picture, the video's mark stays, nothing is shown.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell(1, TProjectModel::ColSelected).center());
    QCOMPARE(marks(), (QList<bool>{false, true, true, false}));
    QVERIFY(!s.image->isVisible());
    // Again on the marked one: it stays marked.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell(1, TProjectModel::ColSelected).center());
    QCOMPARE(marks(), (QList<bool>{false, true, true, false}));

    // While the images loop runs, the newly marked picture is shown at once, alone.
    s.P->btnShow_ImagesLoop->click();
    QCOMPARE(s.image->FFileName, m_red);
    // Marking red while the loop runs switches to the single show: selected image down and no
    // pause.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell(0, TProjectModel::ColSelected).center());
    QCOMPARE(marks(), (QList<bool>{true, false, true, false}));
    QCOMPARE(s.image->FFileName, m_red);
    QCOMPARE(s.P->ShowGroup->Down(), s.P->btnShow_SelectedImage);
    QCOMPARE(s.image->FPauseSec, uint64_t(0));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell(1, TProjectModel::ColSelected).center());
    QCOMPARE(s.image->FFileName, m_blue);
    // A video marked while the image show is up is not shown.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell(3, TProjectModel::ColSelected).center());
    QCOMPARE(marks(), (QList<bool>{false, true, false, true}));
    QVERIFY(!s.video->isVisible());
    // While a video shows, marking another video plays it.
    s.P->btnShow_SelectedVideo->click();
    QCOMPARE(s.video->FFileName, m_clip2);
    // Marking the other video while a video shows plays it at once, and the selected video button
    // stays down.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell(2, TProjectModel::ColSelected).center());
    QCOMPARE(s.video->FFileName, m_clip);
    QCOMPARE(s.P->ShowGroup->Down(), s.P->btnShow_SelectedVideo);
    // The right button marks nothing.
    QTest::mouseClick(viewport, Qt::RightButton, {}, cell(3, TProjectModel::ColSelected).center());
    QCOMPARE(marks(), (QList<bool>{false, true, true, false}));
}

// Generates main(), which creates the QApplication the widgets need and runs the test slots in
// their declared order.
QTEST_MAIN(TestEditorShows)
#include "tst_editor_shows.moc"
