// A check box whose caption wraps onto further lines when the box is narrower than the
// caption, instead of making every parent at least as wide as the caption's one line.
#pragma once

#include <QCheckBox>

class TWrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TWrapCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // A few characters wide: the caption wraps, the box never forces its parent wider.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The caption toggles the box as well, on all of its lines.
    bool hitButton(const QPoint& pos) const override;

private:
    QSize indicatorSize() const;
    int textLeft() const;
    QRect textRect(int width) const;
};
