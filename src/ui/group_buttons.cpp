#include "ui/group_buttons.h"

#include "core/common.h"
#include "widgets/widget_util.h"

#include <QFont>
#include <QFontMetrics>
#include <QVariant>

namespace {

// The width inside a group button's frame that its caption lines keep to: the frame takes
// a pixel on each side, two more keep the text off it.
int GroupCaptionWidth(const QToolButton* button)
{
    return button->width() - 6;
}

}  // namespace

void TGroupButtons::Add(QToolButton* button)
{
    button->setCheckable(true);
    m_buttons.push_back(button);
    // Runs before the owner's own clicked handlers, which are connected later.
    connect(button, &QToolButton::toggled, this, [this, button](bool on) {
        if (on)
            for (QToolButton* other : m_buttons)
                if (other != button && other->isChecked())
                    other->setChecked(false);
    });
}

void TGroupButtons::SetDown(QToolButton* button, bool down)
{
    if (button)
        button->setChecked(down);
}

QToolButton* TGroupButtons::Down() const
{
    for (QToolButton* b : m_buttons)
        if (b->isChecked())
            return b;
    return nullptr;
}

QToolButton* MakeGroupButton(QWidget* parent, const QString& objectName, const QString& text,
                             const QRect& geometry, int tag, int dpi)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setGeometry(ScaleByDPI(geometry, dpi));
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty("Tag", tag);
    // The captions fit their buttons also in bold, when the button is down.
    b->setFont(PixelFont(b->font(), 11, dpi));
    b->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid red; background: palette(button); padding: 0px; }"
        "QToolButton:hover { border-color: red; background: #e8e8e8; }"
        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
        " font-weight: bold; }"));
    SetGroupCaption(b, text);
    return b;
}

void SetGroupCaption(QToolButton* button, const QString& caption)
{
    QFont bold = button->font();
    bold.setBold(true);
    button->setText(WrapToWidth(caption, QFontMetrics(bold), GroupCaptionWidth(button)));
    button->setAccessibleName(caption);
}
