// Whether files are there, asked of a worker thread of its own: the caller waits a moment at
// most, and not at all while the worker hangs on an earlier question (a file server that
// does not answer). One per user of a set of files (each monitor's project has its own), so
// that a stalled share holds back only the users of its files.
#pragma once

#include "core/file_workers.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TFileProbe {
public:
    static constexpr int kWaitMs = 500;

    using Check = std::function<bool(const QString& path)>;
    // The caller waits `waitMs` at most for an answer. `check` answers on the worker
    // (default: a regular file, links followed); tests give one that hangs.
    explicit TFileProbe(int waitMs = kWaitMs, Check check = {});
    ~TFileProbe();
    TFileProbe(const TFileProbe&) = delete;
    TFileProbe& operator=(const TFileProbe&) = delete;

    // True when `path` is a regular file (links followed), false when it is not or is not
    // there. Without an answer in time (or at once, while the worker hangs): the last
    // answer known for the path, nothing when none is; the question stays asked, and its
    // answer is known from then on.
    std::optional<bool> IsFile(const QString& path);
    // True while the worker has been at one question for longer than the wait.
    bool Hangs() const;

    struct State;

private:
    int m_waitMs;
    Check m_check;
    std::shared_ptr<State> m_state;
    TFileWorkers m_worker;  // last: lets go of its thread before the state it shares goes
};
