#include "platform/termination_signals.h"

#include <QFile>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler can reach nothing but plain values: the write end of the object's pipe once it
// delivers, whether a signal came already, the early end's state and the files it removes.
std::atomic<int> g_writeFd{-1};
std::atomic<bool> g_signalled{false};

// The early end's state in one word, so that the handler and the end of a hold never both
// miss each other: bit 0 an end is waiting, the rest the number of holds.
constexpr unsigned kEndWaiting = 1;
constexpr unsigned kHoldOne = 2;
std::atomic<unsigned> g_early{0};

// The end signals that were ignored when the process started (SIGHUP under nohup, SIGINT for a
// shell's background job), one bit per signal, taken at the first install: they stay ignored.
// Later installs (the object's) see the handler where the start had the default.
std::atomic<bool> g_startSeen{false};
std::atomic<unsigned> g_ignoredAtStart{0};

constexpr int kMaxFiles = 4;
struct EarlyFile {
    char path[PATH_MAX];
    dev_t device;
    ino_t inode;
};
EarlyFile g_files[kMaxFiles];
std::atomic<int> g_fileCount{0};

[[noreturn]] void endEarly()
{
    const int n = g_fileCount.load();
    for (int i = 0; i < n; ++i) {
        // Only a file of this process's own: another copy's lock at the path stays.
        struct stat st {};
        if (::lstat(g_files[i].path, &st) == 0 && st.st_dev == g_files[i].device && st.st_ino == g_files[i].inode)
            ::unlink(g_files[i].path);
    }
    ::_exit(0);
}

extern "C" void onTerminationSignal(int sig)
{
    const int savedErrno = errno;
    // Asked again while the close path runs (a logout sends SIGHUP and SIGTERM, a service
    // manager repeats SIGTERM): the first request is being served, and the forced end stays
    // armed for a close path that hangs.
    if (g_signalled.load()) {
        errno = savedErrno;
        return;
    }
    const int fd = g_writeFd.load();
    if (fd < 0) {
        // Nothing to save yet (or the close path has come to its end).
        if ((g_early.fetch_or(kEndWaiting) & ~kEndWaiting) == 0)
            endEarly();
        errno = savedErrno;
        return;  // the hold's end ends the process
    }
    if (!g_signalled.exchange(true)) {
        ::alarm(TTerminationSignals::kForcedEndSeconds);
        const char byte = char(sig);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

void TTerminationSignals::InstallEarly()
{
    // The forced end must not be held up by an ignored or blocked SIGALRM.
    ::signal(SIGALRM, SIG_DFL);
    if (!g_startSeen.exchange(true)) {
        unsigned ignored = 0;
        for (int sig : kSignals) {
            struct sigaction before {};
            if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                ignored |= 1u << sig;
        }
        g_ignoredAtStart = ignored;
    }
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        if (!(g_ignoredAtStart.load() & (1u << sig)))
            ::sigaction(sig, &sa, nullptr);
    // Unblocked all the same: one that came while the launcher held it back is let through
    // where it is taken over, and dropped where it stays ignored.
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals)
        sigaddset(&set, sig);
    sigaddset(&set, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void TTerminationSignals::RemoveOnEarlyEnd(const QString& path, dev_t device, ino_t inode)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() >= PATH_MAX)
        return;
    // The handler waits while an entry changes.
    const EarlyEndHold hold;
    const int n = g_fileCount.load();
    for (int i = 0; i < n; ++i) {
        if (name == g_files[i].path) {
            g_files[i].device = device;
            g_files[i].inode = inode;
            return;
        }
    }
    if (n >= kMaxFiles)
        return;
    std::memcpy(g_files[n].path, name.constData(), size_t(name.size()) + 1);
    g_files[n].device = device;
    g_files[n].inode = inode;
    g_fileCount.store(n + 1);  // the entry is whole before the handler can see it
}

TTerminationSignals::EarlyEndHold::EarlyEndHold()
{
    g_early.fetch_add(kHoldOne);
}

TTerminationSignals::EarlyEndHold::~EarlyEndHold()
{
    const unsigned before = g_early.fetch_sub(kHoldOne);
    if ((before & kEndWaiting) && (before & ~kEndWaiting) == kHoldOne)
        endEarly();  // a signal came while this held it off
}

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent)
{
    if (g_writeFd.load() >= 0)
        return;  // another object has the handlers
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    g_signalled = false;
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TTerminationSignals::readPipe);
    InstallEarly();  // the same handlers, whether or not main installed them already
}

void TTerminationSignals::Deliver()
{
    if (m_notifier)
        g_writeFd = m_fds[1];
}

TTerminationSignals::~TTerminationSignals()
{
    if (!m_notifier)
        return;
    if (g_writeFd.load() == m_fds[1])
        g_writeFd = -1;
    if (g_signalled)
        ::alarm(0);  // the close path has come this far: no forced end any more
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void TTerminationSignals::readPipe()
{
    char byte = 0;
    if (::read(m_fds[0], &byte, 1) != 1)
        return;
    m_notifier->setEnabled(false);  // once
    emit requested(int(byte));
}
