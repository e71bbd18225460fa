/*
 * Previews one picture file in a window of its own. FormShow checks that the file exists, then
 * Decode hands a read of it to the worker pool, sized to the view in device pixels, and
 * ShowDecoded puts the result into the TFitImageView with an info line above it. Each read carries
 * the request number and file generation current when it was asked for, and ShowDecoded drops any
 * answer whose numbers no longer match. Once a picture is on the screen, a timer turns on smooth
 * scaling. A view that grows past the decoded size asks for a sharper read, and Copy reads the
 * whole picture again for the clipboard.
 */
#include "ui/image_viewer.h"

#include "core/common.h"
#include "imaging/image_io.h"
#include "core/lang.h"
#include "platform/file_manager.h"
#include "project/file_texts.h"
#include "ui/preview_window.h"
#include "widgets/msgbox.h"
#include "widgets/widget_util.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

// Wait after a picture appears before the view switches to smooth scaling; FilterTimer is
// single-shot and is restarted by each shown picture.
constexpr int kFilterDelayMs = 300;
// How long a grown view must stay unchanged before a sharper read starts; every qualifying resize
// restarts this single-shot timer, so a drag ends in one read.
constexpr int kRefitDelayMs = 150;
constexpr int kDecodeThreads = 2;

const QColor kHotLight(0x00, 0x66, 0xCC);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kErrorRed(0xC0, 0x00, 0x00);

// Makes a 100 by 30 button at (left, 5) in 96-dpi units, scaled to `dpi`. With `tabStop` false the
// button never takes focus, so Tab and Enter stay with the window and btnClose.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, bool tabStop, int dpi)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(ScaleByDPI(QRect(left, 5, 100, 30), dpi));
    b->setFont(PixelSized(b->font(), dpi));
    b->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
    return b;
}

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// Bold label in `colour`; the caller places it, because PlaceLabels sets both labels' geometry.
QLabel* infoLabel(QWidget* parent, const char* name, const QColor& colour, int dpi)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    QFont f = PixelFont(l->font(), 13, dpi);  // 10 points at 96 dpi: two lines fit the top panel
    f.setBold(true);
    l->setFont(f);
    setTextColour(l, colour);
    return l;
}

}  // namespace

// ---------------------------------------------------------------------------------------

TFitImageView::TFitImageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageEnView"));
    SetBlackBackground(this);
}

void TFitImageView::SetImage(const QImage& image)
{
    m_image = image;
    m_message.clear();
    update();
}

void TFitImageView::Clear(const QString& message)
{
    m_image = QImage();
    m_message = message;
    update();
}

void TFitImageView::SetFastLinearFilter(bool on)
{
    m_linear = on;
    update();
}

// Keeps the image's own size unless it is wider or taller than the view; then it is scaled to fit
// with aspect kept, and never below 1 by 1. The result is centred. For example, a 4000x3000 image
// in an 800x500 view gives 666x500 at (67, 0), while a 300x200 image stays 300x200 at (250, 150).
QRect TFitImageView::PictureRect() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    QSize shown = m_image.size();
    if (shown.width() > width() || shown.height() > height())
        shown = shown.scaled(size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void TFitImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_image.isNull()) {
        // Without the linear filter the scaled image is drawn with nearest-neighbour sampling;
        // FilterTimerTimer turns the filter on after the first draw.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_linear);
        painter.drawImage(PictureRect(), m_image);
    } else if (!m_message.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_message);
    }
}

void TFitImageView::wheelEvent(QWheelEvent* event)
{
    // Accepting the event keeps it from travelling on to the parent window.
    event->accept();  // the wheel does nothing here
}

// ---------------------------------------------------------------------------------------

