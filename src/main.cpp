#include "widgets/data_module.h"
#include "widgets/msgbox.h"
#include "core/common.h"
#include "core/lang.h"
#include "core/workspace.h"
#include "platform/device_pixels.h"
#include "platform/display_loss.h"
#include "platform/single_instance.h"
#include "platform/standard_fds.h"
#include "platform/termination_signals.h"
#include "platform/x11_session.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QScreen>
#include <QThread>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <malloc.h>

namespace {

// A change the main window has not written yet goes to disk when the process ends without
// the main loop returning: Qt ends the program with exit() when its X connection breaks.
// Only on the main thread, where the window lives; not once the application is gone.
void saveWaitingChanges()
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<TfMain*>(w))
            main->SavePendingChanges();
}

void endAfterSaving()
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return;
    saveWaitingChanges();
    // The players' threads still run and hold a dead connection: tearing down the
    // program's statics under them crashes. Nothing else is left to write.
    std::_Exit(1);
}

// Takes the lock at `path` (the runtime folder's when empty). An end signal before the close
// path can save anything removes what the lock made of it, and nothing else.
std::unique_ptr<SingleInstanceGuard> takeLock(const QString& path = {})
{
    return std::make_unique<SingleInstanceGuard>(path, &TTerminationSignals::RemoveOnEarlyEnd);
}

// What keeps a lock from being made, in the interface's language; empty when nothing does.
QString lockProblem(const SingleInstanceGuard& lock, const TLanguage& language)
{
    QString reason;
    switch (lock.Blocked()) {
    case SingleInstanceGuard::Obstacle::None:
        return {};
    case SingleInstanceGuard::Obstacle::Folder:
        reason = language.TextOr(LangText::LockIsFolder, QStringLiteral("a folder stands in its place"));
        break;
    case SingleInstanceGuard::Obstacle::SymbolicLink:
        reason = language.TextOr(LangText::LockIsSymbolicLink, QStringLiteral("a symbolic link stands in its place"));
        break;
    case SingleInstanceGuard::Obstacle::OtherFile:
        reason = language.TextOr(LangText::LockIsOtherFile,
                                 QStringLiteral("a named pipe, a device or a socket stands in its place"));
        break;
    case SingleInstanceGuard::Obstacle::Unopenable:
        reason = language.TextOr(LangText::LockUnopenable, QStringLiteral("the file there cannot be opened (%1)"))
                     .arg(qt_error_string(lock.Error()));
        break;
    case SingleInstanceGuard::Obstacle::FolderRefuses:
        reason = language.TextOr(LangText::LockFolderRefuses, QStringLiteral("its folder takes no new file (%1)"))
                     .arg(qt_error_string(lock.Error()));
        break;
    }
    return language
        .TextOr(LangText::LockCannotBeMade,
                QStringLiteral("The lock file %1 cannot be made:\n%2\n\nVantrelo does not start."))
        .arg(lock.LockPath(), reason);
}

