// The show buttons and video controls of the real main window on the three-monitor virtual
// display: what reaches each monitor, grabbed from the X server.
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "core/screens.h"
#include "show/video_show.h"
#include "project/project_model.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "support/clips.h"
#include "support/image_fixtures.h"
#include "support/testsupport.h"
#include "ui/group_buttons.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "widgets/data_module.h"

#include <clocale>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>

using testsupport::waitUntil;

namespace {

const QRgb kRoot = qRgb(0x33, 0x66, 0x99);  // desktop colour set for the test
const QRgb kBlack = qRgb(0, 0, 0);

bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int monitorOf(const char* name)
{
    return ScreenIndexByName(QString::fromLatin1(name));
}

QImage grabMonitor(int index)
{
    return ScreenPtr(index)->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QList<QPoint> cornersAndCentre(QSize s)
{
    return {{0, 0}, {s.width() - 1, 0}, {0, s.height() - 1}, {s.width() - 1, s.height() - 1},
            {s.width() / 2, s.height() / 2}};
}

// The whole monitor shows `colour` at its corners and centre.
bool covered(int monitor, QRgb colour, int tolerance = 40)
{
    const QImage g = grabMonitor(monitor);
    const QList<QPoint> probes = cornersAndCentre(g.size());
    return std::all_of(probes.begin(), probes.end(), [&](const QPoint& p) { return near(g.pixel(p), colour, tolerance); });
}

// Pixels that differ between two grabs of one monitor, leaving out `ignore` (monitor coordinates).
int differences(const QImage& a, const QImage& b, const QRect& ignore = {})
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (pa[x] != pb[x] && !ignore.contains(x, y))
                ++n;
    }
    return n;
}

}  // namespace

class TestEditorShowsDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void imagesLoopBlackScreenAndDesktop();
    void videoLoopWithItsControls();
    void captionsFitEveryState_data();
    void captionsFitEveryState();

private:
    // The other monitors as they were, the main window left out on the primary.
    void checkOthersUntouched(const char* shown);

    QTemporaryDir m_dir;
    TWorkSpacePaths m_paths;  // the work space of the window under test
    TLanguage m_language;     // the language table the window loads
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TfMain> m_w;
    QString m_pictureA, m_pictureB, m_clipA, m_clipB;
    QImage m_before[3];
};

void TestEditorShowsDisplay::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
    QVERIFY(m_dir.isValid());
    QCOMPARE(ScreenCount(), 3);
    m_dm = std::make_unique<TDM>();
    m_pictureA = testsupport::solidPicture(m_dir.path(), QStringLiteral("a.png"), QColor(220, 30, 30));
    m_pictureB = testsupport::solidPicture(m_dir.path(), QStringLiteral("b.png"), QColor(30, 30, 220));
    // 4:3 clips fill a 4:3 monitor; turned by 90° they leave black at the sides.
    m_clipA = testsupport::makeClip(m_dir.path(), QStringLiteral("red.mp4"), QStringLiteral("0xDC1E1E"), 6);
    m_clipB = testsupport::makeClip(m_dir.path(), QStringLiteral("green.mp4"), QStringLiteral("0x1EDC1E"), 6);
    QVERIFY(!m_pictureA.isEmpty() && !m_pictureB.isEmpty());
    QVERIFY2(!m_clipA.isEmpty() && !m_clipB.isEmpty(), "ffmpeg could not make the clips");
    QCOMPARE(QProcess::execute("xsetroot", {"-solid", "#336699"}), 0);
}

void TestEditorShowsDisplay::cleanupTestCase()
{
    QProcess::execute("xsetroot", {"-def"});
}

