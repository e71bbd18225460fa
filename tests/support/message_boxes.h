// Answers the message boxes that code under test opens modally.
#pragma once

#include <QMessageBox>
#include <QString>

namespace testsupport {

struct BoxAnswer {
    QString title;
    QString text;
    bool seen = false;
};

// Clicks `button` of the next QMessageBox that becomes the active modal widget and records
// its title and text in `answer`, which must outlive the box. A box whose objectName is
// `passOver` (when given) is left for the test to answer itself.
void answerNextBox(BoxAnswer* answer, QMessageBox::StandardButton button, const QString& passOver = {});

}  // namespace testsupport
