#include "show/image_show.h"

#include "core/caught.h"
#include "core/common.h"
#include "imaging/image_io.h"
#include "core/monitor_project.h"
#include "widgets/widget_util.h"

#include <QFileInfo>
#include <QPainter>
#include <QWheelEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcImageShow, "vantrelo.show.image")

int64_t counterNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

TImageView::TImageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageEnView"));
    SetBlackBackground(this);
    setCursor(Qt::PointingHandCursor);
}

void TImageView::SetImage(const QImage& image)
{
    m_image = image;
    update();
}

void TImageView::SetFastLinearFilter(bool on)
{
    m_linear = on;
    update();
}

void TImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_linear);
    painter.drawImage(rect(), m_image, CoverCropRect(m_image.size(), size()));
}

void TImageView::wheelEvent(QWheelEvent* event)
{
    event->accept();  // the wheel does nothing here
}

struct TfImageShow::Decoded {
    QString file;
    QSize area;
    int angle = 0;
    bool keepPause = false;
    bool exists = false;
    QImage picture;
};

// Pool thread: everything a picture needs before the view can take it. A picture with
// transparency is laid on black here, so that painting it is a plain copy.
void TfImageShow::ReadPicture(Decoded& job)
{
    job.exists = QFileInfo::exists(job.file);
    if (!job.exists)
        return;
    try {
        QImage picture = LoadImageToCover(job.file, job.area, job.angle);
        if (picture.hasAlphaChannel()) {
            QImage opaque(picture.size(), QImage::Format_RGB32);
            opaque.fill(Qt::black);
            QPainter painter(&opaque);
            painter.drawImage(0, 0, picture);
            painter.end();
            picture = opaque;
        }
        job.picture = picture;
    } catch (...) {
        WarnCaught(lcImageShow(), "reading a picture");
        job.picture = QImage();  // unreadable: the last picture stays up
    }
}

TfImageShow::TfImageShow() : TShowWindow(nullptr, StaysOnTop | SwallowKeys | IgnoreWindowManagerClose)
{
    setObjectName(QStringLiteral("fImageShow"));

    ImageEnView = new TImageView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ImageEnView);

    FilterTimer = new QTimer(this);
    FilterTimer->setObjectName(QStringLiteral("FilterTimer"));
    FilterTimer->setInterval(200);
    connect(FilterTimer, &QTimer::timeout, this, &TfImageShow::FilterTimerTimer);
    TimerLoop = new QTimer(this);
    TimerLoop->setObjectName(QStringLiteral("TimerLoop"));
    TimerLoop->setInterval(200);
    connect(TimerLoop, &QTimer::timeout, this, &TfImageShow::TimerLoopTimer);

    m_reader.KeepThreads();  // the loop reads there every pause
}

TfImageShow::~TfImageShow()
{
    FStop = true;
    FTask.stopAndWait();
    // A picture still being read is dropped; its reader is not waited for.
    ++*m_loadSerial;
}

const QImage& TfImageShow::ShownImage() const
{
    return ImageEnView->Image();
}

QSize TfImageShow::TargetSize() const
{
    if (const auto screen = Monitor())
        return screen->rect.size();
    return size();
}

void TfImageShow::ShowPicture(const QImage& picture, bool keepPause)
{
    if (!picture.isNull())
        ImageEnView->SetImage(picture);
    FilterTimer->start();
    if (!keepPause)
        FShowStartCounter = counterNow();
}

void TfImageShow::LoadCurrentImage()
{
    ReadCurrentImage(false);
}

void TfImageShow::ReadCurrentImage(bool keepPause)
{
    // A request still being read is a new picture, whose pause has not begun.
    keepPause = keepPause && !m_loadPending.load();
    const int serial = ++*m_loadSerial;
    m_loadPending = true;
    Decoded job;
    job.file = FFileName;
    job.area = TargetSize();
    job.angle = FRotateAngle;
    job.keepPause = keepPause;
    m_reader.Run([this, serial, job, current = m_loadSerial]() mutable -> std::function<void()> {
        if (serial != current->load())
            return {};  // replaced before it began
        ReadPicture(job);
        return [this, serial, job] { LoadFinished(serial, job); };
    });
}

void TfImageShow::LoadFinished(int serial, const Decoded& job)
{
    if (serial != m_loadSerial->load())
        return;  // replaced by a later request or by a picture of the loop
    m_loadPending = false;
    if (job.exists)
        ShowPicture(job.picture, job.keepPause);
}

void TfImageShow::Start(const TImageShowRequest& request)
{
    FRotateAngle = -request.rotation;  // the picture is turned the other way round
    if (request.pauseSec == 0)
        TimerLoop->stop();
    FPauseSec = request.pauseSec;
    FFileName = request.file;
    LoadCurrentImage();
    if (isVisible())
        StartProcessLoop();
    else
        show();
}

void TfImageShow::StartProcessLoop()
{
    FStop = true;
    FTask.stopAndWait();
    if (FPauseSec != 0) {
        FStop = false;
        ProcessLoop();
    }
}

