/*
 * Shared helpers: a monitor name list kept sorted and free of duplicates under a case-insensitive
 * collation, time-of-day text that uses the locale's own hour separator, and file opening that
 * accepts regular files only. It also maps numeric language ids and locale query codes onto Qt's
 * QLocale, and does integer multiply-divide with rounding, on which all the DPI scaling from 96
 * rests. The functions share no state apart from the collator, which is built once.
 */
#include "core/common.h"

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <langinfo.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>



// Semicolon-separated upper-case wildcard masks, each one ending in ';'.
const char* const kImageFileMasks =
    "*.PNG;*.JPEG;*.JPG;*.JPE;*.TIF;*.TIFF;*.GIF;*.JIF;*.JFIF;*.PCX;*.BMP;*.DIB;*.RLE;*.WBMP;"
    "*.JP2;*.J2K;*.JPC;*.J2C;*.WEBP;";
const char* const kVideoFileMasks =
    "*.MPG;*.MPEG;*.M1V;*.M2V;*.MP4;*.M4V;*.3GP;*.3G2;*.3GP2;*.WMV;*.ASF;*.MOV;*.AVI;*.MKV;"
    "*.264;*.265;*.H264;*.H265;*.WEBM;*.MTS;*.VOB;*.TS;*.M2T;*.M2TS;";

// The collator is built once, from the system locale at the first call, so later locale changes
// are not seen. Numeric mode is off, so "Monitor 10" sorts before "Monitor 2".
int TMonitorNameList::Compare(const QString& a, const QString& b)
{
    static const QCollator collator = [] {
        QCollator c(QLocale::system());
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        return c;
    }();
    const int r = collator.compare(a, b);
    if (r != 0)
        return r;
    // Collators may tell case apart at a late level; the list must not.
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// A linear scan using Compare, so "DISPLAY" finds "display". Returns -1 when no entry matches.
int TMonitorNameList::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (Compare(m_items[i].name, name) == 0)
            return int(i);
    return -1;
}

// A name already present under Compare returns the existing index, and obj is destroyed with the
// parameter. Otherwise lower_bound keeps m_items sorted, and the returned index is the sorted
// position: adding "b" to {A, C} returns 1 and moves C to index 2.
int TMonitorNameList::AddObject(const QString& name, std::unique_ptr<TIntObj> obj)
{
    const int found = IndexOf(name);
    if (found >= 0)
        return found;
    auto pos = std::lower_bound(m_items.begin(), m_items.end(), name,
                                [](const Entry& e, const QString& n) { return Compare(e.name, n) < 0; });
    pos = m_items.insert(pos, Entry{name, std::move(obj)});
    return int(pos - m_items.begin());
}

QChar TimeSeparatorOf(const QLocale& locale)
{
    // The character right after the hour field of the short time format ("H.mm" gives ".").
    // Long formats may spell the fields out ("H時mm分ss秒"), so they are not asked. A letter,
    // a quoted literal or a blank after the hours means the locale has no separator.
    const QString fmt = locale.timeFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        // Each quote toggles literal text, so an 'h' inside quotes is not taken as the hour field.
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || (c != QLatin1Char('h') && c != QLatin1Char('H')))
            continue;
        // Skips the whole hour field, so "HH" is passed over as one unit before the next character
        // is read.
        while (i < fmt.size() && (fmt[i] == QLatin1Char('h') || fmt[i] == QLatin1Char('H')))
            ++i;
        // The format's end, a letter, a blank or a quote all fall back to ':'. "hh 'h' mm" gives
        // ':', while "HH:mm" gives ':' from the format itself.
        if (i >= fmt.size() || fmt[i].isLetter() || fmt[i].isSpace() || fmt[i] == QLatin1Char('\''))
            break;
        return fmt[i];
    }
    return QLatin1Char(':');
}

