// The two preview windows on the virtual display, with libmpv drawing through X11, while a
// video loop runs on another monitor.
#include "core/common.h"
#include "imaging/image_io.h"
#include "core/lang.h"
#include "core/screens.h"
#include "show/fake_project.h"
#include "support/clips.h"
#include "support/image_fixtures.h"
#include "support/screen.h"
#include "support/testsupport.h"
#include "ui/image_viewer.h"
#include "ui/video_viewer.h"
#include "widgets/data_module.h"

#include <clocale>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using testsupport::grabScreen;
using testsupport::shareOf;
using testsupport::waitUntil;
using testsupport::xdotool;
using S = TMPVPlayerState;

namespace {

// Gives the widget's rectangle in global screen coordinates, which is what `grabScreen` takes.
QRect onScreen(const QWidget* w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Whether two grabs of a changing picture differ noticeably.
bool differ(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return true;
    int changed = 0;
    // Compares every 4th pixel in each direction. A sample counts as changed when its summed
    // channel difference exceeds 24; for example, (100,100,100) against (110,110,106) gives 26, so
    // it counts. One changed sample is enough.
    for (int y = 0; y < a.height(); y += 4)
        for (int x = 0; x < a.width(); x += 4) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24)
                ++changed;
        }
    return changed > 0;
}

// The bounding box of the pixels that are not black.
QRect litArea(const QImage& im)
{
    QRect r;
    // Samples every 2nd pixel and joins the lit ones into one box. A pixel is lit when its channel
    // sum exceeds 90; for example, (40,30,30) gives 100. With no lit pixel the result is an empty
    // QRect.
    for (int y = 0; y < im.height(); y += 2)
        for (int x = 0; x < im.width(); x += 2) {
            const QRgb p = im.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) > 90)
                r |= QRect(x, y, 1, 1);
        }
    return r;
}

// Grabs the middle of a monitor five times a second and counts how often it changed.
class LoopWatcher : public QObject {
public:
    // Watches an 80x80 square at the monitor's centre and grabs it every 200 ms.
    explicit LoopWatcher(const QRect& monitor)
        : m_area(QRect(monitor.center() - QPoint(40, 40), QSize(80, 80)))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const QImage now = grabScreen(m_area);
            // The first grab is only stored, so changes are counted between consecutive grabs.
            // Three changes need at least 600 ms of running.
            if (!m_last.isNull() && differ(m_last, now))
                ++m_changes;
            m_last = now;
        });
        m_timer.start(200);
    }
    // The count only grows; callers take a mark and compare later counts against it.
    int Changes() const { return m_changes; }

private:
    QRect m_area;
    QTimer m_timer;
    QImage m_last;
    int m_changes = 0;
};

}  // namespace

// The previews, their owner window and the video loop on the second screen are created once and
// used by every test. Each test shows a preview over the owner and, in most tests, also checks
// that the loop on the other monitor kept changing meanwhile.
class TestPreviewsDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void imagePreviewShowsTheTurnedPictureUprightAndFitted();
    void imagePreviewSizeTexts_data();
    void imagePreviewSizeTexts();
    void imagePreviewMissingFileClearsIt_data();
    void imagePreviewMissingFileClearsIt();
    void imagePreviewClosesOnEscape();
    void videoPreviewPlaysAndSpacePauses();
    void videoPreviewRightNearTheEndGoesToTheEndAndPauses();
    void videoPreviewRotatesAndNextPreviewIsUnrotated();
    void videoPreviewEscapeStopsAndClearsTheInfoLine();

private:
    // The loop on the other monitor went on changing its picture since `mark`.
    void verifyLoopRuns(int mark, int atLeast);
    // Shows the file and waits until the start timers have finished, mpv is playing and the total
    // length is known. The window must also be active, so that keys sent with xdotool reach it.
    void waitForPlay(TfVideoViewer& v, const QString& file);
    QTemporaryDir m_dir;
    // The turned JPEG, the 60-second hue clip, and the wide 320x120 clip.
    QString m_jpeg, m_hue60, m_wide;
    std::unique_ptr<TDM> m_dm;
    TLanguage m_language;
    // Stands in for the main window; both previews are created with it as their owner.
    std::unique_ptr<QWidget> m_owner;
    std::unique_ptr<TfImageViewer> m_image;
    std::unique_ptr<TfVideoViewer> m_video;
    // The project hands the loop show its files through `ParentMonitorProject`.
    std::unique_ptr<FakeProject> m_project;
    std::unique_ptr<TfVideoShow> m_show;
    std::unique_ptr<LoopWatcher> m_watch;
};

