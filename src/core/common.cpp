#include "core/common.h"

#include <QCollator>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

QString Program_Dir;
QString Program_WorkSpace;
QString Program_WorkSpaceSettings;
QString Program_WorkSpaceSettingsFN;
QString Program_WorkSpaceLog;
QString Program_WorkSpaceLogFN;

TMonitorNameList MonitorNames;
int64_t PerfFrequency = 0;
QString ImageFileMasks;
QString VideoFileMasks;
std::unique_ptr<nlohmann::ordered_json> LangJSON;
QString CurrentLanguage;
TSettings* Settings = nullptr;
int ScreenDPI = 96;
TMyMonitorsScreen* MonitorsScreenV = nullptr;
TMyMonitorsScreen* MonitorsScreenH = nullptr;

const char* const kImageFileMasks =
    "*.PNG;*.JPEG;*.JPG;*.JPE;*.TIF;*.TIFF;*.GIF;*.JIF;*.JFIF;*.PCX;*.BMP;*.DIB;*.RLE;*.WBMP;"
    "*.JP2;*.J2K;*.JPC;*.J2C;*.WEBP;";
const char* const kVideoFileMasks =
    "*.MPG;*.MPEG;*.M1V;*.M2V;*.MP4;*.M4V;*.3GP;*.3G2;*.3GP2;*.WMV;*.ASF;*.MOV;*.AVI;*.MKV;"
    "*.264;*.265;*.H264;*.H265;*.WEBM;*.MTS;*.VOB;*.TS;*.M2T;*.M2TS;";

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

int TMonitorNameList::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (Compare(m_items[i].name, name) == 0)
            return int(i);
    return -1;
}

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

QString SecondsToTimeStr(double seconds, bool withMilliseconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    double ms = std::fmod(seconds * 1000.0, 86400000.0);
    if (ms < 0)
        ms += 86400000.0;
    // Whole milliseconds, as a date-time value turns into a time of day.
    auto total = static_cast<int64_t>(std::llround(ms)) % 86400000;
    const int msec = int(total % 1000);
    total /= 1000;
    const int sec = int(total % 60);
    const int min = int((total / 60) % 60);
    const int hour = int(total / 3600);
    QString sep = QLocale::system().timeFormat(QLocale::ShortFormat);
    // The locale's separator is the first character between the hour and minute fields.
    QChar timeSep = QLatin1Char(':');
    for (int i = 0; i < sep.size(); ++i) {
        if (sep[i] != QLatin1Char('h') && sep[i] != QLatin1Char('H')) {
            if (i > 0) { timeSep = sep[i]; }
            break;
        }
    }
    QString s = QStringLiteral("%1%4%2%4%3")
                    .arg(hour, 2, 10, QLatin1Char('0'))
                    .arg(min, 2, 10, QLatin1Char('0'))
                    .arg(sec, 2, 10, QLatin1Char('0'))
                    .arg(timeSep);
    if (withMilliseconds)
        s += QStringLiteral(".%1").arg(msec, 3, 10, QLatin1Char('0'));
    return s;
}

int64_t FileSizeByName(const QString& fileName)
{
    if (fileName.isEmpty())
        return -1;
    const QByteArray path = fileName.toLocal8Bit();
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    int64_t result = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        result = static_cast<int64_t>(st.st_size);
    ::close(fd);
    return result;
}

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

int ScaleByDPI(int value)
{
    return MulDiv(value, ScreenDPI, 96);
}

int64_t RoundHalfEven(double v)
{
    return static_cast<int64_t>(std::nearbyint(v));  // default FE_TONEAREST: halves to even
}
