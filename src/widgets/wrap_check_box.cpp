/*
 * Sizes and draws a check box whose caption wraps. The indicator stands at the left, and the
 * caption starts textLeft() pixels in, which is the indicator width plus the style's label
 * spacing. The caption is laid out with word wrap in the width that remains. The size policy asks
 * layouts for height-for-width, so heightForWidth measures the wrapped caption with textRect and
 * takes the taller of it and the indicator. paintEvent draws the indicator beside the first line,
 * then the caption, and then, with focus, a frame around the measured caption.
 */
#include "widgets/wrap_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

}  // namespace

TWrapCheckBox::TWrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::CheckBox);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize TWrapCheckBox::indicatorSize() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    return {style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this),
            style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this)};
}

int TWrapCheckBox::textLeft() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    return indicatorSize().width() + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, this);
}

QRect TWrapCheckBox::textRect(int width) const
{
    const int left = textLeft();
    // The room is open downward so that boundingRect returns the full wrapped height. Its width
    // stays at least 1 even when the box is narrower than the indicator.
    const QRect room(left, 0, std::max(1, width - left), 0x7fff);
    return fontMetrics().boundingRect(room, kTextFlags, text());
}

QSize TWrapCheckBox::sizeHint() const
{
    const QSize ind = indicatorSize();
    const int oneLine = fontMetrics().horizontalAdvance(text());
    // The caption on one line, so a layout with room to spare never wraps it.
    return {textLeft() + oneLine + 2, std::max(ind.height(), fontMetrics().height())};
}

QSize TWrapCheckBox::minimumSizeHint() const
{
    const int width = textLeft() + fontMetrics().averageCharWidth() * 4;
    return {width, heightForWidth(width)};
}

int TWrapCheckBox::heightForWidth(int width) const
{
    return std::max(indicatorSize().height(), textRect(width).height());
}

bool TWrapCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void TWrapCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QSize ind = indicatorSize();
    // The box stands beside the first line of the caption.
    const int lineTop = std::max(0, (fontMetrics().height() - ind.height()) / 2);
    QStyleOptionButton box = opt;
    // With a font 20 pixels high and a 13-pixel indicator, lineTop is 3. An indicator taller than
    // the line stays at 0.
    box.rect = QRect(QPoint(0, lineTop), ind);
    p.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
    const QRect text(textLeft(), 0, std::max(1, width() - textLeft()), height());
    // The caption is drawn here rather than by the style, so the pen follows the enabled state
    // itself.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(text, kTextFlags, opt.text);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = textRect(width()).adjusted(-1, 0, 1, 0);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
