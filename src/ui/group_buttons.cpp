#include "ui/group_buttons.h"

#include <QFont>
#include <QVariant>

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
                             const QRect& geometry, int tag)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(text);
    b->setAccessibleName(text);
    b->setGeometry(geometry);
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty("Tag", tag);
    // The captions fit their buttons also in bold, when the button is down.
    QFont f = b->font();
    f.setPixelSize(11);
    b->setFont(f);
    b->setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid red; background: palette(button); padding: 0px; }"
        "QToolButton:hover { border-color: red; background: #e8e8e8; }"
        "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
        " font-weight: bold; }"));
    return b;
}
