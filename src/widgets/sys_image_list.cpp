#include "widgets/sys_image_list.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>

#include <mutex>
#include <sys/stat.h>

namespace {

QString withoutTrailingSlash(QString p)
{
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

std::map<QString, QString> SpecialFolders()
{
    std::map<QString, QString> table;
    // The first folder added keeps a path shared by several: the desktop wins over home.
    const std::pair<QStandardPaths::StandardLocation, const char*> kLocations[] = {
        {QStandardPaths::DesktopLocation, "user-desktop"},
        {QStandardPaths::DocumentsLocation, "folder-documents"},
        {QStandardPaths::MusicLocation, "folder-music"},
        {QStandardPaths::PicturesLocation, "folder-pictures"},
        {QStandardPaths::MoviesLocation, "folder-videos"},
        {QStandardPaths::DownloadLocation, "folder-download"},
        {QStandardPaths::HomeLocation, "user-home"},
    };
    for (const auto& [loc, icon] : kLocations) {
        const QString p = withoutTrailingSlash(QStandardPaths::writableLocation(loc));
        if (!p.isEmpty())
            table.emplace(p, QString::fromLatin1(icon));
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        table.emplace(withoutTrailingSlash(data + QStringLiteral("/Trash")),
                      QStringLiteral("user-trash"));
    return table;
}

// Without a desktop session the icon theme may be unset: take an installed one.
void ensureIconTheme()
{
    if (QIcon::hasThemeIcon(QStringLiteral("folder")))
        return;
    // Platforms without a desktop theme (offscreen) search no system folders either.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList xdg = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                      QStringLiteral("icons"),
                                                      QStandardPaths::LocateDirectory);
    for (const QString& dir : xdg)
        if (!paths.contains(dir))
            paths << dir;
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    if (QIcon::hasThemeIcon(QStringLiteral("folder")))
        return;
    const char* const kThemes[] = {"Adwaita", "breeze", "gnome", "oxygen", "Tango", "hicolor"};
    for (const char* name : kThemes) {
        for (const QString& dir : QIcon::themeSearchPaths()) {
            if (QFile::exists(dir + QLatin1Char('/') + QLatin1String(name) +
                              QStringLiteral("/index.theme"))) {
                QIcon::setThemeName(QString::fromLatin1(name));
                if (QIcon::hasThemeIcon(QStringLiteral("folder")))
                    return;
            }
        }
    }
}

QString inodeType(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("inode/directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("inode/fifo");
    if (S_ISCHR(mode))
        return QStringLiteral("inode/chardevice");
    if (S_ISBLK(mode))
        return QStringLiteral("inode/blockdevice");
    if (S_ISSOCK(mode))
        return QStringLiteral("inode/socket");
    return {};
}

// The walk of the extension test: back from the end to the first dot or "/"; the path's
// first character is never looked at.
bool hasExtension(const QString& name)
{
    qsizetype i = name.size() - 1;
    while (i > 0 && name[i] != QLatin1Char('.') && name[i] != QLatin1Char('/'))
        --i;
    return i > 0 && name[i] == QLatin1Char('.');
}

}  // namespace

TSysImageList::TSysImageList(QObject* parent) : QObject(parent) {}

void TSysImageList::ensurePlainIcon() const
{
    // Set up on first use rather than at start, where reading the icon themes' index files
    // and making the first icon would delay the main window.
    std::call_once(m_plainOnce, [this] {
        ensureIconTheme();
        QIcon plain;
        QString plainName;
        for (const char* n : {"application-x-generic", "text-x-generic", "unknown"}) {
            if (QIcon::hasThemeIcon(QLatin1String(n))) {
                plainName = QString::fromLatin1(n);
                plain = QIcon::fromTheme(plainName);
                break;
            }
        }
        if (plain.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()))
            plain = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        QMutexLocker locker(&m_lock);
        m_icons.push_back({plainName, plain});
    });
}

QString TSysImageList::SpecialFolderIconName(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (!m_special)
        m_special = SpecialFolders();
    const auto it = m_special->find(withoutTrailingSlash(path));
    return it == m_special->end() ? QString() : it->second;
}

bool TSysImageList::IsMissingFileWithExt(const QString& fileName)
{
    if (!hasExtension(fileName))
        return false;
    struct stat st {};
    return ::stat(QFile::encodeName(fileName).constData(), &st) != 0;
}

int TSysImageList::indexForNames(const QString& key, const QStringList& names)
{
    QMutexLocker locker(&m_lock);
    if (const auto it = m_byKey.find(key); it != m_byKey.end())
        return it->second;
    int index = 0;
    for (const QString& name : names) {
        if (name.isEmpty() || !QIcon::hasThemeIcon(name))
            continue;
        if (name == m_icons[0].name)
            break;
        for (size_t i = 1; i < m_icons.size(); ++i)
            if (m_icons[i].name == name)
                index = int(i);
        if (index == 0) {
            m_icons.push_back({name, QIcon::fromTheme(name)});
            index = int(m_icons.size() - 1);
        }
        break;
    }
    m_byKey.emplace(key, index);
    return index;
}

int TSysImageList::ImageIndexOf(const QString& path, bool openIcon)
{
    ensurePlainIcon();
    if (path.isEmpty())
        return 0;
    // The path is looked at on every call, so the icon follows a file that goes away or
    // becomes a folder. What that answer leads to (the type by name, the theme's icon) is
    // kept per path and kind of file, so a repaint costs one stat per row.
    struct stat st {};
    const mode_t kind = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
    auto& known = m_byPath[openIcon ? 1 : 0];
    {
        QMutexLocker locker(&m_lock);
        if (const auto it = known.find(path); it != known.end() && it->second.kind == kind)
            return it->second.index;
    }
    const int index = lookUp(path, kind, openIcon);
    QMutexLocker locker(&m_lock);
    known.insert_or_assign(path, Known{kind, index});
    return index;
}

int TSysImageList::FileIndexByName(const QString& fileName)
{
    ensurePlainIcon();
    if (fileName.isEmpty())
        return 0;
    // Kept as for a missing file: a regular file's icon is the one its extension gives too.
    auto& known = m_byPath[0];
    {
        QMutexLocker locker(&m_lock);
        if (const auto it = known.find(fileName); it != known.end() && it->second.kind == 0)
            return it->second.index;
    }
    const int index = lookUp(fileName, 0, false);
    QMutexLocker locker(&m_lock);
    known.insert_or_assign(fileName, Known{0, index});
    return index;
}

int TSysImageList::lookUp(const QString& path, mode_t kind, bool openIcon)
{
    if (const QString special = SpecialFolderIconName(path); !special.isEmpty()) {
        const QStringList names = openIcon ? QStringList{special, QStringLiteral("folder-open"),
                                                         QStringLiteral("folder")}
                                           : QStringList{special, QStringLiteral("folder")};
        return indexForNames(QStringLiteral("special:") + special + (openIcon ? "+open" : ""),
                             names);
    }

    static const QMimeDatabase db;
    QString mimeName;
    if (kind != 0) {
        mimeName = inodeType(kind);
    } else {
        // A missing file: only its extension tells its type.
        if (!hasExtension(path))
            return 0;
    }
    QMimeType mime;
    if (mimeName.isEmpty())
        mime = db.mimeTypesForFileName(path).value(0);  // the name only, the file never looked at
    else
        mime = db.mimeTypeForName(mimeName);
    if (!mime.isValid() || mime.isDefault())
        return 0;

    QStringList names;
    const bool folder = mime.name() == QLatin1String("inode/directory");
    if (folder)
        names << (openIcon ? QStringLiteral("folder-open") : QStringLiteral("folder"))
              << QStringLiteral("folder");
    names << mime.iconName() << mime.genericIconName();
    for (const QString& parentName : mime.parentMimeTypes()) {
        const QMimeType parent = db.mimeTypeForName(parentName);
        if (parent.isValid() && !parent.isDefault())
            names << parent.iconName() << parent.genericIconName();
    }
    return indexForNames(mime.name() + (folder && openIcon ? "+open" : ""), names);
}

QIcon TSysImageList::Icon(int index) const
{
    ensurePlainIcon();
    QMutexLocker locker(&m_lock);
    if (index < 0 || size_t(index) >= m_icons.size())
        return {};
    return m_icons[size_t(index)].icon;
}

QString TSysImageList::IconName(int index) const
{
    ensurePlainIcon();
    QMutexLocker locker(&m_lock);
    if (index < 0 || size_t(index) >= m_icons.size())
        return {};
    return m_icons[size_t(index)].name;
}

int TSysImageList::Count() const
{
    ensurePlainIcon();
    QMutexLocker locker(&m_lock);
    return int(m_icons.size());
}
