// Progress of the file a player shows, handed from its event thread to the window that
// draws the progress bar.
#pragma once

#include <QEvent>

#include <atomic>
#include <cstdint>
#include <memory>

// Position and duration of the file being shown, written by the player's event thread and
// read on the main thread, kept as one atomic word so that a reader always sees one
// consistent pair. Reset() starts a new file: a report that began before it is dropped.
class TVideoProgress {
public:
    using Ticket = uint64_t;
    void Reset();
    Ticket Current() const { return m_word.load(); }
    // Stores the pair unless a Reset() came after `t` was taken; false when dropped.
    bool Report(Ticket t, double curSec, double totalSec);
    double CurSec() const;
    double TotalSec() const;  // 0 while unknown
    // A file counts as ended when the player says so, or when at most one second of it is
    // left and its duration is known and longer than 2 seconds. Shorter clips play to
    // their end.
    static bool FileEnded(double curSec, double totalSec, bool playerAtEnd);

private:
    std::atomic<uint64_t> m_word{0};
};

// Posted to the editor's progress receiver; at most one is pending per window.
class TVideoProgressEvent : public QEvent {
public:
    explicit TVideoProgressEvent(std::shared_ptr<std::atomic<bool>> pending);
    ~TVideoProgressEvent() override;

private:
    std::shared_ptr<std::atomic<bool>> m_pending;
};
