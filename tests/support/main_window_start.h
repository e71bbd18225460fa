// Starting the real main window in a test.
#pragma once

#include <QByteArray>

#include <QString>

#include "core/workspace.h"
#include "liveview/monitor_screen.h"

#include <memory>
#include <nlohmann/json.hpp>

class TDM;
class TfMain;
class TLanguage;

namespace testsupport {

// Writes `text` as the work space's settings file (Program_WorkSpaceSettingsFN of `paths`).
bool WriteSettingsFile(const TWorkSpacePaths& paths, const QByteArray& text);
// Shows a new main window on the work space `paths` with the language table `language` (which
// must outlive it) and waits until its first showing has built a window set for every
// monitor; nullptr when that takes longer than `ms`.
std::unique_ptr<TfMain> StartMainWindow(const TWorkSpacePaths& paths, TDM* dm, TLanguage& language,
                                        TfMonitorScreen::GrabberFactory grabbers = {}, int ms = 15000);
// Runs the application's event loop until something ends it, or for at most `ms` (then it
// ends it with 1 and sets `timedOut`). Returns the loop's exit code.
int ExecAtMost(int ms, bool* timedOut);
// The settings document in `fileName` (byte-order mark skipped); null when the file is
// missing or holds no JSON.
nlohmann::ordered_json ReadSettingsFile(const QString& fileName);

}  // namespace testsupport
