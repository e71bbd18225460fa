// A loop that runs on the global thread pool and hands window work to the main thread.
//
// The loop body runs on a pool thread and gets a `TaskLoop::Context`: it waits with
// `wait()` (ends early when a stop is asked for) and hands steps that touch windows to
// the main thread with `runOnMain()`, which blocks the pool thread until the step ran.
// A step still pending when a stop comes is dropped, never run; so the main thread may
// wait for a loop to end (`stopAndWait`, `start`, the destructor) without serving steps.
//
// Owners keep a TaskLoop as a member and stop it before anything the body uses goes away
// (declare it last, or call stopAndWait() first in the destructor).
#pragma once

#include <functional>
#include <memory>

class TaskLoop {
public:
    class Context {
    public:
        virtual ~Context() = default;
        // True once a stop was asked for; the body should return soon after.
        virtual bool stopRequested() const = 0;
        // Waits `ms` milliseconds or until a stop is asked for; false when stopped.
        virtual bool wait(int ms) = 0;
        // Runs `step` on the main thread and waits for it. Returns false (step not run)
        // when a stop is asked for before the main thread gets to it.
        virtual bool runOnMain(const std::function<void()>& step) = 0;
    };
    using Body = std::function<void(Context&)>;

    TaskLoop();
    ~TaskLoop();  // stopAndWait()
    TaskLoop(const TaskLoop&) = delete;
    TaskLoop& operator=(const TaskLoop&) = delete;

    // Ends the running loop (waiting for it), then starts `body` on the pool.
    void start(Body body);
    // Asks the running loop to stop and drops its pending main-thread step; returns at once.
    void stop();
    // stop(), then waits until the body has returned.
    void stopAndWait();
    // True from start() until the body has returned.
    bool isRunning() const;
    // True while a stop is asked for on the current run.
    bool stopRequested() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_run;  // state of the current run, shared with the pool task
};