// The start ends here: `text` on standard error and in a notice without an owner window.
int refuseStart(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    ShowNotice(nullptr, text);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    // First of all: descriptors 0-2 stay taken (by /dev/null where they are closed), so a
    // library that closes standard input never closes one of our connections instead.
    KeepStandardFdsOpen();
    // A logout, `kill` or Ctrl+C from here on ends the program cleanly: at once while there
    // is nothing to save, through the close path from the moment the projects are loaded.
    TTerminationSignals::InstallEarly();
    KeepWritesToGoneConnectionsFromEndingTheProcess();
    // Before any thread: glibc gives every thread that allocates an arena of its own, and the
    // player's threads, new with every video, leave their arenas filled behind them; the
    // program's memory then grows all day. Two arenas keep it flat.
    mallopt(M_ARENA_MAX, 2);
    // X11 only: window placement, capture, the hot key and video embedding need it.
    if (const QString noX11 = UseX11Platform(); !noX11.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(noX11));
        return 1;
    }
    // Count device pixels everywhere: monitor rectangles, windows, cursor and captures; no
    // scale factor of the environment in between (sizes and fonts follow Xft.dpi instead).
    CountInDevicePixels();

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // libmpv refuses to start under a decimal comma
    QApplication::setApplicationName(QStringLiteral("Vantrelo"));
    QApplication::setApplicationVersion(QStringLiteral(VANTRELO_VERSION_TEXT));
    // The main window ends the program when its close is accepted; show windows and
    // previews never keep it running, and no window is closed behind the players' backs.
    QApplication::setQuitOnLastWindowClosed(false);

    // The language table before the locks: what keeps one from being made is told in it.
    TLanguage language;  // outlives the main window and every window it makes
    language.LoadBuiltin();
    // Before any window: one copy per user. "Currently running" is for a live copy only; a
    // lock that cannot be made is named with its reason, and nothing starts.
    std::unique_ptr<SingleInstanceGuard> guard = takeLock();
    if (guard->HeldByAnother())
        return refuseStart(QStringLiteral("Vantrelo is currently running."));
    if (guard->IsAppAlreadyRunning())
        return refuseStart(lockProblem(*guard, language));

    QStringList failed;
    const TWorkSpacePaths paths = InitWorkSpace(QApplication::applicationDirPath() + QLatin1Char('/'), &failed);
    if (!failed.isEmpty())
        ShowWarning(nullptr, QStringLiteral("The work-space folder cannot be created:\n%1\n\n"
                                            "Settings will not be saved.")
                                 .arg(failed.join(QLatin1Char('\n'))));

    // A home shared between computers: the runtime folder's lock does not see a copy on
    // the other computer, a lock beside the settings file does. A folder that takes no new
    // file (read-only, full) stops nobody: the settings cannot be written there either.
    // Anything else standing at the path stops the start, as it would stop every copy.
    std::unique_ptr<SingleInstanceGuard> settingsGuard =
        takeLock(paths.Program_WorkSpaceSettingsFN + QStringLiteral(".lock"));
    if (settingsGuard->HeldByAnother())
        return refuseStart(QStringLiteral("Vantrelo is currently running."));
    if (settingsGuard->IsAppAlreadyRunning() &&
        settingsGuard->Blocked() != SingleInstanceGuard::Obstacle::FolderRefuses)
        return refuseStart(lockProblem(*settingsGuard, language));
    // Both locks stay fresh on a thread of their own, so that a copy on another computer sees
    // this one running, and come back when their folder is removed and made again.
    const SingleInstanceGuard* settingsLock = settingsGuard.get();
    constexpr int kSettingsLock = 1;  // its index in the keeper
    std::vector<std::unique_ptr<SingleInstanceGuard>> locks;
    locks.push_back(std::move(guard));
    locks.push_back(std::move(settingsGuard));
    TLockKeeper keeper(std::move(locks));

    auto dataModule = std::make_unique<TDM>();
    // A logout, `kill` or Ctrl+C: the close path without the question, once the projects are
    // loaded; until then an end signal ends the program at once (nothing to save).
    TTerminationSignals endSignals;
    auto mainWindow = std::make_unique<TfMain>(paths, dataModule.get(), language);
    QObject::connect(&endSignals, &TTerminationSignals::requested, mainWindow.get(), [main = mainWindow.get()] {
        main->CloseWithoutQuestion();
        if (DisplayConnectionLost())
            std::_Exit(1);  // saved; the players cannot be closed without their display
    });
    QObject::connect(mainWindow.get(), &TfMain::ProjectsLoaded, &endSignals, &TTerminationSignals::Deliver);
    // Another copy took the settings over (this computer slept past the lock's age): from
    // now on this copy writes nothing there.
    mainWindow->SetSettingsLock([settingsLock](QString& holder) { return settingsLock->StillOurs(holder); });
    QObject::connect(&keeper, &TLockKeeper::takenOver, mainWindow.get(),
                     [main = mainWindow.get()](int index, const QString& holder) {
                         if (index == kSettingsLock)
                             main->SettingsTakenOver(holder);
                     });
    // The X server gone: changes saved, then the end (see display_loss.h).
    std::atexit(endAfterSaving);
    EndCleanlyOnDisplayLoss(saveWaitingChanges);
    mainWindow->show();
    const int rc = QApplication::exec();
    mainWindow.reset();
    // The locks go on their own thread; one stuck in the file system is not waited for.
    if (!keeper.Release())
        std::_Exit(rc);
    return rc;
}
