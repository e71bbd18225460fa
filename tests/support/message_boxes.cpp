/*
 * Polls every 10 ms for an active modal QMessageBox that has the wanted button and is not the box
 * to pass over. It records that box's title and text, then stops and drops its timer before
 * clicking, so each call answers exactly one box.
 */
#include "support/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

namespace testsupport {

void answerNextBox(BoxAnswer* answer, QMessageBox::StandardButton button, const QString& passOver)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, button, passOver] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->button(button) || (!passOver.isEmpty() && box->objectName() == passOver))
            return;
        answer->seen = true;
        answer->title = box->windowTitle();
        answer->text = box->text();
        timer->stop();
        timer->deleteLater();
        box->button(button)->click();
    });
    timer->start();
}

}  // namespace testsupport
