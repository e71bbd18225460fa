#include "platform/display_loss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

// Plain values only: the handler runs on any thread, in the middle of Xlib.
pthread_t g_mainThread;
std::atomic<void (*)()> g_lastWords{nullptr};
std::atomic<bool> g_lost{false};  // every player thread notices; the first one asks

int onBrokenConnection(Display*)
{
    if (pthread_equal(pthread_self(), g_mainThread)) {
        if (auto words = g_lastWords.load())
            words();
        ::_exit(1);
    }
    if (!g_lost.exchange(true))
        ::kill(::getpid(), SIGHUP);
    for (;;)
        ::pause();  // Xlib ends the process if this returns; the main thread ends it instead
}

}  // namespace

void EndCleanlyOnDisplayLoss(void (*lastWords)())
{
    g_mainThread = pthread_self();
    g_lastWords = lastWords;
    XSetIOErrorHandler(&onBrokenConnection);
}

bool DisplayConnectionLost()
{
    return g_lost.load();
}
