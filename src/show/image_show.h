// The full-screen picture window of one monitor, with the loop that steps through the
// images of the monitor's project.
#pragma once

#include "core/task_loop.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>

class QTimer;
class TMonitorProjectLink;

// The picture of the window: painted to cover the whole widget, centred, cut off where
// it overflows (the pictures it gets are already made to the monitor's size).
class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent);
    void SetImage(const QImage& image);
    const QImage& Image() const { return m_image; }
    // Smooth (linear) scaling when the picture and the widget differ in size.
    void SetFastLinearFilter(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage m_image;
    bool m_linear = false;
};

// A frameless, black, top-most window without owner that covers monitor `MonitorNum`.
// Shows `FFileName`, turned by `FRotateAngle`; with `FPauseSec` > 0 a loop replaces the
// picture by the project's next image once it has been up that many whole seconds.
class TfImageShow : public QWidget {
    Q_OBJECT
public:
    TfImageShow();
    ~TfImageShow() override;

    int32_t MonitorNum = 0;
    TMonitorProjectLink* ParentMonitorProject = nullptr;
    // Inputs, set by the project editor on the main thread before it loads and shows.
    QString FFileName;
    int32_t FRotateAngle = 0;  // 0, -90, -180 or -270 (negative turns clockwise)
    uint64_t FPauseSec = 0;    // 0: a single picture, no loop

    // Reads and shows FFileName (main thread). A missing file changes nothing; a picture
    // that cannot be read leaves the last picture up and counts as shown.
    void LoadCurrentImage();
    // Ends a running loop and, when FPauseSec is not 0, starts a new one.
    void StartProcessLoop();
    // Starts the loop on the thread pool.
    void ProcessLoop();

    // The project editor switches it off whenever it stops a show or replaces it by a
    // single image; it never runs.
    QTimer* TimerLoop = nullptr;

    bool IsLoopRunning() const { return FTask.isRunning(); }
    const QImage& ShownImage() const;

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private Q_SLOTS:
    void FilterTimerTimer();
    void TimerLoopTimer();

private:
    struct Decoded;
    void FormShow();
    void RunLoop(TaskLoop::Context& ctx, uint64_t pauseSec);
    void ShowPicture(const QImage& picture);
    QSize TargetSize() const;
    bool Stopping(const TaskLoop::Context& ctx) const;

    TImageView* ImageEnView = nullptr;
    QTimer* FilterTimer = nullptr;
    std::atomic<bool> FStop{false};
    // steady_clock reading (ns) of the last load; read by the loop.
    std::atomic<int64_t> FShowStartCounter{0};
    TaskLoop FTask;  // last: ends before anything the loop uses goes away
};