void TestEditorShowsDisplay::init()
{
    m_paths.Program_WorkSpaceSettingsFN = m_dir.path() + QStringLiteral("/Settings/settings.json");
    QDir().mkpath(m_dir.path() + QStringLiteral("/Settings"));
    const nlohmann::ordered_json seed = nlohmann::ordered_json::parse(QStringLiteral(R"({
        "MainWindow": {"Left": 100, "Top": 80, "Width": 1100, "Height": 700, "ShowMonitorsPlace": 2},
        "Project_DUMMY1": {"PauseSec": 10, "Rotate0": true, "VideoSpeed_10": true,
            "Files": [{"FileType": 0, "FileName": "%1"}, {"FileType": 0, "FileName": "%2"}]},
        "Project_DUMMY2": {"Rotate0": true, "VideoSpeed_10": true, "VolumeLevel": 50,
            "Files": [{"FileType": 1, "FileName": "%3"}, {"FileType": 1, "FileName": "%4"}]}
    })").arg(m_pictureA, m_pictureB, m_clipA, m_clipB).toStdString());
    QFile f(m_paths.Program_WorkSpaceSettingsFN);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(seed.dump()));
    f.close();

    m_w = std::make_unique<TfMain>(m_paths, m_dm.get(), m_language);
    m_w->show();
    QVERIFY(waitUntil([this] { return m_w->FReady && m_w->SetCount() == 3; }, 10000));
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    QTest::qWait(300);
    for (int m = 0; m < 3; ++m)
        m_before[m] = grabMonitor(m);
    QVERIFY(covered(monitorOf("DUMMY1"), kRoot, 0));
    QVERIFY(covered(monitorOf("DUMMY2"), kRoot, 0));
}

void TestEditorShowsDisplay::cleanup()
{
    m_w.reset();
}

void TestEditorShowsDisplay::checkOthersUntouched(const char* shown)
{
    const int primary = monitorOf("DUMMY0");
    for (int m = 0; m < 3; ++m) {
        if (m == monitorOf(shown))
            continue;
        // The main window itself changes (buttons, list, live view): it is left out.
        const QRect ignore = m == primary ? m_w->frameGeometry().translated(-ScreenAt(m)->rect.topLeft()) : QRect();
        const int n = differences(m_before[m], grabMonitor(m), ignore);
        QVERIFY2(n == 0, qPrintable(QStringLiteral("monitor %1: %2 pixels changed").arg(m).arg(n)));
    }
}

void TestEditorShowsDisplay::imagesLoopBlackScreenAndDesktop()
{
    const int dummy1 = monitorOf("DUMMY1");
    TfMonitorProject* P = m_w->SetOf(QStringLiteral("DUMMY1")).DataObject;
    QVERIFY(P);
    m_w->SetActiveTab(1);
    QCOMPARE(P->ed_PauseSec->value(), 10);

    // All images loop: picture A covers DUMMY1 and nothing else, then B after the pause.
    P->btnShow_ImagesLoop->click();
    QVERIFY(waitUntil([&] { return covered(dummy1, qRgb(220, 30, 30)); }, 5000));
    QElapsedTimer sinceA;
    sinceA.start();
    checkOthersUntouched("DUMMY1");
    QCOMPARE(P->ShowGroup->Down(), P->btnShow_ImagesLoop);
    QVERIFY(waitUntil([&] { return covered(dummy1, qRgb(30, 30, 220)); }, 20000));
    QVERIFY2(sinceA.elapsed() >= 9000, qPrintable(QString::number(sinceA.elapsed())));
    checkOthersUntouched("DUMMY1");

    // Black screen: the picture gives way to black on DUMMY1 only.
    P->btnShow_BlackScreen->click();
    QVERIFY(waitUntil([&] { return covered(dummy1, kBlack, 0); }, 5000));
    QVERIFY(!m_w->SetOf(QStringLiteral("DUMMY1")).DataObject1->isVisible());
    checkOthersUntouched("DUMMY1");

    // Desktop: DUMMY1 shows the desktop again, as it was.
    P->btnShow_DeskTop->click();
    QVERIFY(waitUntil([&] { return differences(m_before[dummy1], grabMonitor(dummy1)) == 0; }, 5000));
    QVERIFY(!m_w->SetOf(QStringLiteral("DUMMY1")).DataObject3->isVisible());
    checkOthersUntouched("DUMMY1");
}

