// Starting the real main window in a test.
#pragma once

#include <QByteArray>

#include <memory>

class TfMain;

namespace testsupport {

// Writes `text` as the work space's settings file (Program_WorkSpaceSettingsFN).
bool WriteSettingsFile(const QByteArray& text);
// Shows a new main window and waits until its first showing has built a window set for every
// monitor; nullptr when that takes longer than `ms`.
std::unique_ptr<TfMain> StartMainWindow(int ms = 15000);

}  // namespace testsupport
