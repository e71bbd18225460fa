/*
 * Matches file names against semicolon-separated "*.ext" masks and builds file-dialog filters from
 * them. It also fills TFilesData entries with size, date and, for type 0, image dimensions.
 * MakeFileEntry makes a new entry for an existing regular file. ReadFileFacts refreshes a given
 * entry, marks it missing when its path is gone, and rejects paths that exist but are not files.
 * Both use readFacts.
 */
#include "project/file_entry.h"

#include "imaging/image_io.h"

#include <QFileInfo>

QStringList MaskExtensions(const QString& masks)
{
    // Only masks of the form "*.ext" with a non-empty extension count, so "*.jpg; *.PNG;*;x.txt"
    // gives JPG and PNG.
    QStringList extensions;
    for (const QString& mask : masks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString m = mask.trimmed();
        if (m.startsWith(QLatin1String("*.")) && m.size() > 2)
            extensions << m.mid(2).toUpper();
    }
    return extensions;
}

bool MatchesFileMasks(const QString& fileName, const QString& masks)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash, or a trailing dot, means no extension, so "dir.v2/clip" and
    // "clip." never match.
    if (dot <= slash || dot == fileName.size() - 1)
        return false;
    const QStringView extension = QStringView(fileName).mid(dot + 1);
    // Walk the masks in place: this runs for every dropped name.
    for (QStringView mask : QStringView(masks).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        mask = mask.trimmed();
        // The comparison ignores case, so "*.JPG" matches "a.jpg".
        if (mask.startsWith(QLatin1String("*.")) && mask.mid(2).compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString DialogNameFilter(const QString& title, const QString& masks)
{
    QStringList patterns;
    for (const QString& extension : MaskExtensions(masks))
        patterns << QStringLiteral("*.") + extension.toLower() << QStringLiteral("*.") + extension;
    return title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace {

// The facts of a regular file `d` names.
void readFacts(TFilesData& d, const QFileInfo& info)
{
    d.FileSize = FileSizeByName(d.FileName);
    d.FileDate = info.lastModified();
    // Dimensions are read only for type 0 entries. An invalid size leaves Width and Height as they
    // were.
    if (d.FileType == 0) {
        const QSize size = ReadImageSize(d.FileName);
        if (size.isValid()) {
            d.Width = size.width();
            d.Height = size.height();
        }
    }
}

}  // namespace

std::optional<TFilesData> MakeFileEntry(const QString& fileName, int fileType)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return std::nullopt;
    TFilesData d;
    d.FileName = fileName;
    // Any type other than 1 becomes 0. Type 0 entries get a pause time of 15, and type 1 entries
    // get 0.
    d.FileType = fileType == 1 ? 1 : 0;
    d.PauseTime = d.FileType == 0 ? 15 : 0;
    readFacts(d, info);
    return d;
}

std::optional<TFilesData> ReadFileFacts(TFilesData entry)
{
    const QFileInfo info(entry.FileName);
    entry.FactsUnread = false;
    // A missing path still yields an entry, with size -1, a null date and zero dimensions.
    entry.FileMissing = !info.exists();
    if (entry.FileMissing) {
        entry.FileSize = -1;
        entry.FileDate = QDateTime();
        entry.Width = entry.Height = 0;
        return entry;
    }
    if (!info.isFile())
        return std::nullopt;
    readFacts(entry, info);
    return entry;
}
