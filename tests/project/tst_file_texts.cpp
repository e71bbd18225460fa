// Texts of the list's cells: picture size, megapixels, file size, date and time, in a few
// locales.
#include "core/common.h"
#include "project/file_texts.h"

#include <QTest>

#include <limits>

namespace {

// Fixed locales make the expected texts the same on every machine, whatever its system locale.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kFinnish(QLocale::Finnish, QLocale::Finland);

}  // namespace

class TestFileTexts : public QObject {
    Q_OBJECT
private slots:
    void megapixels_data();
    void megapixels();
    void fileSize_data();
    void fileSize();
    void dateAndTime_data();
    void dateAndTime();
    void cells();
};

// The text is width times height divided by a million, with two decimals and the locale's decimal
// sign but no digit groups, and a product below zero gives 0.00. For example, 1235 x 1001 =
// 1236235 gives 1.236, shown as 1.24, while 1005000 gives 1.00 and 1015000 gives 1.02. 2147483647
// squared is 4611686014132420609, shown as 4611686014132.42; int64 max times 2 is
// 18446744073709551614, beyond 64 bits, shown as 18446744073709.55.
void TestFileTexts::megapixels_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    const qint64 int32Max = std::numeric_limits<int32_t>::max();
    const qint64 int64Max = std::numeric_limits<int64_t>::max();
    QTest::newRow("12 MP") << qint64(4000) << qint64(3000) << kEnglish << "12.00 MP";
    QTest::newRow("50,000 squared, no digit groups") << qint64(50000) << qint64(50000) << kEnglish << "2500.00 MP";
    QTest::newRow("decimal comma") << qint64(4000) << qint64(3000) << kGerman << "12,00 MP";
    QTest::newRow("empty") << qint64(0) << qint64(0) << kEnglish << "0.00 MP";
    QTest::newRow("negative side") << qint64(-5) << qint64(100) << kEnglish << "0.00 MP";
    QTest::newRow("truncated hundredths") << qint64(1234) << qint64(1000) << kEnglish << "1.23 MP";
    QTest::newRow("rounded up") << qint64(1235) << qint64(1001) << kEnglish << "1.24 MP";
    QTest::newRow("half to even, down") << qint64(1005) << qint64(1000) << kEnglish << "1.00 MP";
    QTest::newRow("half to even, up") << qint64(1015) << qint64(1000) << kEnglish << "1.02 MP";
    QTest::newRow("largest 32-bit sides") << int32Max << int32Max << kEnglish << "4611686014132.42 MP";
    QTest::newRow("beyond 64 bits") << int64Max << qint64(2) << kEnglish << "18446744073709.55 MP";
}

void TestFileTexts::megapixels()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(MegapixelsText(width, height, locale), text);
}

// Sizes below 1024 bytes, negative ones included, are whole bytes with digit groups. Up to 10 MiB
// they are whole KB, cut off rather than rounded: 1536 gives 1 and 10485759 gives 10239. Up to 1
// GiB they are MB with at most two decimals and no trailing zeros: 15990784 / 1048576 = 15.25, 81
// x 131072 bytes = 10.125 gives 10.12, and 1073741823 bytes rounds to 1,024 MB. From 1 GiB up they
// are GB, with int64 max rounding to 8,589,934,592.
void TestFileTexts::fileSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("unreadable") << qint64(-1) << kEnglish << "-1 bytes";
    QTest::newRow("zero") << qint64(0) << kEnglish << "0 bytes";
    QTest::newRow("512") << qint64(512) << kEnglish << "512 bytes";
    QTest::newRow("1,023 with a group") << qint64(1023) << kEnglish << "1,023 bytes";
    QTest::newRow("negative with groups") << qint64(-1048576) << kEnglish << "-1,048,576 bytes";
    QTest::newRow("smallest 64-bit") << std::numeric_limits<qint64>::min() << kEnglish
                                     << "-9,223,372,036,854,775,808 bytes";
    QTest::newRow("1 KB") << qint64(1024) << kEnglish << "1 KB";
    QTest::newRow("1.5 KB truncated") << qint64(1536) << kEnglish << "1 KB";
    QTest::newRow("2,560 KB") << qint64(2621440) << kEnglish << "2,560 KB";
    QTest::newRow("2.560 KB") << qint64(2621440) << kGerman << "2.560 KB";
    QTest::newRow("last KB") << qint64(10485759) << kEnglish << "10,239 KB";
    QTest::newRow("10 MB") << qint64(10485760) << kEnglish << "10 MB";
    QTest::newRow("15.25 MB") << qint64(15990784) << kEnglish << "15.25 MB";
    QTest::newRow("15,25 MB") << qint64(15990784) << kGerman << "15,25 MB";
    QTest::newRow("15.5 MB") << qint64(16252928) << kEnglish << "15.5 MB";
    QTest::newRow("rounds to a whole MB") << qint64(10490000) << kEnglish << "10 MB";
    QTest::newRow("rounds up to hundredths") << qint64(10495000) << kEnglish << "10.01 MB";
    QTest::newRow("half to even, down") << qint64(81 * 131072) << kEnglish << "10.12 MB";
    QTest::newRow("half to even, up") << qint64(83 * 131072) << kEnglish << "10.38 MB";
    QTest::newRow("1.023,5 MB") << qint64(1073217536) << kGerman << "1.023,5 MB";
    QTest::newRow("one byte short of a GB") << qint64(1073741823) << kEnglish << "1,024 MB";
    QTest::newRow("1 GB") << qint64(1073741824) << kEnglish << "1 GB";
    QTest::newRow("1.5 GB") << qint64(1610612736) << kEnglish << "1.5 GB";
    QTest::newRow("largest 64-bit") << std::numeric_limits<qint64>::max() << kEnglish << "8,589,934,592 GB";
}

