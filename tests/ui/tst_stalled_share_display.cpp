// Pictures on a share that stops answering (a FUSE mount whose server is stopped): the real
// main window goes on answering, the other monitor's picture loop goes on changing, the
// stalled monitor's tab opens, and the window closes, all while the share hangs.
#include "core/lang.h"
#include "core/screens.h"
#include "core/workspace.h"
#include "show/image_show.h"
#include "support/heartbeat.h"
#include "support/image_fixtures.h"
#include "support/testsupport.h"
#include "ui/file_list.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "widgets/data_module.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <signal.h>

using testsupport::waitUntil;

namespace {

const QColor kRed(220, 30, 30), kBlue(30, 30, 220), kGreen(30, 220, 30), kYellow(220, 220, 30);

QRgb centreOf(const char* monitor)
{
    const int index = ScreenIndexByName(QString::fromLatin1(monitor));
    const QImage g = ScreenPtr(index)->grabWindow(0).toImage();
    return g.pixel(g.width() / 2, g.height() / 2);
}

bool near(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) <= 40 && std::abs(qGreen(a) - b.green()) <= 40 &&
           std::abs(qBlue(a) - b.blue()) <= 40;
}

// Lets the stopped server go on after `ms` unless told to stop first: a test that hangs
// on the share ends, and fails, instead of waiting for ever.
class Watchdog {
public:
    Watchdog(qint64 pid, int ms)
        : m_thread([this, pid, ms] {
              std::unique_lock lock(m_mutex);
              if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; })) {
                  m_fired = true;
                  ::kill(pid_t(pid), SIGCONT);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    bool Fired() const { return m_fired; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

}  // namespace

class TestStalledShareDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void stalledShareHoldsBackOnlyItsMonitor();
    void startWhileTheShareHangs();

private:
    void unmount();
    // Settings with the share's two pictures for DUMMY1 and the local two for DUMMY2.
    void writeSettings();

    QTemporaryDir m_dir;
    QString m_source, m_share;
    QString m_sharedGreen, m_sharedYellow, m_red, m_blue;
    std::unique_ptr<testsupport::BindfsMount> m_mount;
    TWorkSpacePaths m_paths;
    TLanguage m_language;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TfMain> m_w;
};

void TestStalledShareDisplay::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
    QVERIFY(m_dir.isValid());
    QCOMPARE(ScreenCount(), 3);
    m_dm = std::make_unique<TDM>();
    m_source = m_dir.filePath(QStringLiteral("source"));
    m_share = m_dir.filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(m_source) && QDir().mkpath(m_share));
}

void TestStalledShareDisplay::unmount()
{
    m_mount.reset();  // lets the server go on, then unmounts
}

void TestStalledShareDisplay::cleanup()
{
    unmount();
    m_w.reset();
}

void TestStalledShareDisplay::init()
{
    // The share: bindfs with its default options (attributes cached for a second).
    QVERIFY(!testsupport::solidPicture(m_source, QStringLiteral("g.png"), kGreen).isEmpty());
    QVERIFY(!testsupport::solidPicture(m_source, QStringLiteral("y.png"), kYellow).isEmpty());
    m_red = testsupport::solidPicture(m_dir.path(), QStringLiteral("r.png"), kRed);
    m_blue = testsupport::solidPicture(m_dir.path(), QStringLiteral("b.png"), kBlue);
    QVERIFY(!m_red.isEmpty() && !m_blue.isEmpty());
    const QString lacking = testsupport::BindfsMount::Lacking();
    QVERIFY2(lacking.isEmpty(), qPrintable(lacking));
    m_mount = std::make_unique<testsupport::BindfsMount>(m_source, m_share);
    QVERIFY2(m_mount->Mount(), "bindfs mounts nothing");
    m_sharedGreen = m_share + QStringLiteral("/g.png");
    m_sharedYellow = m_share + QStringLiteral("/y.png");
    QVERIFY(QFileInfo(m_sharedGreen).isFile());
    writeSettings();
}

