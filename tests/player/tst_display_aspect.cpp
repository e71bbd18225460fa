// The aspect's name of the video preview's information line, from the picture's size and
// the shape of its pixels.
#include "player/display_aspect.h"

#include <QTest>

class TestDisplayAspect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesTheDisplayAspect_data();
    void namesTheDisplayAspect();
};

// The shown ratio is width × pixel aspect / height, and each expected name follows from that
// number.
void TestDisplayAspect::namesTheDisplayAspect_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<double>("pixelAspect");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full HD") << qint64(1920) << qint64(1080) << 1.0 << "16:9";
    QTest::newRow("HD ready") << qint64(1280) << qint64(720) << 1.0 << "16:9";
    QTest::newRow("VGA") << qint64(640) << qint64(480) << 1.0 << "4:3";
    QTest::newRow("tiny 4:3") << qint64(64) << qint64(48) << 1.0 << "4:3";
    // 720 × 64 / 45 = 1024 and 1024 / 576 ≈ 1.778, which is 16:9; with 16 / 15 the width is 768
    // and 768 / 576 ≈ 1.333, which is 4:3.
    QTest::newRow("PAL wide pixels") << qint64(720) << qint64(576) << 64.0 / 45.0 << "16:9";
    QTest::newRow("PAL narrow pixels") << qint64(720) << qint64(576) << 16.0 / 15.0 << "4:3";
    QTest::newRow("NTSC tall pixels") << qint64(720) << qint64(480) << 8.0 / 9.0 << "4:3";
    // 720 × 32 / 27 ≈ 853.3 and 853.3 / 480 ≈ 1.778, which is 16:9.
    QTest::newRow("NTSC wide pixels") << qint64(720) << qint64(480) << 32.0 / 27.0 << "16:9";
    QTest::newRow("square pixels of PAL") << qint64(720) << qint64(576) << 1.0 << "5:4";
    QTest::newRow("SXGA") << qint64(1280) << qint64(1024) << 1.0 << "5:4";
    QTest::newRow("WUXGA") << qint64(1920) << qint64(1200) << 1.0 << "16:10";
    QTest::newRow("flat 1.85") << qint64(1998) << qint64(1080) << 1.0 << "Academy Flat";
    QTest::newRow("DCI 4K") << qint64(4096) << qint64(2160) << 1.0 << "SMPTE/DCI Ratio";
    QTest::newRow("scope 2.35") << qint64(1920) << qint64(817) << 1.0 << "Scope";
    QTest::newRow("scope 2.39") << qint64(2048) << qint64(858) << 1.0 << "Panavision";
    // 2560 / 1080 ≈ 2.370 lies between 2.35 and 2.39, and the expected name is the one listed
    // first.
    QTest::newRow("21:9 is named by the first close ratio") << qint64(2560) << qint64(1080) << 1.0 << "Scope";
    QTest::newRow("super wide") << qint64(5120) << qint64(1440) << 1.0 << "32:9";
    QTest::newRow("portrait phone") << qint64(1080) << qint64(1920) << 1.0 << "Vertical";
    QTest::newRow("square") << qint64(500) << qint64(500) << 1.0 << "Square";
    QTest::newRow("Academy") << qint64(1024) << qint64(744) << 1.0 << "Academy Ratio";
    // 1.357 lies near both 4:3 (0.024 away) and the Academy ratio of the row above (1024 / 744 ≈
    // 1.376), and 4:3, the first in the list, is expected; the next row is 0.025 from 4:3 and gets
    // no name.
    QTest::newRow("close to two: the first of the list") << qint64(1357) << qint64(1000) << 1.0 << "4:3";
    QTest::newRow("just outside the margin") << qint64(1308) << qint64(1000) << 1.0 << "1.31:1";
    // A ratio with no name nearby is printed with two decimals against 1.
    QTest::newRow("no name: the ratio") << qint64(1000) << qint64(900) << 1.0 << "1.11:1";
    QTest::newRow("no name, wide") << qint64(3000) << qint64(1000) << 1.0 << "3.00:1";
    // A zero height, width or pixel aspect is expected to give an empty name instead of a ratio.
    QTest::newRow("no size yet") << qint64(0) << qint64(0) << 1.0 << "";
    QTest::newRow("no height") << qint64(1920) << qint64(0) << 1.0 << "";
    QTest::newRow("no pixel shape") << qint64(1920) << qint64(1080) << 0.0 << "";
}

void TestDisplayAspect::namesTheDisplayAspect()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(double, pixelAspect);
    QFETCH(QString, expected);
    QCOMPARE(VideoAspectName(width, height, pixelAspect), expected);
}

// No application object is needed, since only a pure function is called.
QTEST_APPLESS_MAIN(TestDisplayAspect)
#include "tst_display_aspect.moc"
