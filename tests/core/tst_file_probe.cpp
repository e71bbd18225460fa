#include "core/file_probe.h"
#include "core/file_workers.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using testsupport::waitUntil;

namespace {

// A gate the workers' jobs wait at, opened by the test (and at the latest when it ends).
struct Gate {
    QSemaphore open;
    ~Gate() { open.release(1000); }
    void pass()
    {
        open.acquire();
        open.release();
    }
};

}  // namespace

class TestFileProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersWhatIsThere_data();
    void answersWhatIsThere();
    void hangingQuestionHoldsTheCallerOnce();
    void workersEndWithoutWaitingAndDropLateResults();
};

void TestFileProbe::answersWhatIsThere_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFile");
    QTest::newRow("file") << "a.png" << true;
    QTest::newRow("link to a file") << "link.png" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("missing") << "gone.png" << false;
}

void TestFileProbe::answersWhatIsThere()
{
    QFETCH(QString, name);
    QFETCH(bool, isFile);
    QTemporaryDir dir;
    QFile f(dir.filePath("a.png"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(QFile::link(dir.filePath("a.png"), dir.filePath("link.png")));
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    // A wait long enough for any loaded machine: the answer comes within it.
    TFileProbe probe(60000);
    QCOMPARE(probe.IsFile(dir.filePath(name)), std::optional<bool>(isFile));
    QVERIFY(!probe.Hangs());
}

void TestFileProbe::hangingQuestionHoldsTheCallerOnce()
{
    Gate gate;
    std::atomic<int> asked{0};
    TFileProbe probe(200, [&](const QString& path) {
        ++asked;
        if (path == QLatin1String("/share/stalled"))
            gate.pass();
        return path != QLatin1String("/share/gone");
    });
    QCOMPARE(probe.IsFile("/share/a"), std::optional<bool>(true));
    QCOMPARE(probe.IsFile("/share/gone"), std::optional<bool>(false));

    // The first question that hangs holds the caller for the wait; it has no answer.
    QElapsedTimer t;
    t.start();
    QCOMPARE(probe.IsFile("/share/stalled"), std::nullopt);
    QVERIFY(t.elapsed() >= 150);
    QVERIFY(waitUntil([&] { return probe.Hangs(); }, 5000));
    // While the worker hangs, questions get the last answer known, or none, at once.
    t.restart();
    QCOMPARE(probe.IsFile("/share/a"), std::optional<bool>(true));
    QCOMPARE(probe.IsFile("/share/gone"), std::optional<bool>(false));
    QCOMPARE(probe.IsFile("/share/new"), std::nullopt);
    QCOMPARE(probe.IsFile("/share/stalled"), std::nullopt);
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(asked.load(), 3);  // the questions stay queued, asked once each

    // The share answers again: every question asked meanwhile gets its answer.
    gate.open.release();
    QVERIFY(waitUntil([&] { return asked.load() == 6 && !probe.Hangs(); }, 5000));
    QCOMPARE(probe.IsFile("/share/stalled"), std::optional<bool>(true));
    QCOMPARE(probe.IsFile("/share/new"), std::optional<bool>(true));
}

void TestFileProbe::workersEndWithoutWaitingAndDropLateResults()
{
    auto gate = std::make_shared<Gate>();
    QObject receiver;
    std::atomic<bool> began{false};
    bool stepRan = false;
    bool quickStepRan = false;
    auto workers = std::make_unique<TFileWorkers>(&receiver, 1, QStringLiteral("test"));
    workers->Run([&]() -> std::function<void()> { return [&] { quickStepRan = true; }; });
    QVERIFY(waitUntil([&] { return quickStepRan; }, 5000));
    workers->Run([&began, gate, &stepRan]() -> std::function<void()> {
        began = true;
        gate->pass();
        return [&stepRan] { stepRan = true; };
    });
    QVERIFY(waitUntil([&] { return began.load(); }, 5000));
    // An end that waited for the job would last until the gate opens, 3 s on.
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        gate->open.release();
    });
    QElapsedTimer t;
    t.start();
    workers.reset();
    const qint64 endMs = t.elapsed();
    opener.join();
    QTest::qWait(300);
    QVERIFY2(endMs < 2000, qPrintable(QString::number(endMs)));
    QVERIFY(!stepRan);  // its owner had gone: the result is dropped
}

QTEST_GUILESS_MAIN(TestFileProbe)
#include "tst_file_probe.moc"
