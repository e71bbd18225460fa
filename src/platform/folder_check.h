// Finds out which folders exist without ever making the caller wait. Looking at a folder on
// a network mount whose server is gone can stall in the kernel for minutes, so each look
// runs on a thread of its own and the answers come back as signals on the owner's thread.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

class TFolderCheck : public QObject {
    Q_OBJECT
public:
    // Says whether `folder` is a directory; may block. Called on the checking threads.
    using Probe = std::function<bool(const QString& folder)>;

    explicit TFolderCheck(QObject* parent = nullptr);
    // Answers still out are dropped. A look stuck in the kernel keeps its thread until it
    // returns; nothing waits for it.
    ~TFolderCheck() override;
    TFolderCheck(const TFolderCheck&) = delete;
    TFolderCheck& operator=(const TFolderCheck&) = delete;

    // Replaces how a folder is looked at (tests); an empty function restores the file
    // system's answer. Takes effect for the looks started afterwards.
    void SetProbe(Probe probe);

    // Starts a round over `folders` and returns at once; a round still open is dropped
    // (no further answers, no roundFinished). Each folder whose look ends within `timeLimitMs` is told by
    // one folderAnswered; the round ends with one roundFinished when every folder has been
    // told or the time has passed. A folder whose look from an earlier round is still
    // stuck is not looked at again and gets no answer (it counts as missing).
    void Start(const QStringList& folders, int timeLimitMs);
    bool IsRunning() const { return m_open; }
    // Looks that have started and not returned yet, of every round.
    int LooksOut() const;

Q_SIGNALS:
    void folderAnswered(const QString& folder, bool isDir);
    void roundFinished();

private:
    struct Shared;
    void answer(quint64 round, const QString& folder, bool isDir);
    void finishRound();

    std::shared_ptr<Shared> m_shared;
    QTimer* m_deadline;
    quint64 m_round = 0;
    int m_waiting = 0;  // folders of the open round not told yet
    bool m_open = false;
};
