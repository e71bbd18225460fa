// Qt's own file dialog, as the program's windows open it.
#pragma once

class QFileDialog;

// Tidies Qt's widget file dialog `dialog` for as long as it lives:
// - its detail columns and its side bar are kept at least as wide as their headers and the
//   rows they show, in the dialog's font, whatever widths Qt restored from an earlier run
//   or at another resolution, and the dialog wide enough to show them all (within the
//   screen, until the operator sizes it);
// - the name completer's list goes with the dialog: Qt leaves it floating over the windows
//   below when Return accepts a name typed while the list is up.
// Call it once, after making the dialog; again does nothing.
void TidyFileDialog(QFileDialog* dialog);
