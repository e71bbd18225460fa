/*
 * Draws and drives the main window's tab strip: each tab holds a TProjectTabData stored as a
 * QVariant, read back by Data and replaced by SetData. tabSizeHint measures every line of a
 * caption. paintEvent draws the style's tab shape and then the caption itself, wrapped. On the
 * empty part of the strip, dragging moves the window and a double click maximises it. The wheel
 * clicks the bar's own scroll buttons instead of changing the current tab.
 */
#include "ui/project_tabs.h"

#include "core/common.h"
#include "widgets/widget_util.h"

#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

// Registers the tab data with the meta-type system so QVariant::fromValue and
// value<TProjectTabData>() can carry it in each tab.
Q_DECLARE_METATYPE(TProjectTabData)

namespace {
// Inner padding of a caption in pixels at 96 pixels per inch, scaled by ScaleByDPI both when
// sizing and when painting so the two agree.
constexpr int kPadX = 8;
constexpr int kPadY = 3;
}  // namespace

TProjectTabs::TProjectTabs(QWidget* parent, int dpi) : QTabBar(parent), m_dpi(dpi)
{
    setObjectName(QStringLiteral("TabsProject"));
    setMovable(false);
    setTabsClosable(false);
    setExpanding(false);
    setUsesScrollButtons(true);
    setDrawBase(true);
    setElideMode(Qt::ElideNone);
    QFont f = font();
    f.setPointSize(8);
    setFont(PixelSized(f, m_dpi));
}

int TProjectTabs::AddProjectTab(const QString& caption, const TProjectTabData& data)
{
    const int index = addTab(caption);
    setTabData(index, QVariant::fromValue(data));
    setTabToolTip(index, caption);
    setCurrentIndex(index);
    return index;
}

TProjectTabData TProjectTabs::Data(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return tabData(index).value<TProjectTabData>();
}

void TProjectTabs::SetData(int index, const TProjectTabData& data)
{
    if (index >= 0 && index < count())
        setTabData(index, QVariant::fromValue(data));
}

void TProjectTabs::ClearTabs()
{
    while (count() > 0)
        removeTab(count() - 1);
}

QSize TProjectTabs::tabSizeHint(int index) const
{
    const QFontMetrics fm(font());
    const QStringList lines = tabText(index).split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& line : lines)
        w = std::max(w, fm.horizontalAdvance(line));
    // Widest line plus padding on both sides, kept within the scaled limits: at 96 pixels per inch
    // a 60-pixel caption gives 60 + 16 = 76, which is raised to 120.
    w = std::clamp(w + 2 * ScaleByDPI(kPadX, m_dpi), ScaleByDPI(kMinTabWidth, m_dpi), ScaleByDPI(kMaxTabWidth, m_dpi));
    // Fits all lines, e.g. two lines of 15-pixel spacing give 30 + 6 = 36, and is never less than
    // the bar's current height.
    const int h = std::max(int(lines.size()) * fm.lineSpacing() + 2 * ScaleByDPI(kPadY, m_dpi), height() > 0 ? height() : 0);
    return {w, h};
}

QSize TProjectTabs::minimumTabSizeHint(int index) const
{
    return tabSizeHint(index);
}

void TProjectTabs::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        const QString text = opt.text;
        // The caption is removed before the style draws, so only the shape comes from the style
        // and the text is drawn below, wrapped.
        opt.text.clear();
        p.drawControl(QStyle::CE_TabBarTabShape, opt);
        // Captions wrap, aligned left and top; the active tab's text is dark, the others grey.
        p.setPen(i == currentIndex() ? palette().color(QPalette::WindowText) : QColor(Qt::darkGray));
        const int padX = ScaleByDPI(kPadX, m_dpi);
        const int padY = ScaleByDPI(kPadY, m_dpi);
        p.drawText(opt.rect.adjusted(padX, padY, -padX, -padY),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
}

void TProjectTabs::mousePressEvent(QMouseEvent* event)
{
    // The middle button closes nothing; a right click selects a tab like a left click.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    const int index = tabAt(event->position().toPoint());
    if (index < 0 && event->button() == Qt::LeftButton) {
        // Dragging the empty part of the strip moves the window.
        if (QWindow* w = window()->windowHandle())
            w->startSystemMove();
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && index >= 0) {
        setCurrentIndex(index);
        event->accept();
        return;
    }
    QTabBar::mousePressEvent(event);
}

void TProjectTabs::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QTabBar::mouseReleaseEvent(event);
}

void TProjectTabs::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on the empty part maximises or restores the window.
    if (event->button() == Qt::LeftButton && tabAt(event->position().toPoint()) < 0) {
        QWidget* w = window();
        // XOR flips only the maximised bit and keeps the other state bits.
        w->setWindowState(w->windowState() ^ Qt::WindowMaximized);
        event->accept();
        return;
    }
    QTabBar::mouseDoubleClickEvent(event);
}

void TProjectTabs::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    m_wheelDelta += angle.y() != 0 ? angle.y() : angle.x();
    // Integer division keeps the remainder for later events: three events of 50 give 150, one step
    // of 120, and 30 stays in m_wheelDelta; a negative sum steps the other way.
    const int steps = m_wheelDelta / QWheelEvent::DefaultDeltasPerStep;
    m_wheelDelta -= steps * QWheelEvent::DefaultDeltasPerStep;
    // Away from the user (up) towards the first tab, as the left scroll button does.
    const QString name = steps > 0 ? QStringLiteral("ScrollLeftButton") : QStringLiteral("ScrollRightButton");
    if (auto* button = findChild<QToolButton*>(name, Qt::FindDirectChildrenOnly))
        for (int i = 0; i < std::abs(steps) && button->isVisible() && button->isEnabled(); ++i)
            button->click();
    event->accept();
}