void TestFileTexts::fileSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(FileSizeText(bytes, locale), text);
}

// The date is always day.month.year with two-digit day and month, a four-digit year (800 becomes
// 0800) and dots in every locale. The time is 24-hour hh:mm:ss with the locale's separator, a dot
// for Finnish, and 9.999 s becomes 09 with no rounding up. An invalid date gives two empty texts.
void TestFileTexts::dateAndTime_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<QString>("timeText");
    const QDateTime morning(QDate(2024, 3, 5), QTime(7, 8, 9, 999));
    QTest::newRow("two digits each") << morning << kEnglish << "05.03.2024" << "07:08:09";
    QTest::newRow("dots whatever the locale") << morning << kGerman << "05.03.2024" << "07:08:09";
    QTest::newRow("the locale's time separator") << morning << kFinnish << "05.03.2024" << "07.08.09";
    QTest::newRow("24 hours") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << kEnglish << "31.12.1999"
                              << "23:59:59";
    QTest::newRow("four-digit year") << QDateTime(QDate(800, 1, 2), QTime(0, 0)) << kEnglish << "02.01.0800"
                                     << "00:00:00";
    QTest::newRow("invalid") << QDateTime() << kEnglish << "" << "";
}

void TestFileTexts::dateAndTime()
{
    QFETCH(QDateTime, date);
    QFETCH(QLocale, locale);
    QFETCH(QString, dateText);
    QFETCH(QString, timeText);
    QCOMPARE(FileDateText(date), dateText);
    QCOMPARE(FileTimeText(date, locale), timeText);
    // The date cell puts the date above the time, so an invalid date gives just "\n".
    QCOMPARE(DateCellText(date, locale), dateText + "\n" + timeText);
}

// A picture's cell is the name, then on a second line the sides, the bracketed megapixels and the
// file size, joined by five spaces; a video's second line holds only the size.
void TestFileTexts::cells()
{
    TFilesData picture;
    picture.FileName = "/pictures/a b.jpg";
    picture.FileType = 0;
    picture.Width = 4000;
    picture.Height = 3000;
    picture.FileSize = 2621440;
    QCOMPARE(FileCellText(picture, kEnglish), "/pictures/a b.jpg\n4000 x 3000     [12.00 MP]     2,560 KB");
    QCOMPARE(FileCellText(picture, kGerman), "/pictures/a b.jpg\n4000 x 3000     [12,00 MP]     2.560 KB");

    picture.Width = picture.Height = 50000;
    picture.FileSize = -1;
    // Sides of 50000 x 50000 give 2500.00 MP with no group separator, and an unread size of -1
    // still shows as bytes.
    QCOMPARE(FileCellText(picture, kEnglish), "/pictures/a b.jpg\n50000 x 50000     [2500.00 MP]     -1 bytes");

    TFilesData video;
    video.FileName = "/videos/clip.mp4";
    video.FileType = 1;
    video.Width = 1920;  // never shown for a video
    video.Height = 1080;
    video.FileSize = 15990784;
    QCOMPARE(FileCellText(video, kEnglish), "/videos/clip.mp4\n15.25 MB");
}

QTEST_GUILESS_MAIN(TestFileTexts)
#include "tst_file_texts.moc"
