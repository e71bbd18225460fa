#include "widgets/widget_util.h"

#include "core/common.h"
#include "platform/window_fullscreen.h"
#include "platform/window_move.h"
#include "platform/work_area.h"

#include <QBasicTimer>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimerEvent>
#include <QPalette>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace {
constexpr char kCloseToHide[] = "vantreloCloseToHide";
// How long a window about to be mapped waits for the window manager to name its frame; a
// manager answers within a few milliseconds.
constexpr int kFrameAnswerMs = 200;

// The frame around a top-level window as Qt knows it once the window is mapped.
QMargins KnownFrame(const QWidget* window)
{
    const QRect contents = window->geometry();
    const QRect frame = window->frameGeometry();
    return {contents.left() - frame.left(), contents.top() - frame.top(), frame.right() - contents.right(),
            frame.bottom() - contents.bottom()};
}

// How often a window placed by PlaceFramed is looked at on the server once it is mapped.
constexpr int kCheckEveryMs = 50;
// Unchanged for this long, the window manager has done with the window: some move it once
// more a few tens of milliseconds after the mapping, or frame it only then.
constexpr int kSettledMs = 200;
// Placings again after the first; a manager that keeps moving the window has it where it
// puts it.
constexpr int kMaxReplacings = 3;
// The look ends this long after the mapping whatever the manager does.
constexpr int kCheckForMs = 5000;

// Where a window stands on the server now: its contents and the frame the manager drew.
struct TServerPlace {
    QRect contents;
    QMargins frame;
    bool operator==(const TServerPlace&) const = default;
};

// Sits on a window placed by PlaceFramed from its mapping until the window manager has done
// with it, reading its place from the server (Qt's idea of it may still be the one asked
// for, and its frame one from before the manager's): a window that does not stand where its
// frame, as the manager drew it, puts it is placed again once its place has held still (the
// first time at once when the manager names its frame), up to kMaxReplacings times.
class TFramedCheck : public QObject {
public:
    TFramedCheck(QWidget* window, QSize size, QPoint centre, const QRect& work)
        : QObject(window), m_window(window), m_size(size), m_centre(centre), m_work(work)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_window->windowHandle() && e->type() == QEvent::Expose && m_window->windowHandle()->isExposed() &&
            !m_timer.isActive()) {
            m_since.start();
            m_timer.start(kCheckEveryMs, this);
            check();
        }
        return false;
    }

    void timerEvent(QTimerEvent* e) override
    {
        if (e->timerId() == m_timer.timerId())
            check();
    }

private:
    void check()
    {
        if (!m_window->isVisible() || m_window->isMaximized() || m_window->isFullScreen() ||
            m_since.hasExpired(kCheckForMs))
            return finish();
        const auto window = uint32_t(m_window->winId());
        const std::optional<QRect> contents = WindowRootGeometry(window);
        if (!contents)
            return finish();
        const std::optional<QMargins> drawn = FrameExtents(window);
        const TServerPlace now{*contents, drawn.value_or(KnownFrame(m_window))};
        const bool moved = !m_last || !(*m_last == now);
        if (moved) {
            m_last = now;
            m_still.start();
        }
        const bool settled = !moved && m_still.hasExpired(kSettledMs);
        // A frame the manager names is the one it drew: the first placing again need not wait
        // until it has settled (a move of its own after that is caught once it has).
        if (!settled && !(drawn && m_replacings == 0))
            return;
        const QRect wanted = FramedPlace(m_size, now.frame, m_centre, m_work, m_window->minimumSize());
        // Qt's idea of the place counts too: one a manager told wrong puts popups, and what
        // maps to the screen, off the window.
        if (now.contents == wanted && (m_window->geometry() == wanted || !settled)) {
            if (settled)
                finish();
            return;
        }
        if (m_replacings >= kMaxReplacings)
            return finish();
        ++m_replacings;
        m_last.reset();
        // Qt asks nothing for a place it takes the window to have already.
        if (m_window->geometry() == wanted)
            RequestWindowPlace(window, wanted);
        else
            m_window->setGeometry(wanted);
    }

    void finish()
    {
        m_timer.stop();
        if (QWindow* handle = m_window->windowHandle())
            handle->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_window;
    QSize m_size;
    QPoint m_centre;
    QRect m_work;
    QBasicTimer m_timer;
    QElapsedTimer m_since;  // from the mapping
    QElapsedTimer m_still;  // since the place last changed
    std::optional<TServerPlace> m_last;
    int m_replacings = 0;
};

// Sits on a widget's native window and turns its close into the widget's close event and,
// when that is accepted, a hide.
class TCloseToHide : public QObject {
public:
    explicit TCloseToHide(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Close || watched != m_window->windowHandle())
            return false;
        QCloseEvent close;
        QCoreApplication::sendEvent(m_window, &close);
        if (close.isAccepted())
            m_window->hide();
        e->setAccepted(close.isAccepted());
        return true;  // the native window is not destroyed
    }

private:
    QWidget* m_window;
};

