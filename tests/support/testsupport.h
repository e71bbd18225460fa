// Helpers shared by the tests.
#pragma once

#include <QString>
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

}  // namespace testsupport
