#include "core/task_loop.h"

#include "core/caught.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcTasks, "vantrelo.tasks")

constexpr int kMaxPoolThreads = 80;

enum class StepState { Pending, Running, Done, Dropped };

struct Step {
    std::function<void()> fn;
    StepState state = StepState::Pending;
};

bool onMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

struct TaskLoop::Shared final : TaskLoop::Context {
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    bool running = false;
    bool started = false;       // the pool has begun running the task
    QRunnable* task = nullptr;  // the queued task until it starts
    std::shared_ptr<Step> pending;  // the step the pool thread waits for

    bool stopRequested() const override
    {
        std::lock_guard lock(mutex);
        return stop;
    }

    bool wait(int ms) override
    {
        std::unique_lock lock(mutex);
        if (ms > 0)
            cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop; });
        return !stop;
    }

    bool runOnMain(const std::function<void()>& fn) override
    {
        if (onMainThread()) {
            if (stopRequested())
                return false;
            fn();
            return true;
        }
        auto step = std::make_shared<Step>();
        step->fn = fn;
        {
            std::lock_guard lock(mutex);
            if (stop)
                return false;
            pending = step;
        }
        // The posted functor holds only shared state: it is safe to run (and do nothing)
        // after the loop and its owner are gone.
        std::weak_ptr<Shared> weakSelf = std::static_pointer_cast<Shared>(self.lock());
        auto* app = QCoreApplication::instance();
        if (!app) {
            std::lock_guard lock(mutex);
            pending.reset();
            return false;
        }
        QMetaObject::invokeMethod(app, [weakSelf, step] {
            auto s = weakSelf.lock();
            if (!s)
                return;
            {
                std::lock_guard lock(s->mutex);
                if (step->state != StepState::Pending || s->stop) {
                    step->state = StepState::Dropped;
                    s->cv.notify_all();
                    return;
                }
                step->state = StepState::Running;
            }
            try {
                step->fn();
            } catch (...) {
                // A failing step must not take the event loop down; the loop goes on.
                WarnCaught(lcTasks(), "a step on the main thread");
            }
            {
                std::lock_guard lock(s->mutex);
                step->state = StepState::Done;
            }
            s->cv.notify_all();
        }, Qt::QueuedConnection);

        std::unique_lock lock(mutex);
        cv.wait(lock, [&] {
            return step->state == StepState::Done || step->state == StepState::Dropped ||
                   (stop && step->state == StepState::Pending);
        });
        const bool ran = step->state == StepState::Done;
        if (step->state == StepState::Pending)
            step->state = StepState::Dropped;
        if (pending == step)
            pending.reset();
        return ran;
    }

    std::weak_ptr<Context> self;
};

TaskLoop::TaskLoop() = default;

TaskLoop::~TaskLoop()
{
    stopAndWait();
}

void TaskLoop::stop()
{
    if (!m_run)
        return;
    {
        std::lock_guard lock(m_run->mutex);
        m_run->stop = true;
        if (m_run->pending && m_run->pending->state == StepState::Pending)
            m_run->pending->state = StepState::Dropped;
    }
    m_run->cv.notify_all();
}

void TaskLoop::stopAndWait()
{
    if (!m_run)
        return;
    stop();
    std::unique_lock lock(m_run->mutex);
    // Called from inside this loop's own main-thread step: the loop waits for that step,
    // so waiting here would never end. The loop sees the stop when the step returns.
    if (m_run->pending && m_run->pending->state == StepState::Running && onMainThread())
        return;
    // A task still queued behind busy workers is taken back instead of waited for.
    if (!m_run->started && m_run->task && QThreadPool::globalInstance()->tryTake(m_run->task)) {
        delete m_run->task;  // taken back: ours to free
        m_run->task = nullptr;
        m_run->running = false;
        return;
    }
    m_run->cv.wait(lock, [this] { return !m_run->running; });
}

bool TaskLoop::isRunning() const
{
    if (!m_run)
        return false;
    std::lock_guard lock(m_run->mutex);
    return m_run->running;
}

bool TaskLoop::stopRequested() const
{
    return m_run && m_run->stopRequested();
}

void TaskLoop::start(Body body)
{
    stopAndWait();
    auto run = std::make_shared<Shared>();
    run->self = run;
    run->running = true;
    m_run = run;
    // Every running loop holds one worker for its whole life.
    auto* pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() < kMaxPoolThreads)
        pool->setMaxThreadCount(kMaxPoolThreads);
    QRunnable* task = QRunnable::create([run, body = std::move(body)] {
        {
            std::lock_guard lock(run->mutex);
            run->started = true;
            run->task = nullptr;
        }
        try {
            body(*run);
        } catch (...) {
            // The loop ends; nothing may escape into the pool.
            WarnCaught(lcTasks(), "a task loop");
        }
        {
            std::lock_guard lock(run->mutex);
            run->running = false;
        }
        run->cv.notify_all();
    });
    run->task = task;
    pool->start(task);
}
