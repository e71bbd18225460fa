/*
 * Checks the helpers of core/common.h against fixed expectations: time text for a number of
 * seconds in a locale, file sizes by path, language names by numeric id, system locale queries, a
 * sorted name list that drops case-insensitive duplicates, DPI scaling, half-even rounding and the
 * file mask strings. Each data-driven check has a _data slot that fills named columns and rows,
 * and a body that reads the current row with QFETCH. Qt Test runs the body once per row. The slots
 * share no state, so any one of them can run alone.
 */
#include "core/common.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <sys/stat.h>

// Qt Test runs each private slot as a test function in declaration order, calling a slot's _data
// partner first when it has one.
class TestCommon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondsToTimeStr_data();
    void secondsToTimeStr();
    void timeSeparatorOfLocale_data();
    void timeSeparatorOfLocale();
    void fileSizeByName();
    void languageNames();
    void systemLocaleInfo();
    void monitorNamesSortAndDuplicates();
    void scaleByDPI_data();
    void scaleByDPI();
    void scaleByDPIOfARectangle();
    void roundHalfEven();
    void masks();
};

void TestCommon::secondsToTimeStr_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("withMs");
    QTest::addColumn<QString>("expected");
    // 3725 s is 1 h (3600) + 2 min (120) + 5 s, giving 01:02:05.
    QTest::newRow("3725") << 3725.0 << false << "01:02:05";
    // The fraction .25 comes out as 250 milliseconds after a dot.
    QTest::newRow("3725.25 ms") << 3725.25 << true << "01:02:05.250";
    // 90000 s is 25 hours; the expected 01:00:00 shows that hours wrap at 24 and whole days are
    // dropped.
    QTest::newRow("25 hours") << 90000.0 << false << "01:00:00";
    // Without milliseconds the fraction is cut off, not rounded, so 1.4 gives 1 second.
    QTest::newRow("1.4 truncates") << 1.4 << false << "00:00:01";
    QTest::newRow("zero ms") << 0.0 << true << "00:00:00.000";
    // 86399.999 must neither round up into the next day nor wrap; the last millisecond stays 999.
    QTest::newRow("last ms of day") << 86399.999 << true << "23:59:59.999";
    // A negative time wraps back into the previous day: -1 s becomes 23:59:59.
    QTest::newRow("negative wraps") << -1.0 << false << "23:59:59";
    // NaN and an out-of-range 1e300 both come out as midnight.
    QTest::newRow("nan") << qQNaN() << true << "00:00:00.000";
    QTest::newRow("huge") << 1e300 << false << "00:00:00";
}

void TestCommon::secondsToTimeStr()
{
    QFETCH(double, seconds);
    QFETCH(bool, withMs);
    QFETCH(QString, expected);
    // QLocale::c() pins the separator to ':', so these rows do not depend on the machine's locale.
    QCOMPARE(SecondsToTimeStr(seconds, withMs, QLocale::c()), expected);
}

void TestCommon::timeSeparatorOfLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("withMs");
    QTest::addColumn<QString>("expected");
    // Finnish and Danish write times with dots.
    QTest::newRow("fi_FI") << "fi_FI" << QChar('.') << 65.0 << false << "00.01.05";
    QTest::newRow("fi_FI ms") << "fi_FI" << QChar('.') << 65.5 << true << "00.01.05.500";
    QTest::newRow("da_DK") << "da_DK" << QChar('.') << 3725.25 << true << "01.02.05.250";
    // A 12-hour locale still gives 00-23 hours.
    QTest::newRow("en_US") << "en_US" << QChar(':') << 13 * 3600 + 5.0 << false << "13:00:05";
    // Long formats that spell the fields out ("H時mm分ss秒"): the short format's ":" counts.
    QTest::newRow("ja_JP") << "ja_JP" << QChar(':') << 3725.25 << true << "01:02:05.250";
    QTest::newRow("ko_KR") << "ko_KR" << QChar(':') << 3725.25 << true << "01:02:05.250";
    QTest::newRow("th_TH") << "th_TH" << QChar(':') << 3725.0 << false << "01:02:05";
    // Hours and minutes parted by a blank and a quoted letter: no separator, so ":".
    QTest::newRow("fr_CA") << "fr_CA" << QChar(':') << 3725.0 << false << "01:02:05";
}

