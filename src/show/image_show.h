// The full-screen picture window of one monitor, with the loop that steps through the
// images of the monitor's project.
#pragma once

#include "core/file_workers.h"
#include "core/task_loop.h"
#include "widgets/show_window.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>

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

// One start of the image show.
struct TImageShowRequest {
    QString file;
    int rotation = 0;       // degrees clockwise: 0, 90, 180 or 270
    uint64_t pauseSec = 0;  // 0: the picture alone; otherwise the project's images follow in a loop
};

// A frameless, black, top-most window without owner that covers monitor `MonitorNum`.
// Shows `FFileName`, turned by `FRotateAngle`; with `FPauseSec` > 0 a loop replaces the
// picture by the project's next image once it has been up that many whole seconds.
// Pictures are read and fitted on a thread of the window's own, never on the main thread.
class TfImageShow : public TShowWindow {
    Q_OBJECT
public:
    TfImageShow();
    ~TfImageShow() override;

    TMonitorProjectLink* ParentMonitorProject = nullptr;
    // Inputs, set by the project editor on the main thread before it loads and shows.
    QString FFileName;
    int32_t FRotateAngle = 0;  // 0, -90, -180 or -270 (negative turns clockwise)
    uint64_t FPauseSec = 0;    // 0: a single picture, no loop

    // Takes the request, reads its picture and shows the window; a window that is up
    // already starts its loop anew (or ends it, for a picture alone).
    void Start(const TImageShowRequest& request);
    // Asks for FFileName to be read and shown, and returns at once (main thread); the
    // picture appears once it is decoded, and the loop's pause counts from then. A later
    // call, or a picture of the loop, replaces a request still being read. A missing file
    // changes nothing; a picture that cannot be read leaves the last picture up and counts
    // as shown.
    void LoadCurrentImage();
    // True from LoadCurrentImage() until its picture is shown or given up.
    bool IsLoadingImage() const { return m_loadPending.load(); }
    // Ends a running loop and, when FPauseSec is not 0, starts a new one.
    void StartProcessLoop();
    // Starts the loop on the thread pool.
    void ProcessLoop();

    // The project editor switches it off whenever it stops a show or replaces it by a
    // single image; it never runs.
    QTimer* TimerLoop = nullptr;

    bool IsLoopRunning() const { return FTask.isRunning(); }
    const QImage& ShownImage() const;

protected:
    void FormShow() override;
    void FormClose() override;
    // The monitor took another size: the picture up is read again to fit it.
    void MonitorChanged() override;

private Q_SLOTS:
    void FilterTimerTimer();
    void TimerLoopTimer();

private:
    struct Decoded;
    static void ReadPicture(Decoded& job);
    struct LoopRun;
    // Loop step, main thread: reads `job` on the reader thread and then shows it.
    void ReadAndShow(const std::shared_ptr<LoopRun>& run, const Decoded& job);
    void ShowLoopPicture(const std::shared_ptr<LoopRun>& run, const Decoded& job);
    void RunLoop(TaskLoop::Context& ctx, uint64_t pauseSec);
    // `keepPause`: the picture only replaces the same one at another size, and the loop's
    // pause goes on counting from the earlier showing.
    void ReadCurrentImage(bool keepPause);
    void ShowPicture(const QImage& picture, bool keepPause = false);
    void LoadFinished(int serial, const Decoded& job);
    QSize TargetSize() const;
    bool Stopping(const TaskLoop::Context& ctx) const;

    TImageView* ImageEnView = nullptr;
    QTimer* FilterTimer = nullptr;
    std::atomic<bool> FStop{false};
    // steady_clock reading (ns) of the last load; read by the loop.
    std::atomic<int64_t> FShowStartCounter{0};
    // LoadCurrentImage's requests: the newest one's number, and whether it is still read.
    // Shared with the reader, which may outlive the window.
    std::shared_ptr<std::atomic<int>> m_loadSerial = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> m_loadPending{false};
    // Reads every picture of the window, one at a time; a read that hangs on a file server
    // holds back this window alone, and its end does not wait for it.
    TFileWorkers m_reader{this, 1, QStringLiteral("ImageShowReader")};
    TaskLoop FTask;  // last: ends before anything the loop uses goes away
};
