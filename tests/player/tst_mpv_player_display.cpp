// A player embedded in a native child window draws its clip into that window.
#include "player/mpv_player.h"
#include "support/clips.h"
#include "support/testsupport.h"

#include <clocale>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using testsupport::waitUntil;

namespace {

// Share of the pixels of `img` close to `rgb`.
double shareOf(const QImage& img, QRgb rgb)
{
    if (img.isNull())
        return 0;
    const QImage im = img.convertToFormat(QImage::Format_RGB32);
    int hits = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const QRgb p = im.pixel(x, y);
            if (std::abs(qRed(p) - qRed(rgb)) < 40 && std::abs(qGreen(p) - qGreen(rgb)) < 40
                && std::abs(qBlue(p) - qBlue(rgb)) < 40)
                ++hits;
        }
    return double(hits) / (im.width() * im.height());
}

QImage grab(const QRect& r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

}  // namespace

class TestMpvPlayerDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void drawsIntoTheNativeChildWindow();
};

void TestMpvPlayerDisplay::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    if (qEnvironmentVariableIsEmpty("VANTRELO_MPV_OPTIONS"))
        qputenv("VANTRELO_MPV_OPTIONS", "ao=null");  // no sound card; the default video output
}

void TestMpvPlayerDisplay::drawsIntoTheNativeChildWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString red = testsupport::makeClip(dir.path(), "red.mp4", "red", 4, QSize(160, 120));
    const QString blue = testsupport::makeClip(dir.path(), "blue.mp4", "0x0000ff", 4, QSize(160, 120));
    QVERIFY(!red.isEmpty() && !blue.isEmpty());

    QWidget top(nullptr, Qt::Window | Qt::FramelessWindowHint);
    top.setStyleSheet("background: black");
    top.setGeometry(200, 150, 400, 300);
    QWidget panel(&top);
    panel.setAttribute(Qt::WA_NativeWindow);
    panel.setAttribute(Qt::WA_DontCreateNativeAncestors);
    panel.setGeometry(50, 50, 300, 200);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));

    TMPVBasePlayer player;
    QCOMPARE(player.InitPlayer(QString::number(panel.winId()), {}, {}, {}, 0.5), 0);
    player.SetPropertyString("osc", "no");
    const QRect panelOnScreen(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    const QRect outside(top.mapToGlobal(QPoint(0, 0)), QSize(400, 40));

    player.OpenFile(red);
    QVERIFY(waitUntil([&] { return player.GetState() == TMPVPlayerState::mpsPlay; }, 10000));
    QVERIFY2(waitUntil([&] { return shareOf(grab(panelOnScreen.adjusted(40, 20, -40, -20)), qRgb(255, 0, 0)) > 0.9; },
                       10000),
             "the red clip did not show in the panel");
    // Nothing is drawn outside the panel.
    QVERIFY(shareOf(grab(outside), qRgb(0, 0, 0)) > 0.95);

    player.OpenFile(blue);
    QVERIFY2(waitUntil([&] { return shareOf(grab(panelOnScreen.adjusted(40, 20, -40, -20)), qRgb(0, 0, 255)) > 0.9; },
                       10000),
             "the blue clip did not replace the red one");
    player.Stop();
    QCOMPARE(player.ClosePlayer(), 0);
}

QTEST_MAIN(TestMpvPlayerDisplay)
#include "tst_mpv_player_display.moc"