void TestStalledShareDisplay::writeSettings()
{
    m_paths.Program_WorkSpaceSettingsFN = m_dir.filePath(QStringLiteral("Settings/settings.json"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Settings"))));
    const nlohmann::ordered_json seed = nlohmann::ordered_json::parse(QStringLiteral(R"({
        "MainWindow": {"Left": 100, "Top": 80, "Width": 1100, "Height": 700, "ShowMonitorsPlace": 2},
        "Project_DUMMY1": {"Files": [{"FileType": 0, "FileName": "%1"}, {"FileType": 0, "FileName": "%2"}]},
        "Project_DUMMY2": {"Files": [{"FileType": 0, "FileName": "%3"}, {"FileType": 0, "FileName": "%4"}]}
    })").arg(m_sharedGreen, m_sharedYellow, m_red, m_blue).toStdString());
    QFile f(m_paths.Program_WorkSpaceSettingsFN);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(seed.dump()));
}

void TestStalledShareDisplay::stalledShareHoldsBackOnlyItsMonitor()
{
    m_w = std::make_unique<TfMain>(m_paths, m_dm.get(), m_language);
    m_w->show();
    QVERIFY(waitUntil([this] { return m_w->FReady && m_w->SetCount() == 3; }, 10000));
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    m_w->SetActiveTab(2);  // the local monitor's tab: the share's rows are not painted yet

    // Both loops, a picture a second (the show takes its pause as an argument).
    for (const char* monitor : {"DUMMY1", "DUMMY2"}) {
        TfMonitorProject* P = m_w->SetOf(QString::fromLatin1(monitor)).DataObject;
        QVERIFY(P && P->FImageShow);
        P->btnShow_ImagesLoop->click();
        TImageShowRequest fast;
        fast.file = P->FImageShow->FFileName;
        fast.pauseSec = 1;
        P->FImageShow->Start(fast);
    }
    QVERIFY(waitUntil([] { return near(centreOf("DUMMY1"), kYellow); }, 10000));
    QVERIFY(waitUntil([] { return near(centreOf("DUMMY2"), kBlue); }, 10000));

    // The share stops answering; its cached attributes run out a second later.
    QVERIFY(m_mount->Stall(true));
    const Watchdog watchdog(m_mount->StalledProcess(), 30000);
    testsupport::Heartbeat heartbeat;

    // The local loop goes on: several changes of picture within a few seconds.
    const auto changesWithin = [](int ms) {
        int changes = 0;
        bool wasRed = near(centreOf("DUMMY2"), kRed);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QTest::qWait(100);
            const bool isRed = near(centreOf("DUMMY2"), kRed);
            changes += isRed != wasRed;
            wasRed = isRed;
        }
        return changes;
    };
    int changes = changesWithin(6000);
    QVERIFY2(changes >= 3, qPrintable(QString::number(changes)));

    // The stalled monitor's tab opens, its rows painted, and the local loop still goes on.
    m_w->SetActiveTab(1);
    TfMonitorProject* stalled = m_w->SetOf(QStringLiteral("DUMMY1")).DataObject;
    QVERIFY(waitUntil([&] { return stalled->isVisible(); }, 5000));
    stalled->vst_files->viewport()->repaint();
    changes = changesWithin(4000);
    QVERIFY2(changes >= 2, qPrintable(QString::number(changes)));
    // The window answered all along: no gap of two seconds between its timer's ticks.
    QVERIFY2(heartbeat.MaxGapSoFarMs() < 2000, qPrintable(QString::number(heartbeat.MaxGapSoFarMs())));

    // The window closes while the share hangs.
    QElapsedTimer closing;
    closing.start();
    m_w.reset();
    const qint64 closeMs = closing.elapsed();
    qInfo("local picture changes %d, longest gap of the main thread %.0f ms, close %lld ms", changes,
          heartbeat.MaxGapSoFarMs(), closeMs);
    QVERIFY2(closeMs < 5000 && !watchdog.Fired(), qPrintable(QString::number(closeMs)));
}

void TestStalledShareDisplay::startWhileTheShareHangs()
{
    QVERIFY(m_mount->Stall(true));
    QTest::qWait(1500);  // the attributes the client cached run out
    const Watchdog watchdog(m_mount->StalledProcess(), 30000);
    testsupport::Heartbeat heartbeat;
    QElapsedTimer starting;
    starting.start();
    m_w = std::make_unique<TfMain>(m_paths, m_dm.get(), m_language);
    m_w->show();
    QVERIFY(waitUntil([this] { return m_w->FReady && m_w->SetCount() == 3; }, 10000));
    QVERIFY2(!watchdog.Fired(), qPrintable(QString::number(starting.elapsed())));
    // The local files are read; the share's wait, listed by name.
    TfMonitorProject* local = m_w->SetOf(QStringLiteral("DUMMY2")).DataObject;
    TfMonitorProject* stalled = m_w->SetOf(QStringLiteral("DUMMY1")).DataObject;
    QVERIFY(waitUntil([&] { return !local->FileAt(0).FactsUnread && !local->FileAt(1).FactsUnread; }, 10000));
    QCOMPARE(stalled->FileCount(), 2);
    QVERIFY(stalled->FileAt(0).FactsUnread);
    m_w->SetActiveTab(1);
    QVERIFY(waitUntil([&] { return stalled->isVisible(); }, 5000));
    stalled->vst_files->viewport()->repaint();
    // The local monitor's loop starts and changes.
    local->btnShow_ImagesLoop->click();
    TImageShowRequest fast;
    fast.file = local->FImageShow->FFileName;
    fast.pauseSec = 1;
    local->FImageShow->Start(fast);
    QVERIFY(waitUntil([] { return near(centreOf("DUMMY2"), kRed); }, 10000));
    QVERIFY(waitUntil([] { return near(centreOf("DUMMY2"), kBlue); }, 10000));
    QVERIFY2(heartbeat.MaxGapSoFarMs() < 2000, qPrintable(QString::number(heartbeat.MaxGapSoFarMs())));
    QElapsedTimer closing;
    closing.start();
    m_w.reset();
    QVERIFY2(closing.elapsed() < 5000 && !watchdog.Fired(), qPrintable(QString::number(closing.elapsed())));

    // The share answers again: its entries are read as before.
    unmount();
}

QTEST_MAIN(TestStalledShareDisplay)
#include "tst_stalled_share_display.moc"