void TestPreviewsDisplay::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // no sound card; the default video output
    QVERIFY2(ScreenCount() >= 3, "the virtual display with three monitors is needed");
    QVERIFY(m_dir.isValid());
    m_dm = std::make_unique<TDM>();

    QFile jpeg(m_dir.filePath("turned.jpg"));
    QVERIFY(jpeg.open(QIODevice::WriteOnly));
    // Stored 2400 x 1200 and turned by its EXIF orientation: upright, red is above blue.
    jpeg.write(testsupport::jpegWithOrientation(testsupport::halves(QSize(2400, 1200), qRgb(255, 0, 0), qRgb(0, 0, 255)), 6));
    jpeg.close();
    m_jpeg = jpeg.fileName();
    // Its 60-second length and 320x240 size are what the play test and the seek test expect.
    m_hue60 = testsupport::makeHueClip(m_dir.path(), "hue60.mp4", 60, QSize(320, 240));
    // At 320x120 the picture is wider than twice its height; turned by 90° it becomes taller than
    // wide.
    m_wide = testsupport::makeClip(m_dir.path(), "wide.mp4", "0x20c040", 20, QSize(320, 120));
    const QString loopA = testsupport::makeHueClip(m_dir.path(), "loopA.mp4", 4, QSize(160, 120), 1);
    const QString loopB = testsupport::makeHueClip(m_dir.path(), "loopB.mp4", 4, QSize(160, 120), 1.5);
    QVERIFY(!m_hue60.isEmpty() && !m_wide.isEmpty() && !loopA.isEmpty() && !loopB.isEmpty());

    // The main window stands in on the primary monitor; the previews open over it.
    m_owner = std::make_unique<QWidget>();
    // Insets the owner by 100 px on the left and right and by 80 px on the top and bottom of the
    // first screen.
    m_owner->setGeometry(ScreenAt(0)->rect.adjusted(100, 80, -100, -80));
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
    m_image = std::make_unique<TfImageViewer>(m_owner.get(), m_language);
    m_video = std::make_unique<TfVideoViewer>(m_owner.get(), m_language, m_dm.get());
    m_video->CreatePlayer();  // as the main window does

    // A video loop on the second monitor, shown the whole time.
    m_project = std::make_unique<FakeProject>();
    m_project->files = {loopA, loopB};
    m_show = std::make_unique<TfVideoShow>();
    // Screen index 1, the same screen the watcher below grabs.
    m_show->MonitorNum = 1;
    m_show->ParentMonitorProject = m_project.get();
    m_show->CreatePlayer();
    m_show->FFileName = loopA;
    m_show->FLoop = true;
    m_show->show();
    QVERIFY(waitUntil([&] { return m_show->FPlayer->GetState() == S::mpsPlay; }, 10000));
    m_watch = std::make_unique<LoopWatcher>(ScreenAt(1)->rect);
    const int mark = m_watch->Changes();
    // Three changes prove the loop plays before any test relies on it.
    QVERIFY2(waitUntil([&] { return m_watch->Changes() >= mark + 3; }, 5000), "the video loop does not play");
}

void TestPreviewsDisplay::cleanupTestCase()
{
    // The watcher stops first, so it no longer grabs while the show and the previews close.
    m_watch.reset();
    m_show.reset();
    m_video.reset();
    m_image.reset();
}

void TestPreviewsDisplay::verifyLoopRuns(int mark, int atLeast)
{
    // On failure, the message reports how many changes happened since the mark.
    QVERIFY2(waitUntil([&] { return m_watch->Changes() >= mark + atLeast; }, 4000),
             qPrintable(QString("the loop on the other monitor changed %1 times").arg(m_watch->Changes() - mark)));
}

