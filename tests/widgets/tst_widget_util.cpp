// Placing forms inside other widgets, and breaking captions into lines that fit a width
// (measured in a fixed-pitch font so that a width can be given in characters).
#include "widgets/widget_util.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>
#include <QWidget>

// Qt Test runs each private slot as a test function, and runs the function of the same name with
// the _data suffix first to build its rows.
class TestWidgetUtil : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wrapToWidth_data();
    void wrapToWidth();
    void embedFormStacksByAlignment();
    void framedPlace_data();
    void framedPlace();
};

void TestWidgetUtil::wrapToWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("chars");  // the width, in characters
    QTest::addColumn<QString>("lines");
    QTest::newRow("fits on one line") << "one two three" << 13 << "one two three";
    QTest::newRow("one character short") << "one two three" << 12 << "one two\nthree";
    // Greedy filling would give "aa bb cc dd" and then "ee", so this row shows that the lines come
    // out evenly balanced rather than packed first.
    QTest::newRow("two even lines, not a full and a short one") << "aa bb cc dd ee" << 11 << "aa bb cc\ndd ee";
    QTest::newRow("three even lines") << "aa bb cc dd ee ff" << 6 << "aa bb\ncc dd\nee ff";
    QTest::newRow("a word wider than the width stands alone") << "a verylongword b" << 5 << "a\nverylongword\nb";
    QTest::newRow("blanks collapse") << "  a   b  " << 10 << "a b";
    QTest::newRow("nothing") << "" << 10 << "";
}

void TestWidgetUtil::wrapToWidth()
{
    QFETCH(QString, text);
    QFETCH(int, chars);
    QFETCH(QString, lines);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    // Widths are given as counts of characters, so with a proportional font the expected line
    // breaks would not follow.
    if (!QFontInfo(font).fixedPitch())
        QSKIP("needs a fixed-pitch font");
    const QFontMetrics fm(font);
    const auto width = [&fm](int n) { return fm.horizontalAdvance(QString(n, QLatin1Char('x'))); };
    // The space must advance as far as a letter, because each row's character count includes its
    // blanks.
    QCOMPARE(fm.horizontalAdvance(QStringLiteral("aa bb")), width(5));
    QCOMPARE(WrapToWidth(text, fm, width(chars)), lines);
}

