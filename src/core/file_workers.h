// Threads for work on the project's files, which hangs for as long as a file server does not
// answer (a share that stalls). Nobody waits for them: the owner's end drops the jobs still
// queued, and a job still running ends on its own, its result dropped. Results reach the
// receiver's thread only while the owner lives. The main thread itself never touches a
// project file's path; it asks here.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QRunnable;
class QThreadPool;

// Hands steps to a receiver's thread from any thread, until it is closed.
class TReceiverPost {
public:
    explicit TReceiverPost(QObject* receiver) : m_receiver(receiver) {}
    // Queues `step` to run on the receiver's thread; dropped once closed (and when the
    // receiver goes before it runs).
    void operator()(std::function<void()> step);
    void Close();

private:
    std::mutex m_mutex;
    QObject* m_receiver;
};

class TFileWorkers {
public:
    // `threads` workers named `name`; results go to `receiver` (none: jobs keep what they
    // found in state of their own).
    TFileWorkers(QObject* receiver, int threads, const QString& name);
    // Drops queued jobs; running ones are not waited for.
    ~TFileWorkers();
    TFileWorkers(const TFileWorkers&) = delete;
    TFileWorkers& operator=(const TFileWorkers&) = delete;

    // Runs `job` on a worker, higher `priority` first. What it returns (may be empty) then
    // runs on the receiver's thread while this object lives.
    void Run(std::function<std::function<void()>()> job, int priority = 0);
    // Queues a job of the caller's own (the pool deletes it after its run).
    void Start(QRunnable* job, int priority = 0);
    // Takes a queued job back (false once a worker has it); the caller frees it.
    bool TryTake(QRunnable* job);
    // Drops (and frees) every job not started yet.
    void Clear();
    int ThreadCount() const;
    // The threads stay for this object's life instead of ending when idle a while.
    void KeepThreads();
    // For jobs of the caller's own: hands their results to the receiver while this lives.
    const std::shared_ptr<TReceiverPost>& Post() const { return m_post; }

private:
    std::shared_ptr<TReceiverPost> m_post;
    std::unique_ptr<QThreadPool> m_pool;
};