void TestPreviewsDisplay::imagePreviewShowsTheTurnedPictureUprightAndFitted()
{
    const int mark = m_watch->Changes();
    TfImageViewer& w = *m_image;
    // The spy exists before `ShowFile`, so a signal sent at once is not missed.
    QSignalSpy shown(&w, &TfImageViewer::PictureShown);
    w.ShowFile(m_jpeg, 250000);
    QVERIFY(shown.wait(10000));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.L_FileName->text(), m_jpeg);
    // The stored 2400x1200 picture is turned, so the size reads 1200 x 2400. That is 2,880,000
    // pixels, or 2.88 MP, hence the "(2" below; 250000 bytes shows in KB.
    QCOMPARE(w.L_ImageSize->text(), TfImageViewer::InfoText(1200, 2400, 250000, QLocale::system()));
    QVERIFY(w.L_ImageSize->text().startsWith("1200 x 2400 pix     (2"));
    QVERIFY(w.L_ImageSize->text().endsWith(" KB"));
    // Centred over the main window, which it does not leave.
    QVERIFY(std::abs(w.frameGeometry().center().x() - m_owner->frameGeometry().center().x()) <= 2);
    // On the screen: fitted to the view's height, half as wide, red above blue, black beside.
    const QRect view = onScreen(w.ImageEnView);
    const QRect pic = w.ImageEnView->PictureRect().translated(view.topLeft());
    // Fitted to the full height and half as wide: the width times 2 must match the height within 2
    // px.
    QCOMPARE(pic.height(), view.height());
    QVERIFY(std::abs(pic.width() * 2 - pic.height()) <= 2);
    // The top half, inset by 4 px, must be over 95% red and the bottom half blue. The strip left
    // of the picture must be over 98% black.
    QVERIFY(waitUntil([&] { return shareOf(grabScreen(pic.adjusted(4, 4, -4, -pic.height() / 2 - 4)), qRgb(255, 0, 0)) > 0.95; }, 3000));
    QVERIFY(shareOf(grabScreen(pic.adjusted(4, pic.height() / 2 + 4, -4, -4)), qRgb(0, 0, 255)) > 0.95);
    QVERIFY(shareOf(grabScreen(QRect(view.topLeft(), QSize(pic.left() - view.left() - 2, view.height()))), qRgb(0, 0, 0)) > 0.98);
    verifyLoopRuns(mark, 4);
    w.close();
}

void TestPreviewsDisplay::imagePreviewSizeTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unit");
    // The size is shown in bytes below 1024 and in KB from 1024.
    QTest::newRow("1023") << qint64(1023) << "1023" << " bytes";
    QTest::newRow("1024") << qint64(1024) << "1" << " KB";
    // 10485759 / 1024 = 10239.999, shown as 10239 KB, so the value is cut, not rounded. One byte
    // more is exactly 10 × 1048576 and switches to MB.
    QTest::newRow("10,485,759") << qint64(10485759) << "10239" << " KB";
    QTest::newRow("10,485,760") << qint64(10485760) << "10" << " MB";
}

void TestPreviewsDisplay::imagePreviewSizeTexts()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, number);
    QFETCH(QString, unit);
    TfImageViewer& w = *m_image;
    QSignalSpy shown(&w, &TfImageViewer::PictureShown);
    w.ShowFile(m_jpeg, bytes);
    QVERIFY(shown.wait(10000));
    QString text = w.L_ImageSize->text();
    // Drops the locale's group separator, so "10239" matches whatever separator the system locale
    // uses.
    text.remove(QLocale::system().groupSeparator());
    QVERIFY2(text.endsWith(" MP)     " + number + unit), qPrintable(text));
    w.close();
}

void TestPreviewsDisplay::imagePreviewMissingFileClearsIt_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("Russian") << "LangRussian" << QString::fromUtf8("Файл не существует.");
    QTest::newRow("English") << "LangEnglish" << "The file does not exist.";
}

