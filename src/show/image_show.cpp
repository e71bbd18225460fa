#include "show/image_show.h"

#include "core/common.h"
#include "core/image_io.h"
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

    m_reader.setMaxThreadCount(1);
    m_reader.setObjectName(QStringLiteral("ImageShowReader"));
    m_reader.setExpiryTimeout(-1);  // one thread, kept: the loop reads there every pause
}

TfImageShow::~TfImageShow()
{
    FStop = true;
    FTask.stopAndWait();
    // A picture still being read posts to this window: it ends first.
    ++m_loadSerial;
    m_reader.clear();
    m_reader.waitForDone();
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

void TfImageShow::ShowPicture(const QImage& picture)
{
    if (!picture.isNull())
        ImageEnView->SetImage(picture);
    FilterTimer->start();
    FShowStartCounter = counterNow();
}

void TfImageShow::LoadCurrentImage()
{
    const int serial = ++m_loadSerial;
    m_loadPending = true;
    Decoded job;
    job.file = FFileName;
    job.area = TargetSize();
    job.angle = FRotateAngle;
    m_reader.start([this, serial, job]() mutable {
        if (serial != m_loadSerial.load())
            return;  // replaced before it began
        ReadPicture(job);
        QMetaObject::invokeMethod(
            this, [this, serial, job] { LoadFinished(serial, job); }, Qt::QueuedConnection);
    });
}

bool TfImageShow::ReadOnReader(TaskLoop::Context& ctx, Decoded& job)
{
    // The reader's thread is not one of the global pool's, where Qt's own scaling and
    // conversions run in one thread only; the loop waits for it, as for a stop.
    struct Handoff {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Decoded job;
    };
    auto handoff = std::make_shared<Handoff>();
    handoff->job = job;
    m_reader.start([handoff] {
        ReadPicture(handoff->job);
        std::lock_guard lock(handoff->mutex);
        handoff->finished = true;
        handoff->done.notify_all();
    });
    std::unique_lock lock(handoff->mutex);
    while (!handoff->finished) {
        if (Stopping(ctx))
            return false;  // the read finishes on its own; the window waits for it when freed
        handoff->done.wait_for(lock, std::chrono::milliseconds(20));
    }
    job = std::move(handoff->job);
    return true;
}

void TfImageShow::LoadFinished(int serial, const Decoded& job)
{
    if (serial != m_loadSerial)
        return;  // replaced by a later request or by a picture of the loop
    m_loadPending = false;
    if (job.exists)
        ShowPicture(job.picture);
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

void TfImageShow::RunLoop(TaskLoop::Context& ctx, uint64_t pauseSec)
{
    QString next;  // keeps its value when asking the editor fails
    for (;;) {
        const double seconds = double(counterNow() - FShowStartCounter.load()) / 1e9;
        const int64_t elapsed = RoundHalfEven(seconds);
        if (Stopping(ctx))
            break;
        // A picture asked for by LoadCurrentImage that is still being read has not been up.
        if (elapsed >= 0 && uint64_t(elapsed) >= pauseSec && !m_loadPending.load()) {
            Decoded job;
            // Main thread: the editor chooses (and selects) the next image.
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
                }
                job.file = next;
                job.area = TargetSize();
                job.angle = FRotateAngle;
            });
            if (Stopping(ctx))
                break;
            if (!job.file.isEmpty()) {
                // Decode and fit, away from the windows.
                if (!ReadOnReader(ctx, job) || Stopping(ctx))
                    break;
                // Main thread: show it.
                ctx.runOnMain([&] {
                    if (FStop)
                        return;
                    try {
                        FFileName = job.file;
                        if (job.exists) {
                            if (job.area == TargetSize() && job.angle == FRotateAngle) {
                                ++m_loadSerial;  // replaces a request still being read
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
                    }
                });
            }
        }
        if (Stopping(ctx))
            break;
        ctx.wait(200);
        if (Stopping(ctx))
            break;
    }
}

void TfImageShow::FormShow()
{
    StartProcessLoop();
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
