// Starting the real program as a user does: a fresh home, nothing of the test's environment
// that a user's session lacks, standard input closed.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A home as a new user has it; runtime folders inside it.
struct FreshHome {
    QTemporaryDir dir;
    QString settingsFile() const;
    // The folder `name` in the home, made private as XDG_RUNTIME_DIR must be.
    QString runtime(const QString& name = QStringLiteral("run")) const;
};

// What the user's session gives the program on top of a fresh home.
struct UserSession {
    QProcessEnvironment env;      // variables the desktop sets (e.g. QT_QPA_PLATFORM)
    bool sigintIgnored = false;   // started as a shell's background job
    bool sighupIgnored = false;   // started under nohup
    bool readStandardError = false;  // the test reads standard error; else it goes to the test's
    // When the test runs as root: started as an ordinary user (nobody), whom file modes bind;
    // the home must be that user's (GiveToOrdinaryUser).
    bool ordinaryUser = false;
};

// When the test runs as root: `path` and everything in it becomes the ordinary user's that
// UserSession::ordinaryUser starts as. True when that is done, or nothing needs doing.
bool GiveToOrdinaryUser(const QString& path);

// Starts the program on `display` with `home` and the runtime folder `runtime`, standard
// input closed, as a user's session does: nothing of the test's environment that a session
// lacks. An empty `display` starts it with no X display at all.
void startAsUser(QProcess& app, const FreshHome& home, const QString& display, const QString& runtime,
                 const UserSession& session = {});

// Waits up to `ms` for `app` to end, and kills it if it does not. Empty when it ended by
// itself with `exitCode`; otherwise what happened.
QString howItEnded(QProcess& app, int ms, int exitCode);

// xdotool on `display`; true when it ended with 0. Its output goes to `out`.
bool xdotoolOn(const QString& display, const QStringList& args, QByteArray* out = nullptr);
// The main window's X window on `display`, 0 when none shows within `ms`.
quint32 mainWindowOn(const QString& display, int ms);
// Asks `window` on `display` to close as a window manager does when the user closes it
// (WM_DELETE_WINDOW); true once the server has taken the request (a round trip before the
// connection goes, so that it is not dropped with it).
bool askToClose(const QString& display, quint32 window);

}  // namespace testsupport