QString TfImageViewer::FailureText(Failure failure) const
{
    // Each failure gets the language table's text, or the built-in text when the table has none;
    // None gives an empty string.
    switch (failure) {
    case Failure::Missing:
        return m_language.TextOr(LangText::FileMissing, QStringLiteral("Файл не существует."));
    case Failure::Unreadable:
        return m_language.TextOr(LangText::PictureUnreadable, QStringLiteral("Не удаётся прочитать картинку."));
    case Failure::TooLarge:
        return m_language.TextOr(LangText::PictureTooLarge, QStringLiteral("Картинка слишком велика для показа."));
    case Failure::None:
        break;
    }
    return {};
}

// One read request. Decode fills the first fields on the main thread, ReadPicture fills the rest
// on a pool thread, and ShowDecoded reads it back. `request` and `fileGen` are copies of the
// window's counters taken when the read was asked for.
struct TfImageViewer::Decoded {
    uint64_t request = 0;
    uint64_t fileGen = 0;
    bool forClipboard = false;
    QString file;
    QSize box;          // fit into it; invalid: the whole picture
    bool exists = false;
    QSize size;         // upright size of the file's picture
    int64_t bytes = -1;  // the file's size
    QImage image;
    Failure failure = Failure::None;  // why there is no image
};

// The pool is built in the initializer list with the window as its owner and kDecodeThreads
// threads; the header keeps it as the last member.
TfImageViewer::TfImageViewer(QWidget* owner, const TLanguage& language, int dpi)
    : QWidget(owner, PreviewWindowFlags()), m_language(language), m_dpi(dpi),
      m_pool(this, kDecodeThreads, QStringLiteral("ImageViewerPool"))
{
    setObjectName(QStringLiteral("fImageViewer"));
    setWindowTitle(QStringLiteral("Просмотр картинки"));
    resize(ScaleByDPI(QSize(884, 561), m_dpi));
    SetUpPreviewWindow(this, owner);
    setFocusPolicy(Qt::StrongFocus);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(ScaleByDPI(40, m_dpi));
    L_FileName = infoLabel(PanelTop, "L_FileName", kHotLight, m_dpi);
    L_ImageSize = infoLabel(PanelTop, "L_ImageSize", kGreen, m_dpi);
    PanelButtons = new QWidget(PanelTop);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    PanelButtons->setFixedWidth(ScaleByDPI(336, m_dpi));
    btnCopy = button(PanelButtons, "btnCopy", QStringLiteral("Копировать"), 6, false, m_dpi);
    btnCopy->setToolTip(QStringLiteral("Копировать изображение в буфер обмена"));
    btnExplorer = button(PanelButtons, "btnExplorer", QStringLiteral("Проводник"), 111, false, m_dpi);
    btnExplorer->setToolTip(QStringLiteral("Открыть директорию с файлом в проводнике"));
    // btnClose is the only button that takes keyboard focus.
    btnClose = button(PanelButtons, "btnClose", QStringLiteral("Закрыть"), 229, true, m_dpi);
    btnCopy->setEnabled(false);  // until a picture is shown
    ImageEnView = new TFitImageView(this);
    // The window watches the view: a left press moves the window, and a resize may ask for a
    // sharper picture (see eventFilter).
    ImageEnView->installEventFilter(this);

    SetAlign(PanelTop, TAlign::alTop);
    SetAlign(ImageEnView, TAlign::alClient);
    SetAlign(PanelButtons, TAlign::alRight);
    // PlaceLabels needs PanelButtons' fixed width, so it runs after the buttons panel is sized and
    // aligned.
    PlaceLabels();

    FilterTimer = new QTimer(this);
    FilterTimer->setObjectName(QStringLiteral("FilterTimer"));
    FilterTimer->setInterval(kFilterDelayMs);
    FilterTimer->setSingleShot(true);
    connect(FilterTimer, &QTimer::timeout, this, &TfImageViewer::FilterTimerTimer);
    m_refit = new QTimer(this);
    m_refit->setInterval(kRefitDelayMs);
    m_refit->setSingleShot(true);
    // A refit takes a fresh request number through Decode, so any older read still pending is
    // dropped when it answers.
    connect(m_refit, &QTimer::timeout, this, [this] { Decode(ViewBox(), false); });

    connect(btnCopy, &QPushButton::clicked, this, &TfImageViewer::btnCopyClick);
    connect(btnExplorer, &QPushButton::clicked, this, &TfImageViewer::btnExplorerClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

TfImageViewer::~TfImageViewer() = default;  // pending answers are dropped with the window

// The width and height are written without grouping; the megapixels use the locale's decimal mark
// with two decimals. For example, 4000 and 3000 give "4000 x 3000 pix     (12.00 MP)     "
// followed by FileSizeText(bytes, locale).
QString TfImageViewer::InfoText(int64_t width, int64_t height, int64_t bytes, const QLocale& locale)
{
    QLocale plain = locale;
    // Without a group separator, a megapixel figure of 1000 or more prints as one run of digits.
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    const double megapixels = double(width) * double(height) / 1000000.0;
    return QStringLiteral("%1 x %2 pix     (%3 MP)     %4")
        .arg(width)
        .arg(height)
        .arg(plain.toString(megapixels, 'f', 2), FileSizeText(bytes, locale));
}

// Without a loaded table nothing changes and the built-in texts stay. A failure's text is written
// again in the new language. The info line is rewritten only when no picture size is known,
// because otherwise it holds the size line.
void TfImageViewer::ApplyLanguage()
{
    if (!m_language.IsLoaded())
        return;
    btnCopy->setText(m_language.Text(LangText::Copy));
    btnExplorer->setText(m_language.Text(LangText::FileManager));
    btnClose->setText(m_language.Text(LangText::Close));
    setWindowTitle(m_language.Text(LangText::ImagePreviewTitle));
    if (m_failure != Failure::None) {
        ImageEnView->Clear(FailureText(m_failure));
        if (!m_pictureSize.isValid())
            L_ImageSize->setText(FailureText(m_failure));
    }
}

void TfImageViewer::ShowFile(const QString& fileName, int64_t fileSize)
{
    // A `fileSize` of -1 is replaced by the size measured during the read (see ShowDecoded).
    FFileName = fileName;
    FFileSize = fileSize;
    if (isVisible())
        FormShow();  // a hidden window loads the file as it is shown
    ShowPreviewWindow(this);
}

void TfImageViewer::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Shows that come from the window system, such as restoring a minimised window, do not read
    // the file again.
    if (!e->spontaneous())
        FormShow();
}

void TfImageViewer::FormShow()
{
    // The new generation makes ShowDecoded drop a clipboard read of the previous file; the size
    // and failure of that file are forgotten.
    ++m_fileGen;
    m_pictureSize = QSize();
    m_failure = Failure::None;
    // Pending timers of the previous picture must not refit or switch the filter for the new one.
    m_refit->stop();
    FilterTimer->stop();
    L_FileName->setText(FFileName);
    // An empty name, or a probe answer that is missing or false, counts as a missing file.
    if (FFileName.isEmpty() || !m_files.IsFile(FFileName).value_or(false)) {
        // Nothing of an earlier picture stays under the new name.
        ++m_request;
        // No read is pending, so a later answer is treated as a refit, and the newly raised
        // request number drops any stale one.
        m_loading = false;
        m_failure = Failure::Missing;
        ImageEnView->Clear(FailureText(Failure::Missing));
        ShowInfo(FailureText(Failure::Missing), true);
        ApplyLanguage();
        emit PictureShown();
        return;
    }
    // The earlier picture is cleared before the read so it never shows under the new name;
    // ShowInfo then disables Copy.
    ImageEnView->Clear();
    ShowInfo(QString(), false);
    // While loading, ShowDecoded treats the answer as the first picture, so a failure replaces the
    // view instead of keeping an old picture.
    m_loading = true;
    Decode(ViewBox(), false);
    ApplyLanguage();
    // Focus on the window lets Escape close it at once.
    setFocus(Qt::ActiveWindowFocusReason);
}

QSize TfImageViewer::ViewBox() const
{
    // Before layout the view may still be empty; the whole window's size stands in so the first
    // read is not 0 by 0.
    QSize box = ImageEnView->size();
    if (box.isEmpty())
        box = size();
    // Device pixels, so a high-density screen gets a sharp image: an 800x500 view at ratio 1.5
    // asks for 1200x750.
    return (QSizeF(box) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

void TfImageViewer::Decode(QSize box, bool forClipboard)
{
    auto d = std::make_shared<Decoded>();
    // A clipboard read keeps the current request number, so it does not make the view's pending
    // read stale. Every other read supersedes the ones before it.
    d->request = forClipboard ? m_request : ++m_request;
    d->fileGen = m_fileGen;
    d->forClipboard = forClipboard;
    d->file = FFileName;
    d->box = box;
    // The shared Decoded outlives both closures. The first closure runs on a pool thread; the
    // closure it returns carries the result to ShowDecoded.
    m_pool.Run([this, d]() -> std::function<void()> {
        ReadPicture(*d);
        return [this, d] { ShowDecoded(*d); };
    });
}

// Static, and it touches only `d`, so it runs on a pool thread without reaching into the window.
void TfImageViewer::ReadPicture(Decoded& d)
{
    d.exists = QFileInfo(d.file).isFile();
    if (!d.exists) {
        d.failure = Failure::Missing;
        return;
    }
    d.bytes = FileSizeByName(d.file);
    QString error;
    // The upright size from the header comes first; it also decides TooLarge when the decode
    // fails.
    d.size = ReadImageSize(d.file);
    // With a header size, or when the whole picture is wanted, ReadImage fits it into the box
    // itself.
    if (d.size.isValid() || !d.box.isValid()) {
        d.image = ReadImage(d.file, d.box, Qt::KeepAspectRatio, &error);
    } else {
        // No size in the header: the whole picture, then fitted here.
        QImage whole = ReadImage(d.file, {}, Qt::KeepAspectRatio, &error);
        if (!whole.isNull()) {
            d.size = whole.size();
            const QSize fitted = whole.size().scaled(d.box, Qt::KeepAspectRatio);
            // The picture is shrunk only when the fitted size is smaller in both directions. For
            // example, 3000x2000 in a 1200x750 box becomes 1125x750, while 600x400 is kept whole
            // and is never enlarged.
            d.image = (fitted.width() < whole.width() && fitted.height() < whole.height())
                          ? whole.scaled(fitted.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation)
                          : whole;
        }
    }
    if (!d.image.isNull()) {
        // Some readers give no header size; the decoded image's size stands in.
        if (!d.size.isValid())
            d.size = d.image.size();
        return;
    }
    // QImageReader's allocation limit is in megabytes, and 0 means no limit, which here gives
    // Unreadable. At 4 bytes a pixel, under a 256 MB limit a 10000x8000 picture needs 320000000
    // bytes, more than 268435456, so it is TooLarge.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const bool tooLarge = d.size.isValid() && limit > 0 && qint64(d.size.width()) * d.size.height() * 4 > limit;
    d.failure = tooLarge ? Failure::TooLarge : Failure::Unreadable;
}

void TfImageViewer::ShowDecoded(const Decoded& d)
{
    if (d.forClipboard) {
        // A copy asked for under an earlier file is dropped, so the clipboard never gets a
        // different picture than the one named.
        if (d.fileGen != m_fileGen)
            return;
        // The whole picture; where it cannot be had, the one on the screen.
        const QImage picture = d.image.isNull() ? ImageEnView->Image() : d.image;
        if (picture.isNull())
            return;
        QGuiApplication::clipboard()->setImage(picture);
        emit Copied();
        return;
    }
    // Any read other than the newest is dropped.
    if (d.request != m_request)
        return;
    // An answer that comes when no load is pending comes from a refit.
    const bool refit = !m_loading;
    m_loading = false;
    m_pictureSize = d.size;
    if (FFileSize < 0)
        FFileSize = d.bytes;  // not known to the list: measured with the read
    if (d.image.isNull()) {
        // A failed sharper read leaves the smaller picture that is already shown in place.
        if (refit && !ImageEnView->Image().isNull())
            return;  // the picture on the screen stays
        m_failure = d.failure;
        const QString message = FailureText(d.failure);
        ImageEnView->Clear(message);
        // A known size still gets the green size line, for example for a picture that is too
        // large; only an unknown size gets the red message.
        if (d.size.isValid())
            ShowInfo(InfoText(d.size.width(), d.size.height(), FFileSize, QLocale::system()), false);
        else
            ShowInfo(message, true);
        emit PictureShown();
        return;
    }
    ImageEnView->SetImage(d.image);
    ShowInfo(InfoText(d.size.width(), d.size.height(), FFileSize, QLocale::system()), false);
    // Smooth scaling is turned on after kFilterDelayMs.
    FilterTimer->start();
    emit PictureShown();
}

void TfImageViewer::ShowInfo(const QString& text, bool isError)
{
    L_ImageSize->setText(text);
    setTextColour(L_ImageSize, isError ? kErrorRed : kGreen);
    // Only a picture on the screen can be copied.
    btnCopy->setEnabled(!ImageEnView->Image().isNull());
}

void TfImageViewer::FilterTimerTimer()
{
    FilterTimer->stop();
    ImageEnView->SetFastLinearFilter(true);
}

void TfImageViewer::btnCopyClick()
{
    // Nothing is copied while a load is pending or when nothing is shown; the invalid box asks for
    // the whole picture.
    if (m_loading || ImageEnView->Image().isNull())
        return;
    Decode(QSize(), true);
}

void TfImageViewer::btnExplorerClick()
{
    // The file is checked again because it may have gone since it was shown.
    if (!FFileName.isEmpty() && m_files.IsFile(FFileName).value_or(false))
        ShowFileInFileManager(FFileName, TellWhenNothingShows(this, FFileName, m_language));
}

bool TfImageViewer::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ImageEnView) {
        if (e->type() == QEvent::MouseButtonPress) {
            // Dragging the picture drags the window (where a window manager can move it).
            if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && windowHandle()) {
                windowHandle()->startSystemMove();
                // The press is consumed so the view does not see it while the window moves.
                return true;
            }
        } else if (e->type() == QEvent::Resize && !m_loading && m_pictureSize.isValid()
                   && !ImageEnView->Image().isNull()) {
            // A view grown beyond the picture's decoded size gets a sharper one.
            const QSize wanted = m_pictureSize.scaled(ViewBox(), Qt::KeepAspectRatio).boundedTo(m_pictureSize);
            // The wanted size is the picture fitted into the view, never larger than the picture;
            // one pixel of slack absorbs rounding. For a 4000x3000 picture shown at 1000x750, a
            // view box grown to 1600x1000 wants 1333x1000, so a refit is scheduled.
            if (wanted.width() > ImageEnView->Image().width() + 1 || wanted.height() > ImageEnView->Image().height() + 1)
                m_refit->start();
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TfImageViewer::PlaceLabels()
{
    // Left of the buttons, so that a long name never runs under them.
    const int w = std::max(1, width() - PanelButtons->width() - ScaleByDPI(8, m_dpi));
    // Both labels take one line of their font's height; the size line sits at y 19 (96-dpi units),
    // under the name.
    const int h = L_FileName->fontMetrics().height();
    L_FileName->setGeometry(ScaleByDPI(4, m_dpi), ScaleByDPI(2, m_dpi), w, h);
    L_ImageSize->setGeometry(ScaleByDPI(4, m_dpi), ScaleByDPI(19, m_dpi), w, h);
}

void TfImageViewer::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The label width follows the window width, so the labels are placed again on every resize.
    PlaceLabels();
}

void TfImageViewer::keyPressEvent(QKeyEvent* e)
{
    // Escape closes the window wherever the focus is, unless the focused control consumes the key.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}