// Gives a time of day that wraps at 24 hours. Non-finite input and values beyond 1e15 s become 0.
// For example, 3725.5 s gives 3725500 ms, then msec 500, sec 5, min 2 and hour 1, which is
// "01:02:05.500" with milliseconds.
QString SecondsToTimeStr(double seconds, bool withMilliseconds, const QLocale& locale)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        seconds = 0;
    double ms = std::fmod(seconds * 1000.0, 86400000.0);
    // Negative values wrap backwards: -1 s gives 86399000 ms, which is "23:59:59".
    if (ms < 0)
        ms += 86400000.0;
    // Whole milliseconds, as a date-time value turns into a time of day.
    auto total = static_cast<int64_t>(std::llround(ms)) % 86400000;
    const int msec = int(total % 1000);
    total /= 1000;
    const int sec = int(total % 60);
    const int min = int((total / 60) % 60);
    const int hour = int(total / 3600);
    const QChar timeSep = TimeSeparatorOf(locale);
    // Built piece by piece: a chained arg() would read "%4" before "02" as "%402".
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString s = two(hour) + timeSep + two(min) + timeSep + two(sec);
    if (withMilliseconds)
        s += QStringLiteral(".%1").arg(msec, 3, 10, QLatin1Char('0'));
    return s;
}

QString SecondsToTimeStr(double seconds, bool withMilliseconds)
{
    return SecondsToTimeStr(seconds, withMilliseconds, QLocale::system());
}

// Returns an open descriptor that the caller must close, or -1 with the reason written to *why
// when why is not null.
int OpenRegularFile(const QString& fileName, QString* why)
{
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return -1;
    };
    if (fileName.isEmpty())
        return fail(qt_error_string(ENOENT));
    const QByteArray path = QFile::encodeName(fileName);
    // Look before opening: a FIFO or a device must not be opened at all.
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return fail(qt_error_string(errno));
    if (S_ISDIR(st.st_mode))
        return fail(QStringLiteral("it is a folder"));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("it is not a regular file"));
    // O_NONBLOCK: should the name be swapped for a FIFO meanwhile, opening must not wait.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(qt_error_string(errno));
    // The second check on the open descriptor catches a name that was replaced by something other
    // than a regular file between stat and open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("it is not a regular file"));
    }
    return fd;
}

// Returns -1 for anything OpenRegularFile refuses. The size comes from fstat on the open
// descriptor, so the file measured is the file checked.
int64_t FileSizeByName(const QString& fileName)
{
    const int fd = OpenRegularFile(fileName);
    if (fd < 0)
        return -1;
    struct stat st {};
    const int64_t result = ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    ::close(fd);
    return result;
}