void TestCommon::timeSeparatorOfLocale()
{
    QFETCH(QString, locale);
    QFETCH(QChar, separator);
    QFETCH(double, seconds);
    QFETCH(bool, withMs);
    QFETCH(QString, expected);
    // Qt carries the locale data itself; no system locale has to be installed.
    const QLocale loc(locale);
    // When Qt lacks data for a name, QLocale falls back to another locale and name() differs; such
    // a row is skipped instead of failed.
    if (loc.name() != locale)
        QSKIP(qPrintable(QStringLiteral("Qt has no data for the locale %1 here").arg(locale)));
    // The separator is read from the locale first, and then the formatted text must use that same
    // separator between every field, milliseconds included.
    QCOMPARE(TimeSeparatorOf(loc), separator);
    QCOMPARE(SecondsToTimeStr(seconds, withMs, loc), expected);
}

void TestCommon::fileSizeByName()
{
    QTemporaryDir dir;
    // Cyrillic letters, double quotes and a trailing blank in the name check that the path reaches
    // the file system unaltered.
    const QString base = dir.path() + "/Файл с \"кавычками\" ";
    // A missing file, an empty path and a folder each give -1 instead of a size.
    QCOMPARE(FileSizeByName(base + "missing"), int64_t(-1));
    QCOMPARE(FileSizeByName(QString()), int64_t(-1));
    QCOMPARE(FileSizeByName(dir.path()), int64_t(-1));  // a folder

    // A FIFO without a writer must neither block nor count.
    const QString fifo = dir.path() + "/fifo";
    // mkfifo returns 0 on success; nobody opens the write end, so a plain open for reading would
    // block here.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(FileSizeByName(fifo), int64_t(-1));
    // A character device is no regular file and gives -1 as well.
    QCOMPARE(FileSizeByName("/dev/zero"), int64_t(-1));

    // A file held open for writing by someone else gives its current size.
    QFile writer(base + "open.bin");
    QVERIFY(writer.open(QIODevice::WriteOnly));
    QCOMPARE(writer.write("0123456789"), qint64(10));
    // The flush moves the bytes out of QFile's buffer, so the size read by path is 10 while the
    // file is still open.
    QVERIFY(writer.flush());
    QCOMPARE(FileSizeByName(writer.fileName()), int64_t(10));
    writer.write("abc");
    writer.flush();
    // The 10 bytes plus "abc" make 13, read without closing the writer.
    QCOMPARE(FileSizeByName(writer.fileName()), int64_t(13));
    writer.close();

    // No read access.
    QFile locked(dir.path() + "/locked");
    QVERIFY(locked.open(QIODevice::WriteOnly));
    locked.write("x");
    locked.close();
    // Only the owner's write bit stays set, which refuses reading to an ordinary user.
    QVERIFY(locked.setPermissions(QFileDevice::WriteOwner));
    // A user who can read anyway passes access(), so the size check runs only when reading is in
    // fact refused.
    if (::access(QFile::encodeName(locked.fileName()).constData(), R_OK) != 0)
        QCOMPARE(FileSizeByName(locked.fileName()), int64_t(-1));
}

void TestCommon::languageNames()
{
    QCOMPARE(GetLanguageNameByLCID(1049), QStringLiteral("Russian"));
    QCOMPARE(GetLanguageNameByLCID(0), QStringLiteral("Unknown"));
    QCOMPARE(GetLanguageNameByLCID(1064), QStringLiteral("Unknown"));
    QCOMPARE(GetLanguageNameByLCID(-1049), QStringLiteral("Unknown"));
    // Id 4 is the one name whose en dash has no blank before it; the loop below exempts it.
    QCOMPARE(GetLanguageNameByLCID(4), QString::fromUtf8("Chinese (Simplified)\u2013 China"));
    QCOMPARE(GetLanguageNameByLCID(1033), QString::fromUtf8("English \u2013 United States"));
    QCOMPARE(GetLanguageNameByLCID(20490), QString::fromUtf8("Spanish \u2013 Puerto Rico"));
    QCOMPARE(GetLanguageNameByLCID(1084), QStringLiteral("Scottish Gaelic (United Kingdom)"));
    int known = 0;
    QSet<QString> names;
    // The sweep covers all 65536 ids; every id outside the table must give "Unknown".
    for (int id = 0; id <= 0xFFFF; ++id) {
        const QString n = GetLanguageNameByLCID(id);
        if (n != QLatin1String("Unknown")) {
            ++known;
            names.insert(n);
            // Every dash is the en dash; only the one of row 4 has no blank before it.
            QVERIFY2(!n.contains('-') || n == QLatin1String("Rhaeto-Romanic"), qPrintable(n));
            if (n.contains(QChar(0x2013)) && id != 4)
                QVERIFY2(n.contains(QString::fromUtf8(" \u2013 ")), qPrintable(n));
        }
    }
    // 122 known ids and 122 distinct names mean that no two ids share a name.
    QCOMPARE(known, 122);
    QCOMPARE(names.size(), 122);
}

