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
#include <QTimer>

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
// path can save anything removes it from the moment it is made.
std::unique_ptr<SingleInstanceGuard> takeLock(const QString& path = {})
{
    TTerminationSignals::EarlyEndHold hold;
    auto lock = std::make_unique<SingleInstanceGuard>(path);
    if (!lock->IsAppAlreadyRunning())
        TTerminationSignals::RemoveOnEarlyEnd(lock->LockPath());
    return lock;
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

    // Before any window: one copy per user.
    const std::unique_ptr<SingleInstanceGuard> guard = takeLock();
    if (guard->IsAppAlreadyRunning()) {
        // The notice has no owner window.
        ShowNotice(nullptr, QStringLiteral("Vantrelo is currently running."));
        return 0;
    }

    QStringList failed;
    const TWorkSpacePaths paths = InitWorkSpace(QApplication::applicationDirPath() + QLatin1Char('/'), &failed);
    if (!failed.isEmpty())
        ShowWarning(nullptr, QStringLiteral("The work-space folder cannot be created:\n%1\n\n"
                                            "Settings will not be saved.")
                                 .arg(failed.join(QLatin1Char('\n'))));

    // A home shared between computers: the runtime folder's lock does not see a copy on
    // the other computer, a lock beside the settings file does. A folder that takes no
    // lock file (read-only) stops nobody.
    const std::unique_ptr<SingleInstanceGuard> settingsGuard =
        takeLock(paths.Program_WorkSpaceSettingsFN + QStringLiteral(".lock"));
    if (settingsGuard->HeldByAnother()) {
        ShowNotice(nullptr, QStringLiteral("Vantrelo is currently running."));
        return 0;
    }
    // Both locks stay fresh, so that a copy on another computer sees this one running, and
    // come back when their folder is removed and made again.
    QTimer renewLocks;
    QObject::connect(&renewLocks, &QTimer::timeout, [&] {
        guard->Renew();
        settingsGuard->Renew();
    });
    renewLocks.start(SingleInstanceGuard::kRenewSeconds * 1000);

    auto dataModule = std::make_unique<TDM>();
    TLanguage language;  // outlives the main window and every window it makes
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
    // The X server gone: changes saved, then the end (see display_loss.h).
    std::atexit(endAfterSaving);
    EndCleanlyOnDisplayLoss(saveWaitingChanges);
    mainWindow->show();
    const int rc = QApplication::exec();
    mainWindow.reset();
    return rc;
}
