#include "platform/standard_fds.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

void onBrokenPipe(int) {}

}  // namespace

int KeepStandardFdsOpen()
{
    int opened = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free number, which is `fd`: the ones below it are open.
        const int got = ::open("/dev/null", O_RDWR);
        if (got < 0)
            return -1;
        if (got != fd) {  // cannot happen while the lower ones are open; never leak it
            ::close(got);
            return -1;
        }
        ++opened;
    }
    return opened;
}

void KeepWritesToGoneConnectionsFromEndingTheProcess()
{
    struct sigaction sa {};
    sa.sa_handler = onBrokenPipe;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &sa, nullptr);
}