void TestCommon::systemLocaleInfo()
{
    const QLocale sys = QLocale::system();
    // Type 0x1001 must match the system locale's language name, and 0x1002 its territory name.
    QCOMPARE(GetSystemLocaleInfo(0x1001), QLocale::languageToString(sys.language()));
    QCOMPARE(GetSystemLocaleInfo(0x1002), QLocale::territoryToString(sys.territory()));
    QVERIFY(!GetSystemLocaleInfo(0x1004).isEmpty());  // the character set
    QCOMPARE(GetSystemLocaleInfo(0x0005), QString());   // telephone code: unknown here
    // Unknown types, whether negative or huge, give an empty string.
    QCOMPARE(GetSystemLocaleInfo(-1), QString());
    QCOMPARE(GetSystemLocaleInfo(0x7FFFFFFF), QString());
    // Each listed type, known or not, answers with at most 18 characters.
    for (int t : {0x3, 0x4, 0x7, 0x8, 0xB, 0x59, 0x5A, 0x1001, 0x1002, 0x1004})
        QVERIFY(GetSystemLocaleInfo(t).size() <= 18);
}

void TestCommon::monitorNamesSortAndDuplicates()
{
    TMonitorNameList list;
    // AddObject returns the index where the name sits; the first name lands at 0.
    QCOMPARE(list.AddObject(R"(\\.\display2)", std::make_unique<TIntObj>(2)), 0);
    list.AddObject(R"(\\.\DISPLAY1)", std::make_unique<TIntObj>(1));
    // Present in another letter case: ignored, the first entry and its object stay.
    QCOMPARE(list.AddObject(R"(\\.\DISPLAY2)", std::make_unique<TIntObj>(99)), 1);
    QCOMPARE(list.Count(), 2);
    QCOMPARE(list.Strings(1), QStringLiteral(R"(\\.\display2)"));
    QCOMPARE(list.Objects(1)->Value, 2);
    // The order compares characters with case ignored, not numbers: DISPLAY1 < DISPLAY10 <
    // display2, so the new name goes to index 1.
    list.AddObject(R"(\\.\DISPLAY10)", std::make_unique<TIntObj>(10));
    QCOMPARE(list.Strings(0), QStringLiteral(R"(\\.\DISPLAY1)"));
    QCOMPARE(list.Strings(1), QStringLiteral(R"(\\.\DISPLAY10)"));
    QCOMPARE(list.Strings(2), QStringLiteral(R"(\\.\display2)"));
    // IndexOf ignores letter case; a name that is not in the list gives -1.
    QCOMPARE(list.IndexOf(R"(\\.\Display10)"), 1);
    QCOMPARE(list.IndexOf("DP-1"), -1);

    TMonitorNameList linux;
    // "dp-1" arrives before "DP-1", so the later one is dropped; five adds leave four names,
    // ordered as dp-1, dp-2, edp-1, hdmi-1 once case is folded.
    for (const char* n : {"HDMI-1", "DP-2", "dp-1", "DP-1", "eDP-1"})
        linux.AddObject(n, std::make_unique<TIntObj>(0));
    QStringList order;
    for (int i = 0; i < linux.Count(); ++i)
        order << linux.Strings(i);
    QCOMPARE(order, QStringList({"dp-1", "DP-2", "eDP-1", "HDMI-1"}));
}

