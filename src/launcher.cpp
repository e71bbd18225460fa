// The program as users start it: a small static program that holds the end signals back and
// then becomes the program itself (same process, same arguments and environment).
//
// The program needs a few dozen shared libraries. While the dynamic loader brings them in,
// no code of ours runs, and a logout's SIGHUP or a `kill` that comes then would end the
// process by the signal's default action, before any handler could be installed. A blocked
// signal stays pending across exec (an ignored one too, while it is blocked), so the program
// receives it from its first lines, where it ends cleanly.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

int main(int, char* argv[])
{
    sigset_t ends;
    sigemptyset(&ends);
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&ends, sig);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &ends, &before);

    // The program lies beside this file.
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    const char* const name = VANTRELO_PROGRAM_FILE;
    if (n > 0) {
        path[n] = '\0';
        char* slash = std::strrchr(path, '/');
        if (slash && size_t(slash + 1 - path) + std::strlen(name) < sizeof path) {
            std::strcpy(slash + 1, name);
            execv(path, argv);
        }
    }
    const int err = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    std::fprintf(stderr, "Vantrelo cannot start %s: %s\n", n > 0 ? path : name, std::strerror(err));
    return 127;
}
