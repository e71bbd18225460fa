#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The handler can reach nothing but plain values: the write end of the object's pipe and
// whether a signal came already.
std::atomic<int> g_writeFd{-1};
std::atomic<bool> g_signalled{false};

extern "C" void onTerminationSignal(int sig)
{
    const int savedErrno = errno;
    if (g_signalled.exchange(true)) {
        // Asked twice: end now, with the signal's own status.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    ::alarm(TTerminationSignals::kForcedEndSeconds);
    const char byte = char(sig);
    const int fd = g_writeFd.load();
    if (fd >= 0)
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent)
{
    if (g_writeFd.load() >= 0)
        return;  // another object has the handlers
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    g_signalled = false;
    g_writeFd = m_fds[1];
    m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TTerminationSignals::readPipe);
    // The forced end must not be held up by an ignored or blocked SIGALRM.
    ::signal(SIGALRM, SIG_DFL);
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals)
        sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TTerminationSignals::~TTerminationSignals()
{
    if (!m_notifier)
        return;
    for (int sig : kSignals)
        ::signal(sig, SIG_DFL);
    if (g_signalled)
        ::alarm(0);  // the close path has come this far: no forced end any more
    g_writeFd = -1;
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
