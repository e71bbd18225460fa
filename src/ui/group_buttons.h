// Grouped flat buttons: at most one button of a group is down, a click on an up button puts
// it down and raises the others, a click on the down button raises it, so every button of
// the group may be up. (An exclusive QButtonGroup cannot raise the button that is down.)
#pragma once

#include <QObject>
#include <QToolButton>

#include <vector>

class TGroupButtons : public QObject {
    Q_OBJECT
public:
    explicit TGroupButtons(QObject* parent = nullptr) : QObject(parent) {}

    // Makes `button` a checkable member; its `clicked` handlers still run after the group
    // has updated the Down states.
    void Add(QToolButton* button);
    // Puts `button` down (raising the others) or raises it; no click handler runs.
    void SetDown(QToolButton* button, bool down = true);
    // The button that is down, or nullptr when all are up.
    QToolButton* Down() const;
    const std::vector<QToolButton*>& Buttons() const { return m_buttons; }

private:
    std::vector<QToolButton*> m_buttons;
};

// A flat group button: red frame, highlight colour and bold text while down. `geometry` and
// its font are given at 96 pixels per inch and scaled to `dpi`.
QToolButton* MakeGroupButton(QWidget* parent, const QString& objectName, const QString& text,
                             const QRect& geometry, int tag, int dpi);
// Sets a group button's caption (and accessible name), broken into lines at blanks so that
// every line fits inside the frame in bold, as the button shows it while down: the caption
// stands the same way, and whole, in every state.
void SetGroupCaption(QToolButton* button, const QString& caption);
