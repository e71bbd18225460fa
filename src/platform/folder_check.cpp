#include "platform/folder_check.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

Q_LOGGING_CATEGORY(lcFolderCheck, "vantrelo.folders")

namespace {

// Threads looking at once, besides those still stuck from earlier rounds (a dead mount
// holds one thread per folder on it); further folders of a round wait for a free thread.
constexpr int kMaxThreads = 8;

bool FolderIsDir(const QString& folder)
{
    return QFileInfo(folder).isDir();
}

}  // namespace

// What the checking threads share with the owner; it outlives the owner while a thread
// still needs it.
struct TFolderCheck::Shared {
    std::mutex mutex;
    TFolderCheck* receiver = nullptr;  // cleared under the lock when the owner goes
    TFolderCheck::Probe probe = FolderIsDir;
    struct Look {
        quint64 round;
        QString folder;
    };
    std::deque<Look> queue;
    QSet<QString> out;  // folders being looked at now
    int threads = 0;

    static void run(std::shared_ptr<Shared> self);
};

void TFolderCheck::Shared::run(std::shared_ptr<Shared> self)
{
    std::unique_lock lock(self->mutex);
    while (!self->queue.empty()) {
        const Look look = self->queue.front();
        self->queue.pop_front();
        self->out.insert(look.folder);
        const Probe probe = self->probe;
        lock.unlock();
        bool isDir = false;
        try {
            isDir = probe(look.folder);
        } catch (const std::exception& e) {
            qCWarning(lcFolderCheck, "looking at a folder failed: %s", e.what());
            isDir = false;
        } catch (...) {
            qCWarning(lcFolderCheck, "looking at a folder failed: an exception of unknown type");
            isDir = false;
        }
        lock.lock();
        self->out.remove(look.folder);
        // Posting under the lock: the owner cannot go away meanwhile, and a posted call is
        // dropped with the owner when it goes before the call is served.
        if (TFolderCheck* r = self->receiver)
            QMetaObject::invokeMethod(
                r, [r, round = look.round, folder = look.folder, isDir] { r->answer(round, folder, isDir); },
                Qt::QueuedConnection);
    }
    --self->threads;
}

TFolderCheck::TFolderCheck(QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_deadline(new QTimer(this))
{
    m_shared->receiver = this;
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &TFolderCheck::finishRound);
}

TFolderCheck::~TFolderCheck()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
    m_shared->queue.clear();
}

void TFolderCheck::SetProbe(Probe probe)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->probe = probe ? std::move(probe) : Probe(FolderIsDir);
}

int TFolderCheck::LooksOut() const
{
    const std::lock_guard lock(m_shared->mutex);
    return int(m_shared->out.size());
}

void TFolderCheck::Start(const QStringList& folders, int timeLimitMs)
{
    m_deadline->stop();
    ++m_round;
    m_open = true;
    m_waiting = 0;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->queue.clear();  // looks of the former round not started yet
        QSet<QString> queued;
        for (const QString& folder : folders) {
            if (m_shared->out.contains(folder) || queued.contains(folder))
                continue;  // still stuck since an earlier round, or given twice
            queued.insert(folder);
            m_shared->queue.push_back({m_round, folder});
            ++m_waiting;
        }
        const int wanted = int(m_shared->out.size()) + std::min<int>(kMaxThreads, int(m_shared->queue.size()));
        while (m_shared->threads < wanted) {
            try {
                std::thread(Shared::run, m_shared).detach();
            } catch (const std::system_error& e) {
                qCWarning(lcFolderCheck) << "no thread to look at folders:" << e.what();
                break;  // the threads there are serve the queue; the time limit ends the round
            }
            ++m_shared->threads;
        }
    }
    if (m_waiting == 0) {
        // Told after the caller has connected and returned, like every other answer.
        QMetaObject::invokeMethod(this, [this, round = m_round] {
            if (round == m_round)
                finishRound();
        }, Qt::QueuedConnection);
        return;
    }
    m_deadline->start(std::max(0, timeLimitMs));
}

void TFolderCheck::answer(quint64 round, const QString& folder, bool isDir)
{
    if (!m_open || round != m_round)
        return;
    --m_waiting;
    Q_EMIT folderAnswered(folder, isDir);
    if (m_waiting <= 0 && m_open && round == m_round)
        finishRound();
}

void TFolderCheck::finishRound()
{
    if (!m_open)
        return;
    m_open = false;
    m_deadline->stop();
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->queue.clear();
    }
    Q_EMIT roundFinished();
}
