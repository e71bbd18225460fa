#include "widgets/widget_util.h"

#include "core/common.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QPalette>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
constexpr char kCloseToHide[] = "vantreloCloseToHide";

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