bool isStartEdge(TAlign a) { return a == TAlign::alTop || a == TAlign::alLeft; }
bool isEndEdge(TAlign a) { return a == TAlign::alBottom || a == TAlign::alRight; }

int middleIndex(QBoxLayout* box)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemAt(i)->spacerItem())
            return i;
    box->addStretch();
    return box->count() - 1;
}
}  // namespace

void SetAlign(QWidget* child, TAlign align)
{
    QWidget* parent = child ? child->parentWidget() : nullptr;
    if (!parent)
        return;
    auto* box = qobject_cast<QBoxLayout*>(parent->layout());
    if (box)
        box->removeWidget(child);
    if (align == TAlign::alNone)
        return;
    if (!box) {
        if (parent->layout())
            return;  // a layout of another kind places its children itself
        const bool across = align == TAlign::alLeft || align == TAlign::alRight;
        box = new QBoxLayout(across ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, parent);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
    }
    const int mid = middleIndex(box);
    if (isStartEdge(align))
        box->insertWidget(mid, child);
    else if (isEndEdge(align))
        box->insertWidget(mid + 1, child);
    else
        box->insertWidget(mid, child, 1);
}

void SetBlackBackground(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void EmbedForm(QWidget* form, QWidget* parent, bool visible, TAlign align)
{
    if (!form)
        return;
    form->setParent(parent, Qt::Widget | Qt::FramelessWindowHint);
    form->setVisible(visible);
    SetAlign(form, align);
}

void KeepNativeWindowOnClose(QWidget* window)
{
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle || handle->property(kCloseToHide).toBool())
        return;
    handle->setProperty(kCloseToHide, true);
    handle->installEventFilter(new TCloseToHide(window));
}

namespace {

// Lines of `words` joined by blanks, each filled as far as `width` allows.
QStringList FilledLines(const QStringList& words, const QFontMetrics& fm, int width)
{
    QStringList lines;
    QString line;
    for (const QString& word : words) {
        const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && fm.horizontalAdvance(candidate) > width) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

}  // namespace

QString WrapToWidth(const QString& text, const QFontMetrics& fm, int width)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines = FilledLines(words, fm, width);
    if (lines.size() > 1) {
        // As many lines, as even as they can be: the narrowest width that needs no more.
        int lo = 1;
        int hi = width;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (FilledLines(words, fm, mid).size() <= lines.size())
                hi = mid;
            else
                lo = mid + 1;
        }
        lines = FilledLines(words, fm, hi);
    }
    return lines.join(QLatin1Char('\n'));
}

QFont PixelSized(QFont font, int dpi)
{
    if (font.pointSizeF() > 0)
        font.setPixelSize(std::max(1, qRound(font.pointSizeF() * dpi / 72)));
    return font;
}

QFont PixelFont(QFont font, int pixels, int dpi)
{
    font.setPixelSize(std::max(1, ScaleByDPI(pixels, dpi)));
    return font;
}

QMargins WindowFrame(QWidget* window)
{
    if (!window || !window->isWindow())
        return {};
    if (window->testAttribute(Qt::WA_Mapped))
        return KnownFrame(window);
    return FrameExtents(uint32_t(window->winId()), kFrameAnswerMs).value_or(QMargins());
}

QRect FrameOnScreen(QWidget* window)
{
    if (!window || !window->isWindow() || !window->testAttribute(Qt::WA_WState_Created))
        return window ? window->frameGeometry() : QRect();
    const auto id = uint32_t(window->winId());
    const std::optional<QRect> contents = WindowRootGeometry(id);
    if (!contents)
        return window->frameGeometry();
    return contents->marginsAdded(FrameExtents(id).value_or(KnownFrame(window)));
}

QRect FramedPlace(QSize size, const QMargins& frame, QPoint centre, const QRect& work, QSize minimum)
{
    const QSize contents = size.boundedTo(work.size().shrunkBy(frame)).expandedTo(minimum).expandedTo(QSize(1, 1));
    const QSize outer = contents.grownBy(frame);
    // The frame's centre as QRect counts it, the left and top edges before the right and bottom.
    int left = centre.x() - (outer.width() - 1) / 2;
    int top = centre.y() - (outer.height() - 1) / 2;
    left = std::max(std::min(left, work.right() + 1 - outer.width()), work.left());
    top = std::max(std::min(top, work.bottom() + 1 - outer.height()), work.top());
    return {QPoint(left + frame.left(), top + frame.top()), contents};
}

void PlaceFramed(QWidget* window, QSize size, QPoint centre, const QRect& work)
{
    if (!window || !window->isWindow() || work.isEmpty())
        return;
    const QMargins frame = WindowFrame(window);
    window->setGeometry(FramedPlace(size, frame, centre, work, window->minimumSize()));
    const QObjectList children = window->children();  // a copy: the loop removes from the list
    for (QObject* child : children)
        if (auto* earlier = dynamic_cast<TFramedCheck*>(child))
            delete earlier;  // a placing whose showing never came
    if (QWindow* handle = window->windowHandle(); handle && !window->testAttribute(Qt::WA_Mapped))
        handle->installEventFilter(new TFramedCheck(window, size, centre, work));
}
