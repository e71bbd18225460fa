// Message boxes captioned "Vantrelo".
#pragma once

#include "platform/file_manager.h"

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;
class TLanguage;

// Notice with the information icon; `owner` may be null (no owner window).
void ShowNotice(QWidget* owner, const QString& text);
// The same notice without waiting: the box is application-modal, shown at once and freed
// when it closes; the caller goes on. Returns the box (it lives until it is answered).
QMessageBox* OpenNotice(QWidget* owner, const QString& text);
// Warning with the warning icon, for failures the user must know about.
void ShowWarning(QWidget* owner, const QString& text);
// Question with OK and Cancel; true when OK was chosen. `okIsDefault` picks the default.
bool AskOkCancel(QWidget* owner, const QString& text, bool okIsDefault = false);
// The same question without waiting: opens it window-modal over `owner` and returns the box
// at once. `done` runs once, with true for OK and false for Cancel, Esc or a close; it does
// not run when `owner` goes first (the box goes with it). The box frees itself.
QMessageBox* AskOkCancelLater(QWidget* owner, const QString& text, bool okIsDefault,
                              std::function<void(bool ok)> done);

// A done handler for the file-manager calls: where no file manager could be started, a notice
// owned by `owner` gives `lead` (by default the table's text that no file manager could be
// started) and names `path` on the next line; nothing otherwise. A gone owner tells nothing.
FileManagerDone TellWhenNothingShows(QWidget* owner, const QString& path, const TLanguage& language,
                                     const QString& lead = {});
