// Breaking captions into lines that fit a width, measured in a fixed-pitch font so that a
// width can be given in characters.
#include "widgets/widget_util.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

class TestWidgetUtil : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wrapToWidth_data();
    void wrapToWidth();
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

QTEST_MAIN(TestWidgetUtil)
#include "tst_widget_util.moc"
