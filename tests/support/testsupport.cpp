#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace testsupport {

QString testDataDir()
{
    const QByteArray env = qgetenv("VANTRELO_TESTDATA_DIR");
    return env.isEmpty() ? QStringLiteral(VANTRELO_TESTDATA_DIR) : QString::fromLocal8Bit(env);
}

QString binaryDir() { return QStringLiteral(VANTRELO_BINARY_DIR); }
QString sourceDir() { return QStringLiteral(VANTRELO_SOURCE_DIR); }

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(2);
    }
    return true;
}

}  // namespace testsupport
