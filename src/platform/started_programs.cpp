#include "platform/started_programs.h"

#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Ends the forked child without running anything of this process's own (no atexit handlers,
// no stream flushes), after telling the parent `error` through `report`.
[[noreturn]] void failInChild(int report, int error)
{
    [[maybe_unused]] const ssize_t told = ::write(report, &error, sizeof error);
    ::_exit(127);
}

// The pointers execve takes: each of `items`, then a null one. `items` must outlive them.
std::vector<char*> nullEnded(QByteArrayList& items)
{
    std::vector<char*> pointers;
    pointers.reserve(size_t(items.size()) + 1);
    for (QByteArray& item : items)
        pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

QByteArrayList ReadEnvironmentRecord(const QString& file)
{
    QByteArrayList entries;
    QFile record(file);
    if (!record.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& entry : record.readAll().split('\0'))
        if (entry.indexOf('=') > 0)
            entries.append(entry);
    return entries;
}

QByteArrayList StartEnvironment()
{
    const QString record = QStringLiteral("/proc/self/environ");
    if (QFile::exists(record))
        return ReadEnvironmentRecord(record);
    QByteArrayList entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.append(QByteArray(*entry));
    return entries;
}

bool StartProgram(const QString& program, const QStringList& arguments)
{
    const QString file = QStandardPaths::findExecutable(program);
    if (file.isEmpty())
        return false;
    // Everything the child needs is made here: between fork and execve only calls that are
    // safe in the copy of a process with threads.
    QByteArrayList args{QFile::encodeName(file)};
    for (const QString& a : arguments)
        args.append(a.toLocal8Bit());
    QByteArrayList env = StartEnvironment();
    const std::vector<char*> argv = nullEnded(args);
    const std::vector<char*> envp = nullEnded(env);
    sigset_t none;
    sigemptyset(&none);

    // The child forks the program and ends at once, so the program is nobody's child here
    // and nothing waits for it; a pipe closed by a successful execve tells whether it ran.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            failInChild(report[1], errno);
        if (grandchild > 0)
            ::_exit(0);
        ::signal(SIGPIPE, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        failInChild(report[1], errno);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t got = -1;
    if (child > 0) {
        do
            got = ::read(report[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(report[0]);
    return child > 0 && got == 0;
}

bool OpenWithDesktop(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return StartProgram(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}
