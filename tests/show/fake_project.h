// A stand-in for the project editor as the video show window sees it.
#pragma once

#include "core/events.h"
#include "show/video_show.h"

#include <QEvent>
#include <QFileInfo>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QTimer>

#include <mutex>

class FakeProject : public QObject, public TMonitorProjectLink {
public:
    QStringList files;   // the videos
    QStringList images;  // the pictures
    bool controlsVisible = false;
    int progressEvents = 0;

    QString GetFirstVideoFile() override { return firstIn(files); }
    QString GetNextVideoFile(const QString& sCurrent) override { return nextIn(files, sCurrent); }
    QString GetFirstImageFile() override { return firstIn(images); }
    QString GetNextImageFile(const QString& sCurrent) override { return nextIn(images, sCurrent); }
    void RepaintFileList() override {}
    void SetVideoControlsVisible(bool bVisible) override { controlsVisible = bVisible; }
    QObject* ProgressReceiver() override { return this; }

protected:
    static QString firstIn(const QStringList& list)
    {
        for (const QString& f : list)
            if (QFileInfo(f).isFile())
                return f;
        return {};
    }
    // The file after `current` in `list`; nothing after the last one or for a file not listed.
    static QString nextIn(const QStringList& list, const QString& current)
    {
        const qsizetype i = list.indexOf(current);
        if (i < 0)
            return {};
        for (qsizetype j = i + 1; j < list.size(); ++j)
            if (QFileInfo(list[j]).isFile())
                return list[j];
        return {};
    }

    bool event(QEvent* e) override
    {
        if (e->type() == WM_VIDEO_PROGRESS) {
            ++progressEvents;
            return true;
        }
        return QObject::event(e);
    }
};

// Records every start the window makes (the file asked for), the position and duration
// by which the end test decided on each restart, and every file the player loaded.
class StartRecorder {
public:
    explicit StartRecorder(TfVideoShow& w) : m_w(w)
    {
        w.CreatePlayer();
        QObject::connect(w.TimerStartPlay, &QTimer::timeout, [this] {
            std::lock_guard lock(m_m);
            m_attempts << m_w.FFileName;
        });
        // Runs after the window's own handler: a restart it decided on has started the timer.
        QObject::connect(w.TimerShowStatus, &QTimer::timeout, [this] {
            if (m_w.TimerStartPlay->isActive()) {
                std::lock_guard lock(m_m);
                m_decidedAt << QPointF(m_w.Progress().CurSec(), m_w.Progress().TotalSec());
            }
        });
        w.FPlayer->SetOnFileOpen([this](TMPVBasePlayer*, const QString& path) {
            std::lock_guard lock(m_m);
            m_loaded << path;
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
    // (position, duration) that the end test saw when it restarted or went on.
    QList<QPointF> DecidedAt() const
    {
        std::lock_guard lock(m_m);
        return m_decidedAt;
    }

private:
    TfVideoShow& m_w;
    mutable std::mutex m_m;
    QStringList m_attempts;
    QStringList m_loaded;
    QList<QPointF> m_decidedAt;
};