void TfImageShow::ProcessLoop()
{
    const uint64_t pauseSec = FPauseSec;
    FTask.start([this, pauseSec](TaskLoop::Context& ctx) { RunLoop(ctx, pauseSec); });
}

bool TfImageShow::Stopping(const TaskLoop::Context& ctx) const
{
    return FStop.load() || ctx.stopRequested();
}

// What one run of the loop shares with the steps it hands on: whether it has ended, and
// whether the step it waits for is done.
struct TfImageShow::LoopRun {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    bool stepDone = false;
};

void TfImageShow::RunLoop(TaskLoop::Context& ctx, uint64_t pauseSec)
{
    const auto run = std::make_shared<LoopRun>();
    struct EndOfRun {
        std::shared_ptr<LoopRun> run;
        ~EndOfRun()
        {
            std::lock_guard lock(run->mutex);
            run->ended = true;
        }
    } endOfRun{run};

    QString next;  // keeps its value when asking the editor fails
    for (;;) {
        const double seconds = double(counterNow() - FShowStartCounter.load()) / 1e9;
        const int64_t elapsed = RoundHalfEven(seconds);
        if (Stopping(ctx))
            break;
        // A picture asked for by LoadCurrentImage that is still being read has not been up.
        if (elapsed >= 0 && uint64_t(elapsed) >= pauseSec && !m_loadPending.load()) {
            {
                std::lock_guard lock(run->mutex);
                run->stepDone = false;
            }
            bool handedOn = false;
            // Main thread: the editor chooses (and selects) the next image, which is then
            // read on the reader thread and shown from there on the main thread.
            ctx.runOnMain([&] {
                if (FStop)
                    return;
                try {
                    if (ParentMonitorProject) {
                        QString file = ParentMonitorProject->GetNextImageFile(FFileName);
                        if (file.isEmpty())
                            file = ParentMonitorProject->GetFirstImageFile();
                        next = file;
                    }
                } catch (...) {
                    // The editor failed: go on with what `next` held.
                    WarnCaught(lcImageShow(), "choosing the next picture");
                }
                if (next.isEmpty())
                    return;
                Decoded job;
                job.file = next;
                job.area = TargetSize();
                job.angle = FRotateAngle;
                ReadAndShow(run, job);
                handedOn = true;
            });
            // Waits until the picture is up, as for a stop.
            std::unique_lock lock(run->mutex);
            while (handedOn && !run->stepDone && !Stopping(ctx))
                run->changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        if (Stopping(ctx))
            break;
        ctx.wait(200);
        if (Stopping(ctx))
            break;
    }
}

void TfImageShow::ReadAndShow(const std::shared_ptr<LoopRun>& run, const Decoded& request)
{
    // Read on the reader thread, whose result goes straight to the main thread: the
    // reader's thread is not one of the global pool's, where Qt's own scaling and
    // conversions run in one thread only.
    m_reader.Run([this, run, job = request]() mutable -> std::function<void()> {
        {
            std::lock_guard lock(run->mutex);
            if (run->ended)
                return {};
        }
        ReadPicture(job);
        return [this, run, job] { ShowLoopPicture(run, job); };
    });
}

void TfImageShow::ShowLoopPicture(const std::shared_ptr<LoopRun>& run, const Decoded& job)
{
    bool ended = false;
    {
        std::lock_guard lock(run->mutex);
        ended = run->ended;
    }
    // A step of a loop that was stopped (or replaced by a new one) does nothing.
    if (!FStop && !ended) {
        try {
            FFileName = job.file;
            if (job.exists) {
                if (job.area == TargetSize() && job.angle == FRotateAngle) {
                    ++*m_loadSerial;  // replaces a request still being read
                    m_loadPending = false;
                    ShowPicture(job.picture);
                } else {  // turned or moved meanwhile: read again as it stands now
                    LoadCurrentImage();
                }
            }
            ImageEnView->SetFastLinearFilter(true);
            if (ParentMonitorProject)
                ParentMonitorProject->RepaintFileList();
        } catch (...) {
            // The loop goes on with the next image at the next pause.
            WarnCaught(lcImageShow(), "showing the next picture");
        }
    }
    std::lock_guard lock(run->mutex);
    run->stepDone = true;
    run->changed.notify_all();
}

void TfImageShow::FormShow()
{
    StartProcessLoop();
}

void TfImageShow::MonitorChanged()
{
    // A monitor that only moved keeps its picture, unless one is still being read for it.
    if (FFileName.isEmpty() || (!m_loadPending.load() && ShownImage().size() == TargetSize()))
        return;
    ReadCurrentImage(true);
}

void TfImageShow::FormClose()
{
    FStop = true;
    FTask.stop();
}

void TfImageShow::FilterTimerTimer()
{
    FilterTimer->stop();
}

void TfImageShow::TimerLoopTimer()
{
    // The project editor only switches this timer off; it has nothing to do.
}
