// The folder check: answers for real folders, files and missing paths; a look that hangs
// (a dead network mount, stood in for by a probe that waits) never holds up the caller,
// the other folders, later rounds or the checker's destruction.
#include "platform/folder_check.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using testsupport::waitUntil;

namespace {

// A gate that looks wait at until the test opens it.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// A probe that hangs on `stuck` until the gate opens and counts its looks per folder.
struct HangingProbe {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<QMap<QString, int>> looks = std::make_shared<QMap<QString, int>>();
    QString stuck;

    TFolderCheck::Probe probe() const
    {
        return [gate = gate, mutex = mutex, looks = looks, stuck = stuck](const QString& folder) {
            {
                const std::lock_guard lock(*mutex);
                ++(*looks)[folder];
            }
            if (folder == stuck)
                gate->wait();
            return folder.startsWith(QLatin1String("/live"));
        };
    }
    int looksAt(const QString& folder) const
    {
        const std::lock_guard lock(*mutex);
        return looks->value(folder);
    }
};

QMap<QString, bool> answers(const QSignalSpy& spy)
{
    QMap<QString, bool> m;
    for (const QList<QVariant>& args : spy)
        m.insert(args[0].toString(), args[1].toBool());
    return m;
}

}  // namespace

class TestFolderCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersEachFolderOnce();
    void emptyRoundFinishesLater();
    void manyFoldersAllAnswered();
    void hangingLookHoldsUpNothing();
    void newRoundDropsTheOldOne();
    void destroyedWhileALookHangs();
};

void TestFolderCheck::answersEachFolderOnce()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QString::fromUtf8("Папка \"зал\" 1"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = dir.filePath("file.txt");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString missing = dir.filePath("gone");
    const QString link = dir.filePath("link to folder");
    QVERIFY(QFile::link(folder, link));

    TFolderCheck check;
    QSignalSpy answered(&check, &TFolderCheck::folderAnswered);
    QSignalSpy finished(&check, &TFolderCheck::roundFinished);
    check.Start({folder, file, missing, link, folder}, 10000);
    QVERIFY(check.IsRunning());
    QVERIFY(finished.wait(10000));
    QCOMPARE(answered.size(), 4);  // the folder given twice is looked at once
    const QMap<QString, bool> a = answers(answered);
    QCOMPARE(a.value(folder), true);
    QCOMPARE(a.value(file), false);
    QCOMPARE(a.value(missing), false);
    QCOMPARE(a.value(link), true);
    QVERIFY(a.contains(missing));
    QVERIFY(!check.IsRunning());
    QTest::qWait(50);
    QCOMPARE(finished.size(), 1);
}

void TestFolderCheck::emptyRoundFinishesLater()
{
    TFolderCheck check;
    QSignalSpy finished(&check, &TFolderCheck::roundFinished);
    check.Start({}, 1000);
    QCOMPARE(finished.size(), 0);  // not while the caller is still in Start
    QVERIFY(finished.wait(2000));
    QCOMPARE(finished.size(), 1);
}

void TestFolderCheck::manyFoldersAllAnswered()
{
    TFolderCheck check;
    HangingProbe probe;
    check.SetProbe(probe.probe());
    QStringList folders;
    for (int i = 0; i < 100; ++i)
        folders << QStringLiteral("/live/%1").arg(i);
    QSignalSpy answered(&check, &TFolderCheck::folderAnswered);
    QSignalSpy finished(&check, &TFolderCheck::roundFinished);
    check.Start(folders, 20000);
    QVERIFY(finished.wait(20000));
    QCOMPARE(answered.size(), 100);
    QCOMPARE(answers(answered).keys().size(), 100);
    for (const QString& folder : folders)
        QCOMPARE(probe.looksAt(folder), 1);
}

void TestFolderCheck::hangingLookHoldsUpNothing()
{
    TFolderCheck check;
    HangingProbe probe;
    probe.stuck = QStringLiteral("/dead/share");
    check.SetProbe(probe.probe());
    QSignalSpy answered(&check, &TFolderCheck::folderAnswered);
    QSignalSpy finished(&check, &TFolderCheck::roundFinished);

    QElapsedTimer t;
    t.start();
    check.Start({"/dead/share", "/live/a", "/gone/b"}, 300);
    QVERIFY2(t.elapsed() < 1000, "Start waited for the looks");
    QVERIFY(finished.wait(10000));
    QCOMPARE(answers(answered), (QMap<QString, bool>{{"/live/a", true}, {"/gone/b", false}}));
    QCOMPARE(check.LooksOut(), 1);

    // The next round does not look at the stuck folder again and still answers the rest.
    answered.clear();
    check.Start({"/dead/share", "/live/a"}, 300);
    QVERIFY(finished.wait(10000));
    QCOMPARE(answers(answered), (QMap<QString, bool>{{"/live/a", true}}));
    QCOMPARE(probe.looksAt("/dead/share"), 1);
    QCOMPARE(probe.looksAt("/live/a"), 2);

    // Once the look returns, the folder is looked at again; its late answer belonged to a
    // round that is over and is not told.
    answered.clear();
    probe.gate->open();
    QVERIFY(waitUntil([&] { return check.LooksOut() == 0; }, 10000));
    QTest::qWait(50);
    QCOMPARE(answered.size(), 0);
    check.Start({"/dead/share"}, 10000);
    QVERIFY(finished.wait(10000));
    QCOMPARE(answers(answered), (QMap<QString, bool>{{"/dead/share", false}}));
    QCOMPARE(probe.looksAt("/dead/share"), 2);
}

void TestFolderCheck::newRoundDropsTheOldOne()
{
    TFolderCheck check;
    HangingProbe probe;
    probe.stuck = QStringLiteral("/live/slow");
    check.SetProbe(probe.probe());
    QSignalSpy answered(&check, &TFolderCheck::folderAnswered);
    QSignalSpy finished(&check, &TFolderCheck::roundFinished);
    check.Start({"/live/slow"}, 10000);
    QVERIFY(waitUntil([&] { return check.LooksOut() == 1; }, 5000));
    check.Start({"/live/other"}, 10000);
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.size(), 1);  // only the second round ends
    probe.gate->open();
    QVERIFY(waitUntil([&] { return check.LooksOut() == 0; }, 10000));
    QTest::qWait(50);
    QCOMPARE(answers(answered), (QMap<QString, bool>{{"/live/other", true}}));
}

void TestFolderCheck::destroyedWhileALookHangs()
{
    HangingProbe probe;
    probe.stuck = QStringLiteral("/dead/share");
    std::atomic<bool> told{false};
    auto check = std::make_unique<TFolderCheck>();
    check->SetProbe(probe.probe());
    connect(check.get(), &TFolderCheck::folderAnswered, [&told] { told = true; });
    check->Start({"/dead/share"}, 10000);
    QVERIFY(waitUntil([&] { return check->LooksOut() == 1; }, 5000));
    QElapsedTimer t;
    t.start();
    check.reset();
    QVERIFY2(t.elapsed() < 1000, "the destructor waited for the hanging look");
    probe.gate->open();
    // The look ends after its checker has gone; nothing is told and nothing breaks.
    QTest::qWait(200);
    QVERIFY(!told);
}

QTEST_MAIN(TestFolderCheck)
#include "tst_folder_check.moc"