void TestPreviewsDisplay::imagePreviewMissingFileClearsIt()
{
    QFETCH(QString, table);
    QFETCH(QString, message);
    QVERIFY(m_language.LoadText(BuiltinLanguageText(table)));
    // Clears the loaded table even when a check fails, so later tests see no loaded language.
    const auto unload = qScopeGuard([this] { m_language.Clear(); });
    TfImageViewer& w = *m_image;
    QSignalSpy shown(&w, &TfImageViewer::PictureShown);
    w.ShowFile(m_jpeg, 1000);
    QVERIFY(shown.wait(10000));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString gone = m_dir.filePath("gone.jpg");
    const QRect info = onScreen(w.L_ImageSize);
    const QRgb green = qRgb(0, 128, 0);
    // A shown picture writes its info line in green (0,128,0, matched within 30).
    QVERIFY(waitUntil([&] { return shareOf(grabScreen(info), green, 30) > 0; }, 3000));  // the picture's line
    QVERIFY(w.btnCopy->isEnabled());
    w.ShowFile(gone, 1000);
    // Checked without waiting: showing a missing file updates the texts at once, and no
    // `PictureShown` is awaited.
    QCOMPARE(w.L_FileName->text(), gone);
    QCOMPARE(w.L_ImageSize->text(), message);
    QCOMPARE(w.ImageEnView->Message(), message);
    const QRect view = onScreen(w.ImageEnView);
    // No picture is left on the screen: only black and the message.
    QVERIFY(waitUntil([&] { return shareOf(grabScreen(view), qRgb(0, 0, 0)) > 0.97; }, 3000));
    QCOMPARE(shareOf(grabScreen(view), qRgb(255, 0, 0)), 0.0);
    // The message is written in red, nothing of it in the green of a shown picture, and
    // there is nothing to copy.
    QVERIFY(waitUntil([&] { return shareOf(grabScreen(info), qRgb(192, 0, 0), 30) > 0; }, 3000));
    QCOMPARE(shareOf(grabScreen(info), green, 30), 0.0);
    QVERIFY(!w.btnCopy->isEnabled());
    w.close();
}

void TestPreviewsDisplay::imagePreviewClosesOnEscape()
{
    TfImageViewer& w = *m_image;
    QSignalSpy shown(&w, &TfImageViewer::PictureShown);
    w.ShowFile(m_jpeg, 1000);
    QVERIFY(shown.wait(10000));
    // It must be the active window, so that the key xdotool sends reaches it.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(xdotool({"key", "Escape"}));
    QVERIFY(waitUntil([&] { return !w.isVisible(); }, 3000));
}

void TestPreviewsDisplay::waitForPlay(TfVideoViewer& v, const QString& file)
{
    v.ShowFile(file);
    QVERIFY(waitUntil(
        [&] {
            return !v.TimerStartPlay->isActive() && !v.TimerWaitPlay->isActive()
                && v.FPlayer->GetState() == S::mpsPlay && v.FTotalSec() > 0;
        },
        10000));
    QVERIFY(QTest::qWaitForWindowActive(&v));
}

void TestPreviewsDisplay::videoPreviewPlaysAndSpacePauses()
{
    const int mark = m_watch->Changes();
    TfVideoViewer& v = *m_video;
    waitForPlay(v, m_hue60);
    const QRect panel = onScreen(v.PanelVideoMPV);
    // A 60x60 square in the middle of the video panel.
    const QRect middle(panel.center() - QPoint(30, 30), QSize(60, 60));
    // Coloured and changing.
    QVERIFY(waitUntil([&] { return shareOf(grabScreen(middle), qRgb(0, 0, 0)) < 0.05; }, 5000));
    QImage before = grabScreen(middle);
    QVERIFY(waitUntil([&] { return differ(before, grabScreen(middle)); }, 3000));
    QVERIFY(waitUntil([&] { return !v.Label_Info->text().isEmpty(); }, 3000));
    QVERIFY2(v.Label_Info->text().startsWith("320 x 240  (4:3)  Codec: "), qPrintable(v.Label_Info->text()));
    verifyLoopRuns(mark, 4);

    // Space (a real key press) pauses: the picture stands still.
    QVERIFY(xdotool({"key", "space"}));
    QVERIFY(waitUntil([&] { return v.FPlayer->GetState() == S::mpsPause; }, 3000));
    QCOMPARE(v.PlayPauseImage(), TDM::kPlay);
    // After 300 ms for the last frame to reach the screen, two grabs 600 ms apart must be the
    // same.
    QTest::qWait(300);
    before = grabScreen(middle);
    QTest::qWait(600);
    QVERIFY(!differ(before, grabScreen(middle)));
    const int paused = m_watch->Changes();
    // The loop on the other monitor must keep changing while the preview is paused.
    verifyLoopRuns(paused, 3);
    // And again goes on.
    QVERIFY(xdotool({"key", "space"}));
    QVERIFY(waitUntil([&] { return differ(before, grabScreen(middle)); }, 3000));
    v.close();
}

