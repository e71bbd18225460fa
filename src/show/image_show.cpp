#include "show/image_show.h"

#include "core/common.h"
#include "widgets/widget_util.h"
#include "core/image_io.h"
#include "core/monitor_project.h"
#include "core/screens.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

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

TfImageShow::TfImageShow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("fImageShow"));
    setAttribute(Qt::WA_QuitOnClose, false);
    SetBlackBackground(this);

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
}

TfImageShow::~TfImageShow()
{
    FStop = true;
    FTask.stopAndWait();
}

const QImage& TfImageShow::ShownImage() const
{
    return ImageEnView->Image();
}

QSize TfImageShow::TargetSize() const
{
    if (const auto screen = ScreenAt(MonitorNum))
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
    if (!QFileInfo::exists(FFileName))
        return;
    ShowPicture(LoadImageToCover(FFileName, TargetSize(), FRotateAngle));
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
        if (elapsed >= 0 && uint64_t(elapsed) >= pauseSec) {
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
                // Pool thread: decode and fit, away from the windows.
                job.exists = QFileInfo::exists(job.file);
                if (job.exists) {
                    try {
                        job.picture = LoadImageToCover(job.file, job.area, job.angle);
                    } catch (...) {
                        job.picture = QImage();  // unreadable: the last picture stays up
                    }
                }
                if (Stopping(ctx))
                    break;
                // Main thread: show it.
                ctx.runOnMain([&] {
                    if (FStop)
                        return;
                    try {
                        FFileName = job.file;
                        if (job.exists) {
                            if (job.area == TargetSize() && job.angle == FRotateAngle)
                                ShowPicture(job.picture);
                            else  // turned or moved meanwhile: read again as it stands now
                                LoadCurrentImage();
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

void TfImageShow::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        FormShow();
        return;
    }
    QWidget::setVisible(visible);
}

void TfImageShow::FormShow()
{
    const auto screen = ScreenAt(MonitorNum);
    if (!screen)
        return;  // the monitor is gone: stay hidden
    // Frameless, on the monitor's rectangle and full screen, so that panels are covered too.
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    setScreen(ScreenPtr(MonitorNum));
    setGeometry(screen->rect);
    setWindowState(windowState() | Qt::WindowFullScreen);
    QWidget::setVisible(true);
    StartProcessLoop();
}

void TfImageShow::closeEvent(QCloseEvent* event)
{
    // Only the project editor closes the window; the window manager's request is ignored.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    FStop = true;
    FTask.stop();
    event->accept();
}

void TfImageShow::keyPressEvent(QKeyEvent* event)
{
    event->accept();  // every key is discarded
}

void TfImageShow::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

bool TfImageShow::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();  // no shortcut of the program fires from here
        return true;
    }
    return QWidget::event(event);
}

void TfImageShow::FilterTimerTimer()
{
    FilterTimer->stop();
}

void TfImageShow::TimerLoopTimer()
{
    // The project editor only switches this timer off; it has nothing to do.
}