void TestEditorShowsDisplay::videoLoopWithItsControls()
{
    const int dummy2 = monitorOf("DUMMY2");
    const TProjectTabData set = m_w->SetOf(QStringLiteral("DUMMY2"));
    TfMonitorProject* P = set.DataObject;
    TfVideoShow* video = set.DataObject2;
    QVERIFY(P && video && video->FPlayer);
    m_w->SetActiveTab(2);
    const QSize size = ScreenAt(dummy2)->rect.size();
    const QPoint centre(size.width() / 2, size.height() / 2), side(40, size.height() / 2);
    const auto seen = [&](QPoint at, QRgb colour) { return near(grabMonitor(dummy2).pixel(at), colour); };
    const QRgb red = qRgb(220, 30, 30), green = qRgb(30, 220, 30);

    P->btnShow_VideoLoop->click();
    QVERIFY(waitUntil([&] { return seen(centre, red) && seen(side, red); }, 10000));
    QCOMPARE(video->FFileName, m_clipA);
    checkOthersUntouched("DUMMY2");
    QVERIFY(P->PanelVideoControls->isVisible());

    // The progress bar paints on screen: the played part in the highlight colour, the rest silver.
    QVERIFY(waitUntil([&] { return video->FTotalSec() == 6 && video->FCurSec() >= 1; }, 10000));
    P->btnVideoPlayPause->click();  // pause, so that the position holds still
    QVERIFY(waitUntil([&] { return video->FPlayer->GetState() == TMPVPlayerState::mpsPause; }, 3000));
    TBarWidget* bar = P->PaintBox_Progress;
    const QPoint barOnScreen = bar->mapToGlobal(QPoint(0, 0)) - ScreenAt(monitorOf("DUMMY0"))->rect.topLeft();
    const auto barPixel = [&](int x) {
        return grabMonitor(monitorOf("DUMMY0")).pixel(barOnScreen + QPoint(x, bar->height() / 2));
    };
    const QRgb highlight = P->palette().color(QPalette::Highlight).rgb();
    QVERIFY(waitUntil([&] { return near(barPixel(1), highlight, 8) && near(barPixel(bar->width() - 2), qRgb(0xC0, 0xC0, 0xC0), 8); },
                      3000));
    QCOMPARE(P->L_MPV_Time2->text(), SecondsToTimeStr(6, false));
    QCOMPARE(P->L_VideoStatus->text(), QStringLiteral("red.mp4"));
    // The times end clear of the bar and the file name.
    for (const QLabel* time : {P->L_MPV_Time1, P->L_MPV_Time2}) {
        const int end = time->x() + time->fontMetrics().horizontalAdvance(time->text());
        QVERIFY2(end + 4 <= bar->x() && end + 4 <= P->L_VideoStatus->x(), qPrintable(time->objectName()));
    }

    // A click at the middle of the bar seeks to half the length.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    QVERIFY2(waitUntil([&] { return std::abs(video->FPlayer->CurrentSeconds() - 3.0) < 0.6; }, 3000),
             qPrintable(QString::number(video->FPlayer->CurrentSeconds())));
    QVERIFY(waitUntil([&] { return near(barPixel(bar->width() / 2 - 3), highlight, 8) &&
                                   near(barPixel(bar->width() / 2 + 3), qRgb(0xC0, 0xC0, 0xC0), 8); }, 3000));
    // A drag from there past the bar's right end seeks nowhere: the loop stays with this
    // file at the same place.
    const QPoint middle(bar->width() / 2, bar->height() / 2), beyond(bar->width() + 60, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, middle);
    QTest::mouseMove(bar, QPoint(bar->width() + 5, middle.y()));
    QTest::mouseMove(bar, beyond);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, beyond);
    QTest::qWait(800);
    QCOMPARE(video->FFileName, m_clipA);
    QVERIFY2(std::abs(video->FPlayer->CurrentSeconds() - 3.0) < 0.6,
             qPrintable(QString::number(video->FPlayer->CurrentSeconds())));

    // Mute, speed and rotation chosen while the first clip plays hold for the next one.
    P->btnVolumeMute->click();
    P->btnVideoSpeed[6]->click();  // x2.0
    P->btnRotate[1]->click();      // 90°
    QCOMPARE(video->FSpeed, 2.0);
    QVERIFY(waitUntil([&] { return seen(centre, red) && seen(side, kBlack); }, 3000));  // turned at once
    P->btnVideoPlayPause->click();  // on again
    QVERIFY(waitUntil([&] { return video->FFileName == m_clipB && seen(centre, green); }, 15000));
    QVERIFY(waitUntil([&] { return video->TimerShowStatus->isActive(); }, 5000));  // the start is through
    QString mute, rotate;
    double speed = 0;
    video->FPlayer->GetPropertyString(QStringLiteral("mute"), mute, false);
    video->FPlayer->GetPropertyString(QStringLiteral("video-rotate"), rotate, false);
    video->FPlayer->GetPropertyDouble(QStringLiteral("speed"), speed, false);
    QCOMPARE(mute, QStringLiteral("yes"));
    QCOMPARE(rotate, QStringLiteral("90"));
    QCOMPARE(speed, 2.0);
    QCOMPARE(P->MuteIcon(), TfMonitorProject::kMuteOnIcon);
    QVERIFY(waitUntil([&] { return seen(centre, green) && seen(side, kBlack); }, 3000));  // still turned
    checkOthersUntouched("DUMMY2");

    // Desktop: the video is gone from DUMMY2 and so are its controls.
    P->btnShow_DeskTop->click();
    QVERIFY(waitUntil([&] { return differences(m_before[dummy2], grabMonitor(dummy2)) == 0; }, 5000));
    QVERIFY(!P->PanelVideoControls->isVisible());
    QTest::qWait(1000);  // the stopped player stays well in its hidden window

    // The marked video later plays in the same window again, still turned.
    P->Model()->MarkForShow(0);
    P->btnShow_SelectedVideo->click();
    QVERIFY(waitUntil([&] { return seen(centre, red) && seen(side, kBlack); }, 10000));
    P->btnShow_DeskTop->click();
    QVERIFY(waitUntil([&] { return differences(m_before[dummy2], grabMonitor(dummy2)) == 0; }, 5000));
}

