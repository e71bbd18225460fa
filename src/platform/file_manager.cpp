#include "platform/file_manager.h"

#include "platform/started_programs.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr auto FileManagerService = "org.freedesktop.FileManager1";
constexpr auto FileManagerPath = "/org/freedesktop/FileManager1";
constexpr auto FileManagerInterface = "org.freedesktop.FileManager1";
// Long enough for the bus to start a file manager that is not running yet; a service that
// has not answered by then is taken for dead and the fallback opens the folder.
constexpr int ReplyTimeoutMs = 10000;

void OpenFolder(const QString& folder, const FileManagerDone& done)
{
    // False when the desktop's opener could not be found or started.
    const bool opened = OpenWithDesktop(QUrl::fromLocalFile(folder));
    if (done)
        done(opened ? FileManagerRoute::Fallback : FileManagerRoute::Nothing);
}

// Sends `method`(uris, startup id) to the file manager without waiting for its answer; an
// error answer (no such service, no answer in time) opens `fallbackFolder` instead.
void AskFileManager(const char* method, const QString& path, const QString& fallbackFolder, FileManagerDone done)
{
    if (path.isEmpty() || !QCoreApplication::instance())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(fallbackFolder, done);
        return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(FileManagerService, FileManagerPath, FileManagerInterface, method);
    message << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Parented to the application, so a request still open at exit is freed with it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, ReplyTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallbackFolder, done = std::move(done)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (w->isError())
                             OpenFolder(fallbackFolder, done);
                         else if (done)
                             done(FileManagerRoute::FileManager);
                     });
}

}  // namespace

void ShowFileInFileManager(const QString& filePath, FileManagerDone done)
{
    if (filePath.isEmpty())
        return;
    const QFileInfo file(filePath);
    AskFileManager("ShowItems", file.absoluteFilePath(), file.absolutePath(), std::move(done));
}

void ShowFolderInFileManager(const QString& folderPath, FileManagerDone done)
{
    if (folderPath.isEmpty())
        return;
    const QString folder = QFileInfo(folderPath).absoluteFilePath();
    AskFileManager("ShowFolders", folder, folder, std::move(done));
}

void OpenFileManager(FileManagerDone done)
{
    ShowFolderInFileManager(QDir::homePath(), std::move(done));
}