void TestCommon::scaleByDPI_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("expected");
    // Scaling is value × dpi / 96: 100 × 144 / 96 = 150.
    QTest::newRow("100 at 144") << 100 << 144 << 150;
    // 1 × 120 / 96 = 1.25, which rounds to 1.
    QTest::newRow("1 at 120") << 1 << 120 << 1;
    // 2 × 120 / 96 = 2.5 rounds up to 3, and -2.5 rounds away from zero to -3, unlike
    // RoundHalfEven.
    QTest::newRow("2 at 120 half up") << 2 << 120 << 3;
    QTest::newRow("-2 at 120 half away") << -2 << 120 << -3;
    QTest::newRow("96 at 96") << 96 << 96 << 96;
    QTest::newRow("0") << 0 << 192 << 0;
    // INT_MAX × 192 / 96 is twice INT_MAX, which no int can hold; the expected answer is -1.
    QTest::newRow("overflow") << INT_MAX << 192 << -1;
}

void TestCommon::scaleByDPI()
{
    QFETCH(int, value);
    QFETCH(int, dpi);
    QFETCH(int, expected);
    QCOMPARE(ScaleByDPI(value, dpi), expected);
    // A zero divisor in MulDiv yields -1.
    QCOMPARE(MulDiv(1, 2, 0), -1);
    // Sizes, points and margins number by number, the same way.
    QCOMPARE(ScaleByDPI(QSize(value, 0), dpi), QSize(expected, 0));
    QCOMPARE(ScaleByDPI(QPoint(0, value), dpi), QPoint(0, expected));
    QCOMPARE(ScaleByDPI(QMargins(value, 0, 0, value), dpi), QMargins(expected, 0, 0, expected));
}

void TestCommon::scaleByDPIOfARectangle()
{
    // Each edge rounded: 1.5 to 9 across and 4.5 to 15 down.
    QCOMPARE(ScaleByDPI(QRect(1, 3, 5, 7), 144), QRect(2, 5, 7, 10));
    // At 120 dpi (×1.25) the left edge -2 → -2.5 → -3 and the right edge 98 → 122.5 → 123, giving
    // width 126; the top 4 → 5 and the bottom edge 34 → 42.5 → 43, giving height 38.
    QCOMPARE(ScaleByDPI(QRect(-2, 4, 100, 30), 120), QRect(-3, 5, 126, 38));
    // Buttons one below the other stay so: 27..48 and 49..70 at 96 do not overlap at 120.
    const QRect upper = ScaleByDPI(QRect(0, 27, 22, 22), 120);
    const QRect lower = ScaleByDPI(QRect(0, 49, 22, 22), 120);
    QVERIFY(!upper.intersects(lower));
    QCOMPARE(upper.bottom() + 1, lower.top());
}

void TestCommon::roundHalfEven()
{
    // Ties go to the even neighbour: 0.5 → 0, 1.5 → 2, 2.5 → 2, -2.5 → -2, while 2.6 is no tie and
    // goes to 3.
    QCOMPARE(RoundHalfEven(0.5), int64_t(0));
    QCOMPARE(RoundHalfEven(1.5), int64_t(2));
    QCOMPARE(RoundHalfEven(2.5), int64_t(2));
    QCOMPARE(RoundHalfEven(-2.5), int64_t(-2));
    QCOMPARE(RoundHalfEven(2.6), int64_t(3));
    // NaN gives 0, and a value beyond the int64 range clamps to its maximum.
    QCOMPARE(RoundHalfEven(qQNaN()), int64_t(0));
    QCOMPARE(RoundHalfEven(1e30), std::numeric_limits<int64_t>::max());
}

void TestCommon::masks()
{
    // Each mask string is a list of patterns, each ended by ';', each "*." plus an upper-case
    // extension; empty parts are skipped when splitting.
    for (const char* masks : {kImageFileMasks, kVideoFileMasks}) {
        const QString m = QString::fromLatin1(masks);
        QVERIFY(m.endsWith(';'));
        for (const QString& p : m.split(';', Qt::SkipEmptyParts)) {
            QVERIFY2(p.startsWith("*.") && p == p.toUpper(), qPrintable(p));
        }
    }
}

// QTEST_MAIN creates the application object and runs all test slots of TestCommon.
QTEST_MAIN(TestCommon)
#include "tst_common.moc"