void TestWidgetUtil::embedFormStacksByAlignment()
{
    QWidget parent;
    parent.resize(400, 600);
    auto* topA = new QWidget;
    auto* topB = new QWidget;
    auto* bottom = new QWidget;
    auto* client = new QWidget;
    auto* hidden = new QWidget;
    topA->setWindowFlag(Qt::Window);  // a top-level form until embedded
    for (QWidget* w : {topA, topB, bottom})
        w->setFixedHeight(50);
    // Children with the same alignment stack in the order they are embedded, so topB sits below
    // topA.
    EmbedForm(topA, &parent, true, TAlign::alTop);
    EmbedForm(topB, &parent, true, TAlign::alTop);
    EmbedForm(bottom, &parent, true, TAlign::alBottom);
    EmbedForm(client, &parent, true, TAlign::alClient);
    // Passing false embeds the form but leaves it hidden.
    EmbedForm(hidden, &parent, false, TAlign::alClient);
    QCOMPARE(topA->parentWidget(), &parent);
    QVERIFY(!topA->isWindow());
    QVERIFY(topA->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(hidden->isHidden());
    QVERIFY(!client->isHidden());
    parent.show();
    parent.layout()->activate();
    QCOMPARE(topA->geometry(), QRect(0, 0, 400, 50));
    QCOMPARE(topB->geometry(), QRect(0, 50, 400, 50));
    QCOMPARE(bottom->geometry(), QRect(0, 550, 400, 50));
    // The client child takes what is left: 600 minus the two top forms (100) and the bottom form
    // (50) leaves 450, starting at y=100.
    QCOMPARE(client->geometry(), QRect(0, 100, 400, 450));

    // Side by side: left children stack from the left, right ones stand at the right edge.
    QWidget row;
    row.resize(600, 100);
    auto* l1 = new QWidget;
    auto* l2 = new QWidget;
    auto* r = new QWidget;
    for (QWidget* w : {l1, l2, r})
        w->setFixedWidth(100);
    EmbedForm(l1, &row, true, TAlign::alLeft);
    EmbedForm(r, &row, true, TAlign::alRight);
    // l2 is embedded after r yet still lands next to l1, so left children are ordered among
    // themselves regardless of the right ones.
    EmbedForm(l2, &row, true, TAlign::alLeft);
    row.show();
    row.layout()->activate();
    QCOMPARE(l1->x(), 0);
    QCOMPARE(l2->x(), 100);
    // 600 wide minus r's 100 puts r at 500.
    QCOMPARE(r->x(), 500);
    // Re-aligning moves the child; alNone leaves it placed by hand.
    SetAlign(r, TAlign::alLeft);
    row.layout()->activate();
    // The re-aligned child goes after l1 and l2, at 2 × 100.
    QCOMPARE(r->x(), 200);
    SetAlign(r, TAlign::alNone);
    // alNone takes the child out of the layout but keeps its parent.
    QCOMPARE(row.layout()->indexOf(r), -1);
    QCOMPARE(r->parentWidget(), &row);
}

void TestWidgetUtil::framedPlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QRect>("work");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");  // the contents
    // The work area's centre is (959, 555). The frame adds 10 to the width and 34 to the height.
    const QRect belowPanel(0, 32, 1920, 1048);
    const QMargins frame(5, 29, 5, 5);
    QTest::newRow("without a manager: centred as it is")
        << QSize(1219, 784) << QMargins() << QPoint(959, 539) << QRect(0, 0, 1920, 1080) << QSize() << QRect(350, 148, 1219, 784);
    // The outer height is 784 + 34 = 818, so the outer top is 555 − 817/2 = 147 and the contents
    // top is 147 + 29 = 176.
    QTest::newRow("centred with its frame")
        << QSize(1219, 784) << frame << belowPanel.center() << belowPanel << QSize() << QRect(350, 176, 1219, 784);
    // The height is cut to 1048 − 34 = 1014, so the outer frame fills the work area from y=32 and
    // the contents start at 61.
    QTest::newRow("taller than the work area: cut to it, title bar included")
        << QSize(1829, 1176) << frame << belowPanel.center() << belowPanel << QSize() << QRect(45, 61, 1829, 1014);
    QTest::newRow("larger every way: the frame fills the work area")
        << QSize(2438, 1568) << frame << belowPanel.center() << belowPanel << QSize() << QRect(5, 61, 1910, 1014);
    // Centring would push the frame past the work area, so its outer corner is moved to (0, 32).
    QTest::newRow("centred over a window near the top left: moved in")
        << QSize(800, 600) << frame << QPoint(100, 100) << belowPanel << QSize() << QRect(5, 61, 800, 600);
    // The outer right edge is moved to 1919 and the bottom to 1079, giving contents at (1920 − 810
    // + 5, 1080 − 634 + 29).
    QTest::newRow("centred over a window near the bottom right: moved in")
        << QSize(800, 600) << frame << QPoint(1900, 1070) << belowPanel << QSize() << QRect(1115, 475, 800, 600);
    // The minimum outweighs the cut to the work area, so the contents keep 2000×1200 and are
    // pinned at the work area's top left.
    QTest::newRow("a minimum larger than the work area: from its left and top")
        << QSize(3000, 3000) << frame << belowPanel.center() << belowPanel << QSize(2000, 1200) << QRect(5, 61, 2000, 1200);
    // The size is cut to 1280 − 2 by 984 − 25, so the outer frame covers exactly the work area,
    // which starts at x=1920.
    QTest::newRow("a work area right of the root's origin")
        << QSize(1500, 1100) << QMargins(1, 20, 1, 5) << QPoint(2559, 491) << QRect(1920, 0, 1280, 984) << QSize()
        << QRect(1921, 20, 1278, 959);
}

void TestWidgetUtil::framedPlace()
{
    QFETCH(QSize, size);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, centre);
    QFETCH(QRect, work);
    QFETCH(QSize, minimum);
    QFETCH(QRect, expected);
    const QRect contents = FramedPlace(size, frame, centre, work, minimum);
    QCOMPARE(contents, expected);
    // The frame it leaves lies within the work area wherever it fits there.
    const QRect outer = contents.marginsAdded(frame);
    // When the frame is larger than the work area, as with the minimum row, containment cannot
    // hold and is not checked.
    if (outer.width() <= work.width() && outer.height() <= work.height())
        QVERIFY(work.contains(outer));
}

QTEST_MAIN(TestWidgetUtil)
#include "tst_widget_util.moc"
