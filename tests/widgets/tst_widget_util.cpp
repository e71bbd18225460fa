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

class TestWidgetUtil : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wrapToWidth_data();
    void wrapToWidth();
    void embedFormStacksByAlignment();
};

void TestWidgetUtil::wrapToWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("chars");  // the width, in characters
    QTest::addColumn<QString>("lines");
    QTest::newRow("fits on one line") << "one two three" << 13 << "one two three";
    QTest::newRow("one character short") << "one two three" << 12 << "one two\nthree";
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
    if (!QFontInfo(font).fixedPitch())
        QSKIP("needs a fixed-pitch font");
    const QFontMetrics fm(font);
    const auto width = [&fm](int n) { return fm.horizontalAdvance(QString(n, QLatin1Char('x'))); };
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
    EmbedForm(topA, &parent, true, TAlign::alTop);
    EmbedForm(topB, &parent, true, TAlign::alTop);
    EmbedForm(bottom, &parent, true, TAlign::alBottom);
    EmbedForm(client, &parent, true, TAlign::alClient);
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
    EmbedForm(l2, &row, true, TAlign::alLeft);
    row.show();
    row.layout()->activate();
    QCOMPARE(l1->x(), 0);
    QCOMPARE(l2->x(), 100);
    QCOMPARE(r->x(), 500);
    // Re-aligning moves the child; alNone leaves it placed by hand.
    SetAlign(r, TAlign::alLeft);
    row.layout()->activate();
    QCOMPARE(r->x(), 200);
    SetAlign(r, TAlign::alNone);
    QCOMPARE(row.layout()->indexOf(r), -1);
    QCOMPARE(r->parentWidget(), &row);
}

QTEST_MAIN(TestWidgetUtil)
#include "tst_widget_util.moc"
