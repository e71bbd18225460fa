#include "core/file_workers.h"

#include "core/caught.h"

#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <thread>

namespace {
Q_LOGGING_CATEGORY(lcFileWorkers, "vantrelo.files")
}  // namespace

void TReceiverPost::operator()(std::function<void()> step)
{
    // Under the lock: the owner closes before its receiver goes, and a step posted before
    // that is dropped with the receiver's pending events.
    std::lock_guard lock(m_mutex);
    if (m_receiver && step)
        QMetaObject::invokeMethod(m_receiver, std::move(step), Qt::QueuedConnection);
}

void TReceiverPost::Close()
{
    std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

TFileWorkers::TFileWorkers(QObject* receiver, int threads, const QString& name)
    : m_post(std::make_shared<TReceiverPost>(receiver)), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setObjectName(name);
    m_pool->setMaxThreadCount(std::max(threads, 1));
}

TFileWorkers::~TFileWorkers()
{
    m_post->Close();
    m_pool->clear();
    if (m_pool->activeThreadCount() == 0)
        return;  // nothing runs: the pool ends at once
    // A job hangs in the file system: the pool is let go on a thread of its own, which
    // frees it once its jobs have ended (never, while the server does not answer).
    m_pool->moveToThread(nullptr);
    std::thread([pool = std::move(m_pool)]() mutable { pool.reset(); }).detach();
}

void TFileWorkers::Run(std::function<std::function<void()>()> job, int priority)
{
    m_pool->start(
        [post = m_post, job = std::move(job)] {
            std::function<void()> then;
            try {
                then = job();
            } catch (...) {
                WarnCaught(lcFileWorkers(), "work on a file");
                return;
            }
            (*post)(std::move(then));
        },
        priority);
}

void TFileWorkers::Start(QRunnable* job, int priority)
{
    m_pool->start(job, priority);
}

bool TFileWorkers::TryTake(QRunnable* job)
{
    return m_pool->tryTake(job);
}

void TFileWorkers::Clear()
{
    m_pool->clear();
}

int TFileWorkers::ThreadCount() const
{
    return m_pool->maxThreadCount();
}

void TFileWorkers::KeepThreads()
{
    m_pool->setExpiryTimeout(-1);
}
