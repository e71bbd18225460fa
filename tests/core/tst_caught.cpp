// A catch-all says what it caught on its logging category.
#include "core/caught.h"

#include <QTest>

#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcTest, "vantrelo.test")
}

class TestCaught : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesWhatFailedAndWhy();
};

void TestCaught::namesWhatFailedAndWhy()
{
    QTest::ignoreMessage(QtWarningMsg, "reading a picture failed: no memory left");
    try {
        throw std::runtime_error("no memory left");
    } catch (...) {
        WarnCaught(lcTest(), "reading a picture");
    }
    QTest::ignoreMessage(QtWarningMsg, "a step failed: an exception of unknown type");
    try {
        throw 42;
    } catch (...) {
        WarnCaught(lcTest(), "a step");
    }
    // Turned off by the logging rules, it writes nothing (an unexpected message fails the test).
    QLoggingCategory::setFilterRules(QStringLiteral("vantrelo.test.warning=false"));
    try {
        throw std::runtime_error("quiet");
    } catch (...) {
        WarnCaught(lcTest(), "quiet");
    }
    QLoggingCategory::setFilterRules(QString());
}

QTEST_GUILESS_MAIN(TestCaught)
#include "tst_caught.moc"
