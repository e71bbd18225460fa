// A stand-in for the project editor as the video show window sees it.
#pragma once

#include "core/events.h"
#include "player/video_show.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <mutex>

// Serves a plain list of paths to the window and counts the progress events sent to it.
class FakeProject : public QObject, public TMonitorProjectLink {
public:
    QStringList files;
    bool controlsVisible = false;
    int progressEvents = 0;

    // Skips entries that are not existing regular files and returns an empty string when none is
    // left.
    QString GetFirstVideoFile() override
    {
        for (const QString& f : files)
            if (QFileInfo(f).isFile())
                return f;
        return {};
    }
    QString GetNextVideoFile(const QString& sCurrent) override
    {
        // An unknown current path gives an empty string; with duplicates, the search goes on from
        // the first occurrence.
        const qsizetype i = files.indexOf(sCurrent);
        if (i < 0)
            return {};
        for (qsizetype j = i + 1; j < files.size(); ++j)
            if (QFileInfo(files[j]).isFile())
                return files[j];
        return {};
    }
    QString GetFirstImageFile() override { return {}; }
    QString GetNextImageFile(const QString&) override { return {}; }
    void RepaintFileList() override {}
    void SetVideoControlsVisible(bool bVisible) override { controlsVisible = bVisible; }
    QObject* ProgressReceiver() override { return this; }

protected:
    bool event(QEvent* e) override
    {
        // Progress events are counted and marked handled, and all other events go on to QObject so
        // that Qt's own handling still runs.
        if (e->type() == WM_VIDEO_PROGRESS) {
            ++progressEvents;
            return true;
        }
        return QObject::event(e);
    }
};

// Records every start the window makes (the file asked for) and every file the player
// loaded, with the time since the recorder was made.
class StartRecorder {
public:
    explicit StartRecorder(TfVideoShow& w) : m_w(w)
    {
        m_clock.start();
        // The player must exist before its file-open callback can be set below.
        w.CreatePlayer();
        QObject::connect(w.TimerStartPlay, &QTimer::timeout, [this] {
            std::lock_guard lock(m_m);
            m_attempts << m_w.FFileName;
        });
        // Both callbacks and all getters lock the same mutex, so the entry at index i of m_loaded
        // pairs with the entry at index i of m_loadTimes, and the getters return copies.
        w.FPlayer->SetOnFileOpen([this](TMPVBasePlayer*, const QString& path) {
            std::lock_guard lock(m_m);
            m_loaded << path;
            m_loadTimes << m_clock.elapsed();
        });
    }
    QStringList Attempts() const
    {
        std::lock_guard lock(m_m);
        return m_attempts;
    }
    QStringList Loaded() const
    {
        std::lock_guard lock(m_m);
        return m_loaded;
    }
    QList<qint64> LoadTimes() const
    {
        std::lock_guard lock(m_m);
        return m_loadTimes;
    }

private:
    TfVideoShow& m_w;
    QElapsedTimer m_clock;
    // It is mutable so the const getters can lock it.
    mutable std::mutex m_m;
    QStringList m_attempts;
    QStringList m_loaded;
    QList<qint64> m_loadTimes;
};
