#include "core/task_loop.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>

using testsupport::waitUntil;

class TestTaskLoop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsRunOnMainThread();
    void restartDuringWaitLeavesOneLoop();
    void destructionWaitsWithoutDeadlockWhileStepPending();
    void stepPendingAtStopNeverRuns();
    void waitEndsEarlyOnStop();
    void exceptionInBodyEndsLoopQuietly();
    void queuedLoopIsTakenBackOnStop();
};

void TestTaskLoop::stepsRunOnMainThread()
{
    TaskLoop loop;
    std::atomic<int> steps{0};
    QThread* stepThread = nullptr;
    loop.start([&](TaskLoop::Context& ctx) {
        for (int i = 0; i < 3 && !ctx.stopRequested(); ++i)
            ctx.runOnMain([&] { stepThread = QThread::currentThread(); ++steps; });
    });
    QVERIFY(waitUntil([&] { return !loop.isRunning(); }, 2000));
    QCOMPARE(steps.load(), 3);
    QCOMPARE(stepThread, qApp->thread());
}

void TestTaskLoop::restartDuringWaitLeavesOneLoop()
{
    TaskLoop loop;
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
    std::atomic<int> started{0};
    auto body = [&](TaskLoop::Context& ctx) {
        const int now = ++active;
        int prev = maxActive.load();
        while (now > prev && !maxActive.compare_exchange_weak(prev, now)) {}
        ++started;
        while (ctx.wait(10000)) {}
        --active;
    };
    loop.start(body);
    QVERIFY(waitUntil([&] { return started.load() == 1; }, 2000));
    QElapsedTimer t;
    t.start();
    loop.start(body);  // stops the first during its long wait
    loop.start(body);
    QVERIFY(t.elapsed() < 5000);  // the interrupted waits ended early
    // The second run may be taken back before it began; the last one always runs.
    QVERIFY(waitUntil([&] { return active.load() == 1; }, 5000));
    QVERIFY(started.load() >= 2 && started.load() <= 3);
    QCOMPARE(maxActive.load(), 1);
    loop.stopAndWait();
    QCOMPARE(active.load(), 0);
}

void TestTaskLoop::destructionWaitsWithoutDeadlockWhileStepPending()
{
    // The body posts a step and blocks on it; the main thread destroys the loop without
    // ever serving events. The pending step must be dropped and the destructor return.
    std::atomic<bool> posted{false};
    std::atomic<bool> bodyEnded{false};
    std::atomic<bool> stepRan{false};
    auto owner = std::make_unique<int>(42);  // stands for the window the steps touch
    {
        TaskLoop loop;
        loop.start([&, p = owner.get()](TaskLoop::Context& ctx) {
            posted = true;
            ctx.runOnMain([&, p] { stepRan = (*p == 42); });
            bodyEnded = true;
        });
        while (!posted)
            QThread::msleep(1);
        QThread::msleep(20);  // the step is now queued, not served
        // ~TaskLoop runs here
    }
    QVERIFY(bodyEnded);
    owner.reset();
    QCoreApplication::processEvents();  // the queued functor runs now and must do nothing
    QVERIFY(!stepRan);
}

void TestTaskLoop::stepPendingAtStopNeverRuns()
{
    TaskLoop loop;
    std::atomic<bool> posted{false};
    std::atomic<int> result{-1};
    std::atomic<bool> stepRan{false};
    loop.start([&](TaskLoop::Context& ctx) {
        posted = true;
        result = ctx.runOnMain([&] { stepRan = true; }) ? 1 : 0;
    });
    while (!posted)
        QThread::msleep(1);
    QThread::msleep(20);
    loop.stop();
    QVERIFY(waitUntil([&] { return !loop.isRunning(); }, 2000));
    QCoreApplication::processEvents();
    QCOMPARE(result.load(), 0);
    QVERIFY(!stepRan);
    // A new run after the stop works normally.
    loop.start([&](TaskLoop::Context& ctx) { result = ctx.runOnMain([&] { stepRan = true; }) ? 1 : 0; });
    QVERIFY(waitUntil([&] { return !loop.isRunning(); }, 2000));
    QCOMPARE(result.load(), 1);
    QVERIFY(stepRan);
}

void TestTaskLoop::waitEndsEarlyOnStop()
{
    TaskLoop loop;
    std::atomic<bool> waitResult{true};
    std::atomic<bool> inWait{false};
    loop.start([&](TaskLoop::Context& ctx) {
        inWait = true;
        waitResult = ctx.wait(10000);
    });
    while (!inWait)
        QThread::msleep(1);
    QElapsedTimer t;
    t.start();
    loop.stopAndWait();
    QVERIFY(t.elapsed() < 5000);
    QVERIFY(!waitResult);
    QVERIFY(loop.stopRequested());
}

void TestTaskLoop::exceptionInBodyEndsLoopQuietly()
{
    TaskLoop loop;
    std::atomic<bool> afterThrow{false};
    loop.start([&](TaskLoop::Context& ctx) {
        ctx.runOnMain([] { throw std::runtime_error("step fails"); });
        afterThrow = true;  // a failing step does not end the loop
        throw std::runtime_error("body fails");
    });
    QVERIFY(waitUntil([&] { return !loop.isRunning(); }, 2000));
    QVERIFY(afterThrow);
}

void TestTaskLoop::queuedLoopIsTakenBackOnStop()
{
    // Every worker busy: a new loop waits in the queue. Stopping it must not wait for a
    // worker to become free, and its body never runs.
    auto* pool = QThreadPool::globalInstance();
    TaskLoop warmUp;  // raises the pool to its working size
    warmUp.start([](TaskLoop::Context&) {});
    warmUp.stopAndWait();
    const int workers = pool->maxThreadCount();
    QSemaphore release;
    QSemaphore busy;
    for (int i = 0; i < workers; ++i)
        pool->start([&] { busy.release(); release.acquire(); });
    QVERIFY(busy.tryAcquire(workers, 10000));

    std::atomic<bool> ran{false};
    {
        TaskLoop loop;
        loop.start([&](TaskLoop::Context&) { ran = true; });
        QVERIFY(loop.isRunning());
        QElapsedTimer t;
        t.start();
        loop.stopAndWait();
        QVERIFY(t.elapsed() < 1000);
        QVERIFY(!loop.isRunning());
    }
    release.release(workers);
    QVERIFY(pool->waitForDone(10000));
    QVERIFY(!ran);
}

QTEST_MAIN(TestTaskLoop)
#include "tst_task_loop.moc"
