#include "platform/file_manager.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void ShowFileInFileManager(const QString& filePath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
}

void ShowFolderInFileManager(const QString& folderPath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folderPath));
}