void TestPreviewsDisplay::videoPreviewRightNearTheEndGoesToTheEndAndPauses()
{
    TfVideoViewer& v = *m_video;
    waitForPlay(v, m_hue60);
    // The hue clip is 60 seconds long.
    QCOMPARE(v.FTotalSec(), 60);
    v.FPlayer->Seek(58, false);
    QVERIFY(waitUntil([&] { return std::abs(v.FPlayer->CurrentSeconds() - 58) < 0.4; }, 5000));
    const int mark = m_watch->Changes();
    // From 58 s the Right key would step past the end, so the player must stop at the end, past
    // 59.5 s, and pause.
    QVERIFY(xdotool({"key", "Right"}));
    QVERIFY(waitUntil([&] { return v.FPlayer->CurrentSeconds() > 59.5 && v.FPlayer->GetState() == S::mpsPause; }, 5000));
    // The two time labels show the same text at the end.
    QVERIFY(waitUntil([&] { return v.L_MPV_Time1->text() == v.L_MPV_Time2->text(); }, 3000));
    const QRect panel = onScreen(v.PanelVideoMPV);
    const QRect middle(panel.center() - QPoint(30, 30), QSize(60, 60));
    QTest::qWait(300);  // the last picture reaches the screen
    const QImage last = grabScreen(middle);
    QTest::qWait(600);
    QVERIFY(!differ(last, grabScreen(middle)));
    QVERIFY(shareOf(last, qRgb(0, 0, 0)) < 0.05);  // the last picture stays up
    verifyLoopRuns(mark, 3);
    v.close();
}

void TestPreviewsDisplay::videoPreviewRotatesAndNextPreviewIsUnrotated()
{
    TfVideoViewer& v = *m_video;
    waitForPlay(v, m_wide);
    const QRect panel = onScreen(v.PanelVideoMPV);
    // The box of lit pixels inside the video panel shows which way the picture is turned.
    auto shape = [&] { return litArea(grabScreen(panel)); };
    QVERIFY(waitUntil([&] { const QRect r = shape(); return r.width() > 2 * r.height(); }, 5000));
    // Each R press turns the picture by 90°, so four presses bring FRotate back to 0.
    QTest::keyClick(&v, Qt::Key_R);
    QCOMPARE(v.FRotate, 90);
    QVERIFY(waitUntil([&] { const QRect r = shape(); return r.height() > r.width(); }, 5000));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&v, Qt::Key_R);
    QCOMPARE(v.FRotate, 0);
    QVERIFY(waitUntil([&] { const QRect r = shape(); return r.width() > 2 * r.height(); }, 5000));
    // Turned when closed: the next preview starts upright.
    QTest::keyClick(&v, Qt::Key_R);
    QVERIFY(waitUntil([&] { const QRect r = shape(); return r.height() > r.width(); }, 5000));
    v.close();
    waitForPlay(v, m_wide);
    QCOMPARE(v.FRotate, 0);
    // Starts at -1, so a failed read cannot pass as 0.
    int64_t rotate = -1;
    v.FPlayer->GetPropertyInt64("video-rotate", rotate);
    QCOMPARE(rotate, 0);
    QVERIFY(waitUntil([&] { const QRect r = shape(); return r.width() > 2 * r.height(); }, 5000));
    v.close();
}

void TestPreviewsDisplay::videoPreviewEscapeStopsAndClearsTheInfoLine()
{
    const int mark = m_watch->Changes();
    TfVideoViewer& v = *m_video;
    waitForPlay(v, m_hue60);
    QVERIFY(waitUntil([&] { return !v.Label_Info->text().isEmpty(); }, 3000));
    QVERIFY(xdotool({"key", "Escape"}));
    QVERIFY(waitUntil([&] { return !v.isVisible(); }, 3000));
    QVERIFY(v.Label_Info->text().isEmpty());
    // After Escape, mpv reaches its end state. The info line must still be empty 300 ms later, so
    // no late update refills it.
    QVERIFY(waitUntil([&] { return v.FPlayer->GetState() == S::mpsEnd; }, 3000));
    QTest::qWait(300);
    QVERIFY(v.Label_Info->text().isEmpty());
    verifyLoopRuns(mark, 4);
}

QTEST_MAIN(TestPreviewsDisplay)
#include "tst_previews_display.moc"