QString GetLanguageNameByLCID(int lcid)
{
    struct Row {
        int id;
        const char16_t* name;
    };
    static constexpr Row kRows[] = {
        {1, u"Arabic"},
        {4, u"Chinese (Simplified)– China"},
        {9, u"English"},
        {1025, u"Arabic – Saudi Arabia"},
        {1026, u"Bulgarian"},
        {1027, u"Catalan"},
        {1028, u"Chinese (Traditional) – Taiwan"},
        {1029, u"Czech"},
        {1030, u"Danish"},
        {1031, u"German – Germany"},
        {1032, u"Greek"},
        {1033, u"English – United States"},
        {1034, u"Spanish – Traditional Sort"},
        {1035, u"Finnish"},
        {1036, u"French – France"},
        {1037, u"Hebrew"},
        {1038, u"Hungarian"},
        {1039, u"Icelandic"},
        {1040, u"Italian – Italy"},
        {1041, u"Japanese"},
        {1042, u"Korean"},
        {1043, u"Dutch – Netherlands"},
        {1044, u"Norwegian – Bokmal"},
        {1045, u"Polish"},
        {1046, u"Portuguese – Brazil"},
        {1047, u"Rhaeto-Romanic"},
        {1048, u"Romanian"},
        {1049, u"Russian"},
        {1050, u"Croatian"},
        {1051, u"Slovak"},
        {1052, u"Albanian"},
        {1053, u"Swedish"},
        {1054, u"Thai"},
        {1055, u"Turkish"},
        {1056, u"Urdu"},
        {1057, u"Indonesian"},
        {1058, u"Ukrainian"},
        {1059, u"Belarusian"},
        {1060, u"Slovenian"},
        {1061, u"Estonian"},
        {1062, u"Latvian"},
        {1063, u"Lithuanian"},
        {1065, u"Persian"},
        {1066, u"Vietnamese"},
        {1069, u"Basque (Basque) – Basque"},
        {1070, u"Serbian"},
        {1071, u"Macedonian (FYROM)"},
        {1072, u"Sutu"},
        {1073, u"Tsonga"},
        {1074, u"Tswana"},
        {1076, u"Xhosa"},
        {1077, u"Zulu"},
        {1078, u"Afrikaans"},
        {1080, u"Faeroese"},
        {1081, u"Hindi"},
        {1082, u"Maltese"},
        {1084, u"Scottish Gaelic (United Kingdom)"},
        {1085, u"Yiddish"},
        {1086, u"Malay – Malaysia"},
        {2049, u"Arabic – Iraq"},
        {2052, u"Chinese (Simplified) – PRC"},
        {2055, u"German – Switzerland"},
        {2057, u"English – United Kingdom"},
        {2058, u"Spanish – Mexico"},
        {2060, u"French – Belgium"},
        {2064, u"Italian – Switzerland"},
        {2067, u"Dutch – Belgium"},
        {2068, u"Norwegian – Nynorsk"},
        {2070, u"Portuguese – Portugal"},
        {2072, u"Romanian – Moldova"},
        {2073, u"Russian – Moldova"},
        {2074, u"Serbian – Latin"},
        {2077, u"Swedish – Finland"},
        {3073, u"Arabic – Egypt"},
        {3076, u"Chinese (Traditional) – Hong Kong SAR"},
        {3079, u"German – Austria"},
        {3081, u"English – Australia"},
        {3082, u"Spanish – International Sort"},
        {3084, u"French – Canada"},
        {3098, u"Serbian – Cyrillic"},
        {4097, u"Arabic – Libya"},
        {4100, u"Chinese (Simplified) – Singapore"},
        {4103, u"German – Luxembourg"},
        {4105, u"English – Canada"},
        {4106, u"Spanish – Guatemala"},
        {4108, u"French – Switzerland"},
        {5121, u"Arabic – Algeria"},
        {5127, u"German – Liechtenstein"},
        {5129, u"English – New Zealand"},
        {5130, u"Spanish – Costa Rica"},
        {5132, u"French – Luxembourg"},
        {6145, u"Arabic – Morocco"},
        {6153, u"English – Ireland"},
        {6154, u"Spanish – Panama"},
        {7169, u"Arabic – Tunisia"},
        {7177, u"English – South Africa"},
        {7178, u"Spanish – Dominican Republic"},
        {8193, u"Arabic – Oman"},
        {8201, u"English – Jamaica"},
        {8202, u"Spanish – Venezuela"},
        {9217, u"Arabic – Yemen"},
        {9226, u"Spanish – Colombia"},
        {10241, u"Arabic – Syria"},
        {10249, u"English – Belize"},
        {10250, u"Spanish – Peru"},
        {11265, u"Arabic – Jordan"},
        {11273, u"English – Trinidad"},
        {11274, u"Spanish – Argentina"},
        {12289, u"Arabic – Lebanon"},
        {12298, u"Spanish – Ecuador"},
        {13313, u"Arabic – Kuwait"},
        {13322, u"Spanish – Chile"},
        {14337, u"Arabic – U.A.E."},
        {14346, u"Spanish – Uruguay"},
        {15361, u"Arabic – Bahrain"},
        {15370, u"Spanish – Paraguay"},
        {16385, u"Arabic – Qatar"},
        {16394, u"Spanish – Bolivia"},
        {17418, u"Spanish – El Salvador"},
        {18442, u"Spanish – Honduras"},
        {19466, u"Spanish – Nicaragua"},
        {20490, u"Spanish – Puerto Rico"},
    };
    // A linear scan of the table. Any id that is not listed gives "Unknown".
    for (const Row& r : kRows)
        if (r.id == lcid)
            return QString::fromUtf16(r.name);
    return QStringLiteral("Unknown");
}

