// Helpers shared by the tests.
#pragma once

#include <QString>
#include <QTest>

#include <functional>

namespace testsupport {

// ../shared/testdata (or the folder the build was configured with).
QString testDataDir();
// The built program and the source tree.
QString binaryDir();
QString sourceDir();
// Polls `pred` while serving events until it holds or `timeoutMs` passes.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs);

}  // namespace testsupport
