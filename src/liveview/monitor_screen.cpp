#include "liveview/monitor_screen.h"

#include "core/caught.h"
#include "core/common.h"
#include "core/lang.h"
#include "platform/screen_capture.h"
#include "liveview/live_view_host.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

Q_LOGGING_CATEGORY(lcLiveView, "vantrelo.liveview")

constexpr QColor kSilver(192, 192, 192);
constexpr QColor kGreen(0, 128, 0);

QFrame* MakePanel(const char* name, QWidget* parent)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    p->setFrameShape(QFrame::NoFrame);
    return p;
}

QLabel* MakeLabel(const char* name, QWidget* parent, int dpi, const QColor* color = nullptr)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(ScaleByDPI(12, dpi));
    f.setBold(true);
    l->setFont(f);
    if (color) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, *color);
        l->setPalette(pal);
    }
    return l;
}

}  // namespace

// ---------------------------------------------------------------------------------------

TImage32View::TImage32View(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image32"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage32View::SetPicture(const QImage& picture, std::optional<QPoint> marker, QSize source)
{
    m_picture = picture;
    m_source = source.isEmpty() ? picture.size() : source;
    m_marker = marker;
    m_black = false;
    m_grey = false;
    update();
}

void TImage32View::SetMarker(std::optional<QPoint> marker)
{
    if (marker == m_marker)
        return;
    m_marker = marker;
    update();
}

void TImage32View::ClearToBlack()
{
    if (m_black)
        return;
    if (!m_picture.isNull())
        m_picture.fill(Qt::black);  // in place: nothing else holds these pixels
    m_black = true;
    m_marker.reset();
    update();
}

void TImage32View::GreyOut()
{
    if (m_grey)
        return;
    if (!m_picture.isNull()) {
        // A light grey copy: plainly not a live picture, still recognisable.
        QImage grey = m_picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < grey.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
            for (int x = 0; x < grey.width(); ++x) {
                const int v = 128 + qGray(line[x]) / 2;
                line[x] = qRgb(v, v, v);
            }
        }
        m_picture = std::move(grey);
    }
    m_grey = true;
    m_marker.reset();
    update();
}

QSize TImage32View::SourceSize() const
{
    return m_picture.isNull() ? QSize() : m_source;
}

QSize TImage32View::FittedSize(const QSize& source) const
{
    if (source.isEmpty() || width() <= 0 || height() <= 0)
        return {};
    const qreal dpr = devicePixelRatioF();
    return source.scaled(QSize(qRound(width() * dpr), qRound(height() * dpr)), Qt::KeepAspectRatio);
}

QRect TImage32View::PictureRect() const
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return {};
    const QSize fitted = m_source.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TImage32View::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kSilver);
    const QRect target = PictureRect();
    if (target.isEmpty())
        return;
    p.drawImage(target, m_picture);  // a plain copy when the picture has the fitted size
    if (!m_marker)
        return;
    // The marker is drawn in monitor pixels, as if on the monitor's picture before it is
    // scaled.
    p.setClipRect(target);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(target.topLeft());
    p.scale(double(target.width()) / m_source.width(), double(target.height()) / m_source.height());
    p.setPen(QPen(Qt::white, kMarkerRim));
    p.setBrush(Qt::red);
    p.drawEllipse(QPointF(*m_marker), kMarkerRadius, kMarkerRadius);
}

void TImage32View::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void TImage32View::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        Q_EMIT clicked();
}

// ---------------------------------------------------------------------------------------

struct TfMonitorScreen::PassState {
    bool parentVisible = false;
    bool checked = false;
    bool minimized = false;
    std::optional<QRect> rect;  // nothing: the monitor is not connected
    QSize pictureSize;          // the monitor's size in the tile, device pixels
    QSize shownSource;          // the monitor size of the picture on show
};