// Answers the listed query codes from the system QLocale; any other code gives an empty string.
// Both code page cases give the C library's codeset name, for example "UTF-8".
QString GetSystemLocaleInfo(int lcType)
{
    const QLocale loc = QLocale::system();
    QString v;
    switch (lcType) {
    case 0x0003:  // abbreviated language name
        // The three-letter ISO 639-2 code in upper case, for example "ENG" for English.
        v = QLocale::languageToCode(loc.language(), QLocale::ISO639Part2).toUpper();
        break;
    case 0x0004:  // native language name
        v = loc.nativeLanguageName();
        break;
    case 0x0007:  // abbreviated country name
    case 0x005A:  // ISO 3166 country name
        v = QLocale::territoryToCode(loc.territory());
        break;
    case 0x0008:  // native country name
        v = loc.nativeTerritoryName();
        break;
    case 0x0059:  // ISO 639 language name
        // The two-letter code, for example "en".
        v = QLocale::languageToCode(loc.language(), QLocale::ISO639Part1);
        break;
    case 0x000B:  // default OEM code page
    case 0x1004:  // default ANSI code page
        v = QString::fromLocal8Bit(nl_langinfo(CODESET));
        break;
    case 0x1001:  // English language name
        v = QLocale::languageToString(loc.language());
        break;
    case 0x1002:  // English country name
        v = QLocale::territoryToString(loc.territory());
        break;
    default:  // including the country's telephone code, which Linux does not know
        break;
    }
    // The answer's buffer holds 18 characters.
    return v.size() > 18 ? QString() : v;
}

// Computes a*b/c with the product held in 64 bits, so it cannot overflow before the division.
// Returns -1 when c is 0 or the result does not fit in an int.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t num = int64_t(a) * int64_t(b);
    int64_t q = num / c;
    const int64_t r = num % c;
    // Round half away from zero.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -int64_t(c) : int64_t(c)))
        q += ((num < 0) != (c < 0)) ? -1 : 1;
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return int(q);
}

// Scales a value given at 96 dpi. For example, 10 at 144 gives 15, and 11 at 120 gives 13.75,
// which rounds to 14.
int ScaleByDPI(int value, int dpi)
{
    return MulDiv(value, dpi, 96);
}

QPoint ScaleByDPI(QPoint value, int dpi)
{
    return {ScaleByDPI(value.x(), dpi), ScaleByDPI(value.y(), dpi)};
}

QSize ScaleByDPI(QSize value, int dpi)
{
    return {ScaleByDPI(value.width(), dpi), ScaleByDPI(value.height(), dpi)};
}

QRect ScaleByDPI(const QRect& value, int dpi)
{
    // The edges, not the width and height: rectangles that meet at 96 still meet when scaled.
    const QPoint topLeft = ScaleByDPI(value.topLeft(), dpi);
    // At 144 dpi, x 0 with width 1 ends at 2, and x 1 with width 1 starts at 2 with width 1. The
    // two still meet.
    const QPoint end = ScaleByDPI(QPoint(value.x() + value.width(), value.y() + value.height()), dpi);
    return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

QMargins ScaleByDPI(const QMargins& value, int dpi)
{
    return {ScaleByDPI(value.left(), dpi), ScaleByDPI(value.top(), dpi), ScaleByDPI(value.right(), dpi),
            ScaleByDPI(value.bottom(), dpi)};
}

// NaN and infinities give 0. Values beyond ±9.2e18 saturate to the int64 limits instead of being
// cast out of range. For example, 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2.
int64_t RoundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= 9.2e18 || v <= -9.2e18)
        return v > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::nearbyint(v));  // default FE_TONEAREST: halves to even
}
