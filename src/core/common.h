// Shared records, globals and small helpers used across the program.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>


// Payload hung on a string-list entry: one integer.
struct TIntObj {
    explicit TIntObj(int v = 0) : Value(v) {}
    int32_t Value;
};

// Payload hung on a string-list entry: one string.
struct TStrObj {
    explicit TStrObj(QString v = {}) : Value(std::move(v)) {}
    QString Value;
};

// One entry of a project file list.
struct TFilesData {
    QString FileName;
    int64_t FileSize = 0;          // bytes, -1 when unreadable
    QDateTime FileDate;            // last write, local time
    std::shared_ptr<QImage> Thumbnail;  // preview picture, owned by the entry
    bool ThumbnailRequested = false;
    int32_t PauseTime = 0;         // 15 for an added image, 0 for a video
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FileType = 0;          // 0 image, 1 video
    bool FileSelectedForShow = false;
    // No file was there when the entry was read (a settings load): size, picture size and
    // date are unknown until it is read again, and the list says so instead.
    bool FileMissing = false;
    // Read from the settings: whether the file is there, its size, date and picture size are
    // still to be read (on a worker, never on the main thread); the list shows the name alone.
    bool FactsUnread = false;
};

// Sorted, case-insensitive list of monitor device names; adding a name that is already
// present (in any letter case) is ignored and keeps the old entry with its object.
class TMonitorNameList {
public:
    struct Entry {
        QString name;
        std::unique_ptr<TIntObj> obj;
    };
    // Returns the index of the entry (new or already present).
    int AddObject(const QString& name, std::unique_ptr<TIntObj> obj);
    int IndexOf(const QString& name) const;
    int Count() const { return int(m_items.size()); }
    const QString& Strings(int i) const { return m_items.at(size_t(i)).name; }
    TIntObj* Objects(int i) const { return m_items.at(size_t(i)).obj.get(); }
    void Clear() { m_items.clear(); }
    // Locale-aware, case-insensitive order used by the list.
    static int Compare(const QString& a, const QString& b);

private:
    std::vector<Entry> m_items;
};



// The program's mask lists of the pictures and videos it takes ("*.PNG;*.JPEG;...;").
extern const char* const kImageFileMasks;
extern const char* const kVideoFileMasks;
inline QString ImageFileMasks() { return QString::fromLatin1(kImageFileMasks); }
inline QString VideoFileMasks() { return QString::fromLatin1(kVideoFileMasks); }

// "hh:nn:ss" or "hh:nn:ss.zzz" of the time of day that lies `seconds` after midnight,
// with the locale's time separator.
QString SecondsToTimeStr(double seconds, bool withMilliseconds);
// The same with the time separator of `locale`.
QString SecondsToTimeStr(double seconds, bool withMilliseconds, const QLocale& locale);
// The character a locale's short time format puts between hours and minutes (":" when it
// has none).
QChar TimeSeparatorOf(const QLocale& locale);
// Opens a regular file for reading without ever blocking: a folder, FIFO, socket or device
// is refused before it is opened. Returns the descriptor (the caller closes it), or -1 with
// the reason in `why`.
int OpenRegularFile(const QString& fileName, QString* why = nullptr);
// Size of a regular file in bytes; -1 for anything that cannot be opened or is no
// regular file (never blocks on a FIFO or device).
int64_t FileSizeByName(const QString& fileName);
// English name of a Windows language identifier, "Unknown" when not listed.
QString GetLanguageNameByLCID(int lcid);
// Locale facts by Windows LCTYPE number; empty when unknown or longer than 18 characters.
QString GetSystemLocaleInfo(int lcType);
// A size given at 96 pixels per inch, scaled to `dpi` (rounded like MulDiv).
int ScaleByDPI(int value, int dpi);
// The same for each number of a point, size or margins, and for each edge of a rectangle (so
// that rectangles that meet at 96 meet at every resolution).
QPoint ScaleByDPI(QPoint value, int dpi);
QSize ScaleByDPI(QSize value, int dpi);
QRect ScaleByDPI(const QRect& value, int dpi);
QMargins ScaleByDPI(const QMargins& value, int dpi);
// Windows MulDiv: a*b/c rounded half away from zero; -1 on overflow or c == 0.
int MulDiv(int a, int b, int c);
// Whole-number rounding with halves going to the even neighbour.
int64_t RoundHalfEven(double v);
