// Icons of files and folders from the desktop's icon theme, chosen by MIME type.
#pragma once

#include <QIcon>
#include <QMutex>
#include <QObject>
#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

class TSysImageList : public QObject {
    Q_OBJECT
public:
    enum TIconSize { isSmallIcons, isLargeIcons };

    explicit TSysImageList(QObject* parent = nullptr);

    // Index of the icon for `path`: a special folder (desktop, home, documents, ...) gets its
    // own icon, an existing file or folder the icon of its type, a missing file the icon of
    // its extension. 0, the plain file icon, when nothing better is found. The path is looked
    // at (one stat) on every call, so the icon follows the file; the file's content is never
    // read and no file is made. Main thread only.
    int ImageIndexOf(const QString& path, bool openIcon = false);
    // The icon of a file (there or not) by its name's extension alone, as ImageIndexOf gives
    // it for a regular or missing file; the path is never looked at, so a file server that
    // does not answer holds nothing up. Main thread only.
    int FileIndexByName(const QString& fileName);
    QIcon Icon(int index) const;
    // Theme name of the icon at `index` (empty for the style's own fallback icon).
    QString IconName(int index) const;
    int Count() const;

    TIconSize IconSize() const { return m_iconSize; }
    void SetIconSize(TIconSize size) { m_iconSize = size; }
    int IconPixels() const { return m_iconSize == isSmallIcons ? 16 : 32; }

    // Special folders: path without trailing "/" -> theme icon name; built once, on the first
    // lookup of a non-empty path, and never changed afterwards. Main thread only.
    bool SpecialFoldersBuilt() const { return m_special.has_value(); }
    QString SpecialFolderIconName(const QString& path);

    // True when the last path element has an extension (a dot that is not the path's first
    // character; a trailing dot is an empty extension) and no such file exists.
    static bool IsMissingFileWithExt(const QString& fileName);

private:
    // The icon theme and the plain file icon (index 0), set up on the first call.
    void ensurePlainIcon() const;
    // `kind`: the file type bits of the path's stat, 0 when there is no such file.
    int lookUp(const QString& path, mode_t kind, bool openIcon);
    int indexForNames(const QString& key, const QStringList& names);

    TIconSize m_iconSize = isSmallIcons;
    mutable QMutex m_lock;
    std::map<QString, int> m_byKey;  // MIME type or special-folder icon -> index
    struct Known {
        mode_t kind;  // what the path was when `index` was found for it
        int index;
    };
    std::map<QString, Known> m_byPath[2];  // path -> icon, without and with the open form
    struct Entry {
        QString name;
        QIcon icon;
    };
    std::optional<std::map<QString, QString>> m_special;
    mutable std::once_flag m_plainOnce;
    mutable std::vector<Entry> m_icons;  // from the first use on, the plain icon first
};