void TestEditorShowsDisplay::captionsFitEveryState_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("Russian") << "LangRussian";
    QTest::newRow("English") << "LangEnglish";
}

// Every caption of the show, speed and rotation buttons stands whole inside the button's
// frame, up and down (bold), at 96 and at 144 pixels per inch.
void TestEditorShowsDisplay::captionsFitEveryState()
{
    QFETCH(QString, table);
    QVERIFY(m_language.LoadText(BuiltinLanguageText(table)));
    const auto builtIn = qScopeGuard([this] { m_language.LoadBuiltin(); });
    m_w->ApplyLanguage();
    TfMonitorProject* P = m_w->SetOf(QStringLiteral("DUMMY1")).DataObject;
    const std::pair<QToolButton*, int> shows[] = {
        {P->btnShow_DeskTop, LangText::ShowDesktop},             {P->btnShow_BlackScreen, LangText::BlackScreen},
        {P->btnShow_SelectedImage, LangText::ShowSelectedImage}, {P->btnShow_ImagesLoop, LangText::ShowImagesLoop},
        {P->btnShow_SelectedVideo, LangText::ShowSelectedVideo}, {P->btnShow_VideoLoop, LangText::ShowVideosLoop}};
    QList<QToolButton*> buttons;
    for (const auto& [b, n] : shows) {
        QCOMPARE(b->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), m_language.Text(n));  // every word kept
        QCOMPARE(b->accessibleName(), m_language.Text(n));
        buttons << b;
    }
    for (QToolButton* b : P->btnVideoSpeed)
        buttons << b;
    for (QToolButton* b : P->btnRotate)
        buttons << b;

    QImage at144(1, 1, QImage::Format_RGB32);
    at144.setDotsPerMeterX(qRound(144 / 0.0254));
    at144.setDotsPerMeterY(qRound(144 / 0.0254));
    for (QToolButton* b : buttons) {
        const QSize inner = b->size() - QSize(2, 2);  // inside the one-pixel frame
        for (const bool down : {false, true}) {
            QFont font = b->font();
            font.setBold(down);
            for (const QPaintDevice* device : {static_cast<const QPaintDevice*>(b), static_cast<const QPaintDevice*>(&at144)}) {
                const QFontMetrics fm(font, device);
                const QStringList lines = b->text().split(QLatin1Char('\n'));
                const QString where = QStringLiteral("%1 %2 at %3 dpi").arg(b->objectName(), down ? "down" : "up").arg(device->logicalDpiX());
                for (const QString& line : lines)
                    QVERIFY2(fm.horizontalAdvance(line) <= inner.width(), qPrintable(where + ": " + line));
                QVERIFY2(int(lines.size()) * fm.lineSpacing() <= inner.height(), qPrintable(where));
            }
        }
    }
}

QTEST_MAIN(TestEditorShowsDisplay)
#include "tst_editor_shows_display.moc"
