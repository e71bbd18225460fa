/*
 * Builds the list's cell texts with integer arithmetic alone. A quotient is scaled to whole
 * hundredths in 128-bit unsigned integers and rounded half to even, then written digit by digit in
 * ASCII. Only the group and decimal separators come from the locale.
 */
#include "project/file_texts.h"

#include "core/common.h"

#include <algorithm>

namespace {

using u128 = unsigned __int128;

// Decimal digits of `value`, built from the last digit forwards; the do-while writes "0" for zero
// rather than an empty string.
QString asciiDigits(u128 value)
{
    QString digits;
    do {
        digits.prepend(QLatin1Char(char('0' + int(value % 10))));
        value /= 10;
    } while (value != 0);
    return digits;
}

// Digits in groups of three joined by the locale's group separator.
QString groupedDigits(u128 value, const QLocale& locale)
{
    QString digits = asciiDigits(value);
    const QString separator = locale.groupSeparator();
    // Inserting from the right keeps earlier positions valid: "1234567" gets a separator at 4,
    // then at 1, giving "1,234,567"; three digits or fewer get none.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    return digits;
}

// The same with the sign in front.
QString groupedNumber(int64_t value, const QLocale& locale)
{
    const bool negative = value < 0;
    // The magnitude is taken as -(value + 1) + 1 so that the most negative int64 is never negated
    // itself; -1 gives u128(0) + 1 = 1, written "-1".
    const QString digits = groupedDigits(negative ? u128(-(value + 1)) + 1 : u128(value), locale);
    return negative ? QLatin1Char('-') + digits : digits;
}

// value / divisor in hundredths, the last one rounded half to even.
u128 hundredths(u128 value, u128 divisor)
{
    const u128 scaled = value * 100;  // callers keep value below 2^120
    u128 result = scaled / divisor;
    const u128 rest = scaled % divisor;
    // Up when the remainder is above half the divisor, or exactly half with an odd quotient:
    // 15,000 pixels over 1,000,000 give 1 rest 500,000 and become 2 ("0.02"), while 5,000 give 0
    // rest 500,000 and stay 0.
    if (2 * rest > divisor || (2 * rest == divisor && (result & 1) != 0))
        ++result;
    return result;
}

QString twoDecimals(u128 hundredths, const QLocale& locale)
{
    const int cents = int(hundredths % 100);
    return asciiDigits(hundredths / 100) + locale.decimalPoint() + QLatin1Char(char('0' + cents / 10)) +
           QLatin1Char(char('0' + cents % 10));
}

// Two decimals, then trailing zeros and a trailing decimal separator dropped.
QString shortDecimals(u128 hundredths, const QLocale& locale)
{
    QString text = groupedDigits(hundredths / 100, locale);
    const int cents = int(hundredths % 100);
    // A zero second decimal is left out, and zero cents drop the separator too: 1550 hundredths
    // give "15.5", 1000 give "10".
    if (cents != 0) {
        text += locale.decimalPoint() + QLatin1Char(char('0' + cents / 10));
        if (cents % 10 != 0)
            text += QLatin1Char(char('0' + cents % 10));
    }
    return text;
}

}  // namespace

QString PictureSizeText(int64_t width, int64_t height)
{
    return QString::number(width) + QStringLiteral(" x ") + QString::number(height);
}

QString MegapixelsText(int64_t width, int64_t height, const QLocale& locale)
{
    const u128 pixels = u128(std::max<int64_t>(width, 0)) * u128(std::max<int64_t>(height, 0));
    return twoDecimals(hundredths(pixels, 1000000), locale) + QStringLiteral(" MP");
}

QString FileSizeText(int64_t bytes, const QLocale& locale)
{
    constexpr int64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
    if (bytes < KiB)
        return groupedNumber(bytes, locale) + QStringLiteral(" bytes");
    if (bytes < 10 * MiB)
        return groupedNumber(bytes / KiB, locale) + QStringLiteral(" KB");
    // One byte below 1 GiB gives 102,399 rest 1,048,476 hundredths of a MiB, which rounds up to
    // 102,400 and is written "1,024 MB".
    if (bytes < GiB)
        return shortDecimals(hundredths(u128(bytes), MiB), locale) + QStringLiteral(" MB");
    return shortDecimals(hundredths(u128(bytes), GiB), locale) + QStringLiteral(" GB");
}

QString FileDateText(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    const QDate d = date.date();
    return QString::asprintf("%02d.%02d.%04d", d.day(), d.month(), d.year());
}

QString FileTimeText(const QDateTime& date, const QLocale& locale)
{
    if (!date.isValid())
        return {};
    return SecondsToTimeStr(date.time().msecsSinceStartOfDay() / 1000, false, locale);
}

QString FileCellText(const TFilesData& entry, const QLocale& locale)
{
    QString text = entry.FileName + QLatin1Char('\n');
    // Any FileType other than 0 takes the video form, the size text alone.
    if (entry.FileType == 0)
        text += PictureSizeText(entry.Width, entry.Height) + QStringLiteral("     [") +
                MegapixelsText(entry.Width, entry.Height, locale) + QStringLiteral("]     ");
    return text + FileSizeText(entry.FileSize, locale);
}

QString DateCellText(const QDateTime& date, const QLocale& locale)
{
    // An invalid date gives a lone newline, both halves being empty.
    return FileDateText(date) + QLatin1Char('\n') + FileTimeText(date, locale);
}
