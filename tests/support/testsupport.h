// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

namespace testsupport {

// tests/data of the source tree, or the folder named by VANTRELO_TESTDATA_DIR.
QString testDataDir();
// The built program and the source tree.
QString binaryDir();
QString sourceDir();
// Polls `pred` while serving events until it holds or `timeoutMs` passes.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs);
// Runs xdotool with `args` (an argument list, no shell) on the current DISPLAY; true when
// it ended with exit code 0 within 10 s. Its standard output goes to `out` when given.
bool xdotool(const QStringList& args, QByteArray* out = nullptr);

}  // namespace testsupport
