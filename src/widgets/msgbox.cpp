/*
 * Builds every message box with the program's caption and offers two ways to ask. Blocking calls
 * run the box through exec() and return the answer. Non-blocking calls show a box that deletes
 * itself when closed and hand the answer on later. TellWhenNothingShows turns a file-manager route
 * into a notice only when nothing could show the path.
 */
#include "widgets/msgbox.h"

#include "core/lang.h"

#include <QDir>
#include <QMessageBox>
#include <QPointer>

namespace {
const QString kCaption = QStringLiteral("Vantrelo");

int runBox(QWidget* owner, QMessageBox::Icon icon, const QString& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, kCaption, text, buttons, owner);
    box.setDefaultButton(defaultButton);
    // With an owner, only that window is blocked; with no owner there is no window to block, so
    // the whole application is.
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    return box.exec();
}
}  // namespace

void ShowNotice(QWidget* owner, const QString& text)
{
    runBox(owner, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox* OpenNotice(QWidget* owner, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, kCaption, text, QMessageBox::Ok, owner);
    box->setDefaultButton(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not open(): that makes the box window-modal.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return box;
}

void ShowWarning(QWidget* owner, const QString& text)
{
    runBox(owner, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool AskOkCancel(QWidget* owner, const QString& text, bool okIsDefault)
{
    return runBox(owner, QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel,
                  okIsDefault ? QMessageBox::Ok : QMessageBox::Cancel) == QMessageBox::Ok;
}

QMessageBox* AskOkCancelLater(QWidget* owner, const QString& text, bool okIsDefault,
                              std::function<void(bool ok)> done)
{
    auto* box = new QMessageBox(QMessageBox::Question, kCaption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                owner);
    box->setDefaultButton(okIsDefault ? QMessageBox::Ok : QMessageBox::Cancel);
    // Esc counts as Cancel even when OK is the default, so done receives false.
    box->setEscapeButton(QMessageBox::Cancel);
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box itself is the connection's context, so if the box is destroyed the lambda is
    // disconnected with it.
    QObject::connect(box, &QMessageBox::finished, box,
                     [done = std::move(done)](int result) {
                         if (done)
                             done(result == QMessageBox::Ok);
                     });
    box->open();
    return box;
}

FileManagerDone TellWhenNothingShows(QWidget* owner, const QString& path, const TLanguage& language,
                                     const QString& lead)
{
    const QString first = !lead.isEmpty() ? lead
                                          : language.TextOr(LangText::NoFileManager,
                                                            QStringLiteral("No file manager could be started to show"));
    // The owner is held as a QPointer, so a window closed before the file manager answers is seen
    // as gone and never used.
    return [owner = QPointer<QWidget>(owner), text = first + QLatin1Char('\n') + QDir::toNativeSeparators(path)](
               FileManagerRoute route) {
        if (route == FileManagerRoute::Nothing && owner)
            OpenNotice(owner, text);
    };
}
