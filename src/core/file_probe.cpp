/*
 * Answers whether a path is a regular file by handing the check to a one-thread worker and waiting
 * a bounded time for the answer. IsFile and the worker's job share State through a shared pointer.
 * The job stamps busySince, runs the check, then records the answer, drops the path from asked and
 * wakes every waiter. A path already queued is not queued twice. While an earlier question has run
 * longer than the wait, callers skip waiting and get the cached answer or nothing.
 */
#include "core/file_probe.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

struct TFileProbe::State {
    std::mutex mutex;
    std::condition_variable answered;
    QHash<QString, bool> known;
    QSet<QString> asked;  // questions queued or being answered
    std::optional<Clock::time_point> busySince;  // the worker's current question began then

    // Example: with waitMs 500, a question that began 600 ms ago counts as hanging; while the
    // worker is idle busySince is empty and this is false.
    bool hangs(int waitMs) const
    {
        return busySince && Clock::now() - *busySince > std::chrono::milliseconds(waitMs);
    }
};

TFileProbe::TFileProbe(int waitMs, Check check)
    : m_waitMs(waitMs),
      m_check(check ? std::move(check) : Check([](const QString& path) { return QFileInfo(path).isFile(); })),
      m_state(std::make_shared<State>()), m_worker(nullptr, 1, QStringLiteral("FileProbe"))
{
}

TFileProbe::~TFileProbe() = default;

bool TFileProbe::Hangs() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->hangs(m_waitMs);
}

std::optional<bool> TFileProbe::IsFile(const QString& path)
{
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    if (!s.asked.contains(path)) {
        s.asked.insert(path);
        // The job holds the state and the check by value, so it can still finish and store its
        // answer after this probe has gone.
        m_worker.Run([state = m_state, check = m_check, path]() -> std::function<void()> {
            {
                std::lock_guard lock(state->mutex);
                state->busySince = Clock::now();
            }
            const bool isFile = check(path);
            {
                std::lock_guard lock(state->mutex);
                state->known.insert(path, isFile);
                state->asked.remove(path);
                state->busySince.reset();
            }
            state->answered.notify_all();
            return {};
        });
    }
    // The predicate also stops the wait when a hang begins during it; either way the cache decides
    // the result, so a late answer is returned on the next call.
    if (!s.hangs(m_waitMs))
        s.answered.wait_for(lock, std::chrono::milliseconds(m_waitMs),
                            [&] { return !s.asked.contains(path) || s.hangs(m_waitMs); });
    const auto it = s.known.constFind(path);
    if (it == s.known.cend())
        return std::nullopt;
    return *it;
}
