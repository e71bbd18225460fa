// Programs the program starts for the operator: the browser for a web link, the mail program,
// the handler for a folder. They get the environment the program was started with, not the
// one it set for itself to run on X11 in device pixels (QT_QPA_PLATFORM=xcb, Qt's scaling off,
// the scale factors removed; see x11_session.h and device_pixels.h): a file manager started
// from here comes up as the desktop starts it.
#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

class QUrl;

// The environment this process was executed with, as the kernel kept it (/proc/self/environ):
// whatever the process has set or removed since is not in it. The launcher executes the
// program with its own environment unchanged, so this is what the user's session gave.
// Entries "NAME=value" byte for byte, whatever their encoding. The current environment where
// the kernel's record cannot be read.
QByteArrayList StartEnvironment();
// The entries of an environment as /proc/<pid>/environ records it ("NAME=value", each ended
// by a zero byte) read from `file`, byte for byte; empty when the file cannot be read.
QByteArrayList ReadEnvironmentRecord(const QString& file);

// Starts `program` with `arguments` (each one argument, never through a shell) in the
// environment of StartEnvironment(), detached: nothing waits for it, it outlives this process
// in a session of its own, and it starts with no signal blocked. A name without a slash is
// looked up in PATH (which the program never changes). True when the program was started.
bool StartProgram(const QString& program, const QStringList& arguments);

// Hands `url` to the desktop's opener (xdg-open): a web link to the browser, a mailto: link to
// the mail program, a folder to the program the desktop opens folders with. True when the
// opener could be started; what it then finds for the link is its own affair.
bool OpenWithDesktop(const QUrl& url);