TfMonitorScreen::TfMonitorScreen(const TLanguage& language, QWidget* parent, GrabberFactory grabbers, int dpi)
    : QWidget(parent), m_language(language), m_grabbers(std::move(grabbers)), m_dpi(dpi)
{
    setObjectName(QStringLiteral("fMonitorScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);

    PanelSeparatorH = MakePanel("PanelSeparatorH", this);
    PanelSeparatorH->setFrameShape(QFrame::Panel);
    PanelSeparatorH->setFixedHeight(ScaleByDPI(11, m_dpi));
    PanelSeparatorV = MakePanel("PanelSeparatorV", this);
    PanelSeparatorV->setFixedWidth(ScaleByDPI(10, m_dpi));
    PanelMain = MakePanel("PanelMain", this);
    PanelTop = MakePanel("PanelTop", PanelMain);
    PanelTop->setFixedHeight(ScaleByDPI(38, m_dpi));

    PanelMonName = MakePanel("PanelMonName", PanelTop);
    PanelMonName->setFixedHeight(ScaleByDPI(17, m_dpi));
    L_MonName = MakeLabel("L_MonName", PanelMonName, m_dpi);
    L_ID = MakeLabel("L_ID", PanelMonName, m_dpi);
    {
        QPalette p = L_ID->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        L_ID->setPalette(p);
    }
    L_ID->setVisible(false);
    L_MonHardwareID = MakeLabel("L_MonHardwareID", PanelMonName, m_dpi);
    auto* nameRow = new QHBoxLayout(PanelMonName);
    nameRow->setContentsMargins(ScaleByDPI(QMargins(4, 0, 4, 0), m_dpi));
    nameRow->addWidget(L_MonName);
    nameRow->addStretch(1);
    nameRow->addWidget(L_ID);
    nameRow->addWidget(L_MonHardwareID);

    PanelMonSize = MakePanel("PanelMonSize", PanelTop);
    PanelMonSize->setFixedHeight(ScaleByDPI(19, m_dpi));
    Label_MonSize = MakeLabel("Label_MonSize", PanelMonSize, m_dpi, &kGreen);
    L_MonPrimary = MakeLabel("L_MonPrimary", PanelMonSize, m_dpi, &kGreen);
    chkLiveView = new QCheckBox(PanelMonSize);
    chkLiveView->setObjectName(QStringLiteral("chkLiveView"));
    chkLiveView->setChecked(true);
    chkLiveView->setFocusPolicy(Qt::NoFocus);
    auto* sizeRow = new QHBoxLayout(PanelMonSize);
    sizeRow->setContentsMargins(ScaleByDPI(QMargins(4, 0, 4, 0), m_dpi));
    sizeRow->addWidget(Label_MonSize);
    sizeRow->addSpacing(ScaleByDPI(8, m_dpi));
    sizeRow->addWidget(L_MonPrimary);
    sizeRow->addStretch(1);
    sizeRow->addWidget(chkLiveView, 0, Qt::AlignTop | Qt::AlignRight);

    PanelScreen = MakePanel("PanelScreen", PanelMain);
    Image32 = new TImage32View(PanelScreen);

    connect(Image32, &TImage32View::clicked, this, &TfMonitorScreen::Image32Click);
    connect(chkLiveView, &QCheckBox::toggled, this, &TfMonitorScreen::chkLiveViewClick);
    Realign();
}

TfMonitorScreen::~TfMonitorScreen()
{
    // The loop uses FBitmap and hands steps that touch the child widgets to this thread:
    // it must have ended before any of them goes.
    m_loop.stopAndWait();
}

// Lays the panels out the way their alignment says: separators at the bottom and the
// right, the caption strip on top of the main panel, the picture panel below it.
void TfMonitorScreen::Realign()
{
    QRect r = rect();
    if (!PanelSeparatorH->isHidden()) {
        PanelSeparatorH->setGeometry(r.left(), r.bottom() - PanelSeparatorH->height() + 1, r.width(),
                                     PanelSeparatorH->height());
        r.setBottom(r.bottom() - PanelSeparatorH->height());
    }
    if (!PanelSeparatorV->isHidden()) {
        PanelSeparatorV->setGeometry(r.right() - PanelSeparatorV->width() + 1, r.top(), PanelSeparatorV->width(),
                                     std::max(0, r.height()));
        r.setRight(r.right() - PanelSeparatorV->width());
    }
    const int mw = std::max(0, r.width());
    const int mh = std::max(0, r.height());
    PanelMain->setGeometry(r.left(), r.top(), mw, mh);
    const int top = PanelTop->height();
    PanelTop->setGeometry(0, 0, mw, top);
    PanelMonSize->setGeometry(0, top - PanelMonSize->height(), mw, PanelMonSize->height());
    PanelMonName->setGeometry(0, top - PanelMonSize->height() - PanelMonName->height(), mw,
                              PanelMonName->height());
    PanelScreen->setGeometry(0, top, mw, std::max(0, mh - top));
    Image32->setGeometry(0, 0, PanelScreen->width(), PanelScreen->height());
}

std::optional<ScreenInfo> TfMonitorScreen::Monitor() const
{
    if (FMonitorInfo.deviceName.isEmpty())
        return std::nullopt;
    return ScreenAt(ScreenIndexByName(FMonitorInfo.deviceName));
}

void TfMonitorScreen::SetMonitorInfo(const ScreenInfo& info)
{
    FMonitorInfo = info;
    FMonitorWidth = std::abs(info.rect.width());
    FMonitorHeight = std::abs(info.rect.height());
    Label_MonSize->setText(QString::number(FMonitorWidth) + QStringLiteral(" x ") + QString::number(FMonitorHeight));
}

void TfMonitorScreen::FollowMonitor()
{
    const auto monitor = Monitor();
    if (!monitor || monitor->rect == FMonitorInfo.rect)
        return;
    SetMonitorInfo(*monitor);
    AdjustSizeToMonitor();  // the picture's aspect may have changed
}

void TfMonitorScreen::AdjustSizeToMonitor()
{
    const auto screen = Monitor();
    if (!screen)
        return;
    const int w = screen->rect.width();
    const int h = screen->rect.height();
    if (w <= 0 || h <= 0)
        return;
    Realign();
    if (FVertical) {
        const int pw = PanelScreen->width();
        // The picture's height at the panel's width, truncated; in whole numbers, so that an
        // exact quotient (768 * 300 / 1024 = 225) is not lost to rounding.
        int x = pw > 0 ? int(int64_t(h) * pw / w) : 0;
        x = std::min(x, pw + ScaleByDPI(20, m_dpi));
        setFixedHeight(PanelTop->height() + PanelSeparatorH->height() + x);
    } else {
        const int ph = PanelScreen->height();
        const int x = (ph > 0 ? int(int64_t(w) * ph / h) : 0) + PanelSeparatorV->width();
        setFixedWidth(std::max(x, ScaleByDPI(320, m_dpi)));
    }
    Realign();
}

void TfMonitorScreen::ApplyLanguage()
{
    if (m_language.IsLoaded())
        chkLiveView->setToolTip(m_language.Text(LangText::ShowScreenContentHint));
}

void TfMonitorScreen::SetStop()
{
    m_loop.stop();
}

bool TfMonitorScreen::IsStopSet() const
{
    return !m_loop.isRunning() || m_loop.stopRequested();
}

bool TfMonitorScreen::IsCaptureRunning() const
{
    return m_loop.isRunning();
}

void TfMonitorScreen::Start_ScreenUpdate_Task()
{
    m_loop.start([this, factory = m_grabbers](TaskLoop::Context& ctx) { CaptureLoop(ctx, factory); });
}

TfMonitorScreen::PassState TfMonitorScreen::ReadPassState() const
{
    PassState s;
    const QWidget* box = parentWidget();
    for (const QWidget* w = box; w; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(w)) {
            box = w;
            break;
        }
    }
    s.parentVisible = box && !box->isHidden();
    s.checked = chkLiveView->isChecked();
    const ILiveViewHost* host = m_host;
    s.minimized = host && host->IsMinimized();
    if (const auto screen = Monitor()) {
        s.rect = screen->rect;
        s.pictureSize = Image32->FittedSize(screen->rect.size());
    }
    s.shownSource = Image32->SourceSize();
    return s;
}

// Runs on a pool thread. Window work goes through ctx.runOnMain, which does not run a
// step once a stop is asked for.
void TfMonitorScreen::CaptureLoop(TaskLoop::Context& ctx, const GrabberFactory& factory)
{
    std::unique_ptr<TScreenGrabber> grabber;
    try {
        grabber = factory ? factory() : CreateX11Grabber();
    } catch (...) {
        // No grabber: the tile keeps its picture; the loop still follows the box.
        WarnCaught(lcLiveView(), "opening the screen capture");
    }
    while (!ctx.stopRequested()) {
        PassState s;
        if (!ctx.runOnMain([&] { s = ReadPassState(); }))
            return;
        if (s.parentVisible) {
            if (!s.rect) {
                // The monitor is not connected: nothing of it to show until it is back.
                ctx.runOnMain([this] { ShowMonitorGone(); });
                if (ctx.stopRequested())
                    return;
                ctx.wait(400);
            } else if (s.checked) {
                if (ctx.stopRequested())
                    return;
                if (s.minimized) {
                    ctx.wait(300);
                } else {
                    capture(grabber.get(), s);
                    if (ctx.stopRequested())
                        return;
                    ctx.wait(50);
                }
                if (ctx.stopRequested())
                    return;
                ctx.runOnMain([this] { ShowCapture(); });
            } else {
                ctx.runOnMain([this] { ClearView(); });
                if (ctx.stopRequested())
                    return;
                ctx.wait(400);
            }
        }
        if (ctx.stopRequested())
            return;
        ctx.wait(20);
    }
}

// One capture into FBitmap, at the size the tile shows where the grabber can have the
// monitor scaled down before the transfer. A monitor that has no picture on show yet gets a
// black one when the capture fails.
void TfMonitorScreen::capture(TScreenGrabber* grabber, const PassState& s)
{
    const QSize source = s.rect->size();
    bool fresh = false;
    if (grabber) {
        try {
            fresh = grabber->Grab(*s.rect, s.pictureSize, FBitmap);
        } catch (...) {
            // A failed capture keeps the last picture.
            WarnCaught(lcLiveView(), "a screen capture");
        }
    }
    if (!fresh && s.shownSource != source && !source.isEmpty()) {
        FBitmap = QImage(s.pictureSize.isEmpty() ? source : s.pictureSize, QImage::Format_RGB32);
        FBitmap.fill(Qt::black);
        fresh = !FBitmap.isNull();
    }
    FBitmapSource = source;
    FBitmapFresh = fresh;
}

void TfMonitorScreen::SetPrimaryMark()
{
    const auto screen = Monitor();
    L_MonPrimary->setText(screen && screen->primary ? m_language.Text(LangText::PrimaryMonitor) : QString());
}

void TfMonitorScreen::ShowCapture()
{
    const ILiveViewHost* host = m_host;
    if ((host && host->IsMinimized()) || m_loop.stopRequested())
        return;
    try {
        SetPrimaryMark();
        // Half-open: a cursor on the border of two monitors belongs to one of them.
        const QPoint cursor = QCursor::pos();
        const QRect monitor = Monitor().value_or(FMonitorInfo).rect;
        std::optional<QPoint> marker;
        if (monitor.contains(cursor))
            marker = cursor - monitor.topLeft();
        if (!FBitmapFresh) {
            // Nothing new captured: the last picture stays, the marker follows the cursor.
            if (!Image32->Picture().isNull())
                Image32->SetMarker(marker);
            return;
        }
        // Swap buffers: the view takes the new picture, the loop gets the old one back to
        // capture into, so no picture is copied or allocated per pass.
        QImage previous = Image32->Picture();
        Image32->SetPicture(FBitmap, marker, FBitmapSource);
        FBitmap = std::move(previous);
        FBitmapFresh = false;
    } catch (...) {
        // The tile keeps its last picture.
        WarnCaught(lcLiveView(), "showing a capture");
    }
}

void TfMonitorScreen::ClearView()
{
    if (m_loop.stopRequested())
        return;
    SetPrimaryMark();
    Image32->ClearToBlack();
}

void TfMonitorScreen::ShowMonitorGone()
{
    if (m_loop.stopRequested())
        return;
    L_MonPrimary->clear();
    Image32->GreyOut();
}

void TfMonitorScreen::Image32Click()
{
    ILiveViewHost* host = m_host;
    if (!host)
        return;
    const QString device = L_MonName->toolTip();
    for (int i = 0; i < host->TabCount(); ++i) {
        if (host->TabDataString(i) == device) {
            host->SetActiveTab(i);
            return;
        }
    }
}

void TfMonitorScreen::chkLiveViewClick()
{
    if (OnLiveViewBoxClick)
        OnLiveViewBoxClick(*this);
}

// Minimizing and restoring the window hides and shows every child with spontaneous events:
// that is neither a hiding nor a new showing of the tile, and its loop goes on (it waits
// while the main window is minimized).
void TfMonitorScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        SetStop();
    AdjustSizeToMonitor();
}

void TfMonitorScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        SetStop();
}

void TfMonitorScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Realign();
    AdjustSizeToMonitor();
}
