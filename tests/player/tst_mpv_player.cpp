// The player against real libmpv, without a window: video and audio go to "null".
#include "player/mpv_player.h"
#include "support/clips.h"
#include "support/testsupport.h"

#include <clocale>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>
#include <thread>

using testsupport::waitUntil;
using S = TMPVPlayerState;

namespace {

// A player that keeps its log lines and state changes.
class RecordingPlayer : public TMPVBasePlayer {
public:
    RecordingPlayer()
    {
        SetOnStateChged([this](TMPVBasePlayer*, TMPVPlayerState s) {
            std::lock_guard lock(m);
            states.push_back(s);
        });
    }
    ~RecordingPlayer() override { ClosePlayer(); }
    int Start() { return InitPlayer({}, {}, {}, {}, 0.5); }
    QStringList Lines() const
    {
        std::lock_guard lock(m);
        return lines;
    }
    std::vector<S> States() const
    {
        std::lock_guard lock(m);
        return states;
    }
    void ClearRecords()
    {
        std::lock_guard lock(m);
        lines.clear();
        states.clear();
    }

protected:
    void Log(const QString& sMsg, bool bError) override
    {
        std::lock_guard lock(m);
        lines << (bError ? "E " : "I ") + sMsg;
    }

private:
    mutable std::mutex m;
    QStringList lines;
    std::vector<S> states;
};

// A player whose event handling is fed by hand, as the event thread would feed it.
class InjectingPlayer : public TMPVBasePlayer {
public:
    using TMPVBasePlayer::SetState;
    void Change(MPVUInt64 id, mpv_format fmt, void* data)
    {
        mpv_event_property ev{const_cast<char*>("injected"), fmt, data};
        DoEventPropertyChange(id, &ev);
    }
    void Double(MPVUInt64 id, double v) { Change(id, MPV_FORMAT_DOUBLE, &v); }
    void Flag(MPVUInt64 id, int v) { Change(id, MPV_FORMAT_FLAG, &v); }
    void None(MPVUInt64 id) { Change(id, MPV_FORMAT_NONE, nullptr); }
};

// A position that arrives right after the file has loaded, before libmpv's duration change.
class EarlyPositionPlayer : public TMPVBasePlayer {
public:
    std::atomic<int> stateAfterEarlyPosition{-1};
    ~EarlyPositionPlayer() override { ClosePlayer(); }

protected:
    int DoEventFileLoaded() override
    {
        const int r = TMPVBasePlayer::DoEventFileLoaded();
        double pos = 0.04;
        mpv_event_property ev{const_cast<char*>("playback-time"), MPV_FORMAT_DOUBLE, &pos};
        DoEventPropertyChange(1, &ev);
        stateAfterEarlyPosition = int(GetState());
        return r;
    }
};

// The warnings of the player's logging category, from any thread, while it lives.
class PlayerWarnings {
public:
    PlayerWarnings()
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&Handler);
    }
    ~PlayerWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    QStringList Lines() const
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        PlayerWarnings* self = s_self;
        if (self && type == QtWarningMsg && context.category && QByteArray(context.category) == "vantrelo.player") {
            std::lock_guard lock(self->m_lock);
            self->m_lines << text;
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, text);
    }

    static inline std::atomic<PlayerWarnings*> s_self{nullptr};
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_lock;
    QStringList m_lines;
};

bool reaches(const TMPVBasePlayer& p, S s, int ms = 10000)
{
    return waitUntil([&] { return p.GetState() == s; }, ms);
}

}  // namespace

class TestMpvPlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void withoutHandleEveryOperationGivesMinus3();
    void propertyChangesAsTheEventThreadHandlesThem();
    void firstPositionAfterLoadDoesNotEndTheFile();
    void optionsKeepTheUsersConfigurationOut();
    void clipPlaysToEndSeeksBackPausesAndResumes();
    void shortAndUnmeasurableClipsEnd_data();
    void shortAndUnmeasurableClipsEnd();
    void unloadableFilesEndInError_data();
    void unloadableFilesEndInError();
    void newOpenIsNotOverwrittenByTheOldFile();
    void throwingCallbackDoesNotStopLaterOnes();
    void closeIsQuickSafeTwiceAndRefusedInsideCallback();
    void propertyFiltersAndFailures();
    void tracksAndSubtitles();
    void openCloseCycles();
    void typedPropertiesReachLibmpv_data();
    void typedPropertiesReachLibmpv();
    void failedTypedCallsNameTheirFormat();
    void handleOwnerEndsThePlayer();
    void outputLogLinesAreToldApart_data();
    void outputLogLinesAreToldApart();
    void anOutputThatCannotOpenLeavesTheSound_data();
    void anOutputThatCannotOpenLeavesTheSound();
    void aStartThatFailsOtherwiseIsNotRepeated();

private:
    QTemporaryDir m_dir;
    QString m_clip3;
    QString m_clip1;
    QString m_corrupt;
};

void TestMpvPlayer::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");  // as the program does; libmpv refuses other number formats
    qputenv("VANTRELO_MPV_OPTIONS", "vo=null,ao=null");
    QVERIFY(m_dir.isValid());
    m_clip3 = testsupport::makeClip(m_dir.path(), "red3.mp4", "red", 3, QSize(64, 48), 25, true);
    m_clip1 = testsupport::makeClip(m_dir.path(), "blue1.mp4", "blue", 1);
    m_corrupt = testsupport::makeCorruptFile(m_dir.path(), "broken.mp4");
    QVERIFY2(!m_clip3.isEmpty() && !m_clip1.isEmpty(), "ffmpeg could not make the test clips");
}

void TestMpvPlayer::withoutHandleEveryOperationGivesMinus3()
{
    RecordingPlayer p;
    double d = 4;
    int64_t i = 4;
    QString s = "keep";
    const QList<std::pair<const char*, std::function<int()>>> ops = {
        {"Command", [&] { return p.Command({"stop"}); }},
        {"CommandList async", [&] { return p.CommandList({"stop"}, 9); }},
        {"CommandStr", [&] { return p.CommandStr("stop"); }},
        {"GetPropertyDouble", [&] { return p.GetPropertyDouble("volume", d); }},
        {"GetPropertyInt64", [&] { return p.GetPropertyInt64("vid", i); }},
        {"GetPropertyString", [&] { return p.GetPropertyString("path", s); }},
        {"SetPropertyBool", [&] { return p.SetPropertyBool("pause", true); }},
        {"SetPropertyInt64", [&] { return p.SetPropertyInt64("vid", 1); }},
        {"SetPropertyDouble", [&] { return p.SetPropertyDouble("speed", 2, 5); }},
        {"SetPropertyString", [&] { return p.SetPropertyString("osc", "no"); }},
        {"ObservePropertyDouble", [&] { return p.ObservePropertyDouble("volume", 3); }},
        {"ObservePropertyString", [&] { return p.ObservePropertyString("path", 3); }},
        {"Seek", [&] { return p.Seek(5, false); }},
        {"Stop", [&] { return p.Stop(); }},
        {"SetVideoTrack", [&] { return p.SetVideoTrack("1"); }},
        {"SetSubTitle", [&] { return p.SetSubTitle("no", false); }},
        {"SetMute", [&] { return p.SetMute(true); }},
        {"OpenFile", [&] { return p.OpenFile(m_clip1); }},
    };
    for (const auto& [name, op] : ops)
        QVERIFY2(op() == MPV_ERROR_UNINITIALIZED, name);
    QCOMPARE(d, 4.0);
    QCOMPARE(i, 4);
    QCOMPARE(s, QString("keep"));
    QVERIFY2(p.Lines().isEmpty(), qPrintable(p.Lines().join('\n')));
    // A start that cannot even be asked for is a failure the caller can see, not a load.
    QCOMPARE(p.GetState(), S::mpsErr);
    QCOMPARE(p.States(), (std::vector<S>{S::mpsLoading, S::mpsErr}));
    QCOMPARE(p.ClosePlayer(), 0);
    QCOMPARE(p.ClosePlayer(), 0);
}

void TestMpvPlayer::propertyChangesAsTheEventThreadHandlesThem()
{
    InjectingPlayer p;
    std::vector<MPVUInt64> changed;
    S stateInsideProgress = S::mpsUnk;
    p.SetOnPropertyChanged([&](TMPVBasePlayer*, MPVUInt64 id, mpv_format, void*) { changed.push_back(id); });
    p.SetOnProgress([&](TMPVBasePlayer* sender, double, double) { stateInsideProgress = sender->GetState(); });

    // Changes without a value: no flag is read, numbers fall to 0, the state stays.
    p.SetState(S::mpsPause);
    p.None(2);
    QCOMPARE(p.GetState(), S::mpsPause);
    p.Flag(4, 1);
    QVERIFY(p.Mute());
    p.None(4);
    QVERIFY(p.Mute());
    p.Flag(2, 0);
    QCOMPARE(p.GetState(), S::mpsPlay);

    // The end threshold follows the duration: duration - 0.05, and back below it by 0.1.
    p.Double(8, 10);
    QCOMPARE(p.TotalSeconds(), 10.0);
    p.Double(1, 9.9);
    QCOMPARE(p.GetState(), S::mpsPlay);
    p.Double(1, 9.95);
    QCOMPARE(stateInsideProgress, S::mpsPlay);  // the callback runs before the transition
    QCOMPARE(p.GetState(), S::mpsEnd);
    p.Double(1, 9.85);
    QCOMPARE(p.GetState(), S::mpsEnd);
    p.Double(1, 9.84);
    QCOMPARE(p.GetState(), S::mpsPlay);
    p.None(1);
    QCOMPARE(p.CurrentSeconds(), 0.0);
    QCOMPARE(p.GetState(), S::mpsPlay);
    // Without a duration no position ends the file.
    p.None(8);
    QCOMPARE(p.TotalSeconds(), 0.0);
    p.Double(1, 1000);
    QCOMPARE(p.GetState(), S::mpsPlay);
    // A value of another format than the observed one is not taken.
    p.Flag(1, 1);
    QCOMPARE(p.CurrentSeconds(), 1000.0);

    int64_t track = 3;
    p.Change(5, MPV_FORMAT_INT64, &track);
    QCOMPARE(p.CurrentAudioTrack(), QString("3"));
    p.None(5);
    QCOMPARE(p.CurrentAudioTrack(), QString());
    char* device = const_cast<char*>("pulse/Lautsprecher");
    p.Change(14, MPV_FORMAT_STRING, &device);
    QCOMPARE(p.AudioDevice(), QString("pulse/Lautsprecher"));
    p.Double(3, 0);
    QCOMPARE(p.Volume(), 0.0);
    p.Double(15, 1.5);
    QCOMPARE(p.PlaybackSpeed(), 1.5);

    // "track-list": only node arrays rebuild the list.
    mpv_node type{};
    type.format = MPV_FORMAT_STRING;
    type.u.string = const_cast<char*>("video");
    char* key = const_cast<char*>("type");
    mpv_node_list mapList{1, &type, &key};
    mpv_node map{};
    map.format = MPV_FORMAT_NODE_MAP;
    map.u.list = &mapList;
    mpv_node_list arrList{1, &map, nullptr};
    mpv_node arr{};
    arr.format = MPV_FORMAT_NODE_ARRAY;
    arr.u.list = &arrList;
    p.Change(12, MPV_FORMAT_NODE, &arr);
    QCOMPARE(p.CopyTrackInfoList().size(), size_t(1));
    p.Change(12, MPV_FORMAT_NODE, &map);
    QCOMPARE(p.CopyTrackInfoList().size(), size_t(1));
    QCOMPARE(p.CopyTrackInfoList()[0].TrackType(), TMPVTrackType::trkVideo);

    p.None(99);
    QCOMPARE(changed.size(), size_t(21));  // every change above, the unknown id too
    QCOMPARE(changed.back(), MPVUInt64(99));
}

void TestMpvPlayer::firstPositionAfterLoadDoesNotEndTheFile()
{
    EarlyPositionPlayer p;
    QCOMPARE(p.InitPlayer({}, {}, {}, {}, 0.5), 0);
    p.OpenFile(m_clip3);
    QVERIFY(waitUntil([&] { return p.stateAfterEarlyPosition >= 0; }, 5000));
    QCOMPARE(p.stateAfterEarlyPosition.load(), int(S::mpsPlay));
    QCOMPARE(p.GetState(), S::mpsPlay);
}

void TestMpvPlayer::optionsKeepTheUsersConfigurationOut()
{
    // A user configuration that would change the volume and speed behind the program's back.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QDir().mkpath(home.path() + "/.config/mpv");
    QFile conf(home.path() + "/.config/mpv/mpv.conf");
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("volume=37\nspeed=3\n");
    conf.close();
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    RecordingPlayer p;
    const int r = p.Start();
    qputenv("HOME", oldHome);
    if (!oldXdg.isNull())
        qputenv("XDG_CONFIG_HOME", oldXdg);
    QCOMPARE(r, 0);
    QVERIFY(p.EventThreadRunning());
    double volume = 0, speed = 0;
    QCOMPARE(p.GetPropertyDouble("volume", volume), 0);
    QCOMPARE(p.GetPropertyDouble("speed", speed), 0);
    QCOMPARE(volume, 100.0);
    QCOMPARE(speed, 1.0);
    QString configDir, voKeyboard, keepOpen, reset;
    QCOMPARE(p.GetPropertyString("config-dir", configDir), 0);
    QCOMPARE(configDir, TMPVBasePlayer::DefaultConfigDir());
    QVERIFY(!configDir.isEmpty());
    p.GetPropertyString("input-vo-keyboard", voKeyboard);
    p.GetPropertyString("keep-open", keepOpen);
    p.GetPropertyString("reset-on-next-file", reset);
    QCOMPARE(voKeyboard, QString("no"));
    QCOMPARE(keepOpen, QString("yes"));
    QCOMPARE(reset, QString("speed,video-aspect-override,af,sub-visibility,audio-delay,pause"));
    // Observers are in place: the stored volume follows libmpv without a read.
    QVERIFY(waitUntil([&] { return p.Volume() == 100.0; }, 3000));
}

void TestMpvPlayer::clipPlaysToEndSeeksBackPausesAndResumes()
{
    RecordingPlayer p;
    std::atomic<int> progress{0};
    p.SetOnProgress([&](TMPVBasePlayer*, double, double) { ++progress; });
    QString opened;
    std::mutex m;
    p.SetOnFileOpen([&](TMPVBasePlayer*, const QString& path) {
        std::lock_guard lock(m);
        opened = path;
    });
    QCOMPARE(p.Start(), 0);
    QCOMPARE(p.OpenFile(m_clip3), 0);
    QCOMPARE(p.GetState(), S::mpsLoading);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
    QVERIFY(reaches(p, S::mpsEnd, 10000));
    // The state is stored before its callback runs: the record follows a moment later.
    QVERIFY(waitUntil([&] { return p.States().size() >= 3; }, 3000));
    const auto states = p.States();
    QString seen;
    for (S st : states)
        seen += QString::number(int(st)) + ' ';
    QVERIFY2(states.size() >= 3 && std::vector<S>(states.begin(), states.begin() + 3)
                 == (std::vector<S>{S::mpsLoading, S::mpsPlay, S::mpsEnd}), qPrintable(seen));
    QVERIFY(progress > 10);
    QVERIFY(std::abs(p.TotalSeconds() - 3.0) < 0.1);
    QVERIFY(p.CurrentSeconds() >= 2.9);
    QCOMPARE(p.FileName(), m_clip3);
    {
        std::lock_guard lock(m);
        QCOMPARE(opened, m_clip3);
    }
    QCOMPARE(p.VideoWidth(), 64);
    QCOMPARE(p.VideoHeight(), 48);

    // Seeking back: the position is known at once, playing resumes with the next position.
    QCOMPARE(p.Seek(1, false), 0);
    QVERIFY(reaches(p, S::mpsPlay, 3000));
    QVERIFY2(p.CurrentSeconds() < 2.5, qPrintable(QString::number(p.CurrentSeconds())));
    p.SetPropertyBool("pause", true);
    QVERIFY(reaches(p, S::mpsPause, 3000));
    QTest::qWait(100);  // a position of the last frame shown may still be on its way
    const double pausedAt = p.CurrentSeconds();
    QTest::qWait(300);
    QVERIFY(std::abs(p.CurrentSeconds() - pausedAt) < 0.05);
    p.SetPropertyBool("pause", false);
    QVERIFY(reaches(p, S::mpsPlay, 3000));
    QVERIFY(waitUntil([&] { return p.CurrentSeconds() > pausedAt + 0.2; }, 3000));
    // A negative absolute seek goes to the start, not to 2 s before the end.
    p.SetPropertyBool("pause", true);
    QVERIFY(reaches(p, S::mpsPause, 3000));
    QCOMPARE(p.Seek(-2, false), 0);
    QVERIFY(waitUntil([&] { return p.CurrentSeconds() < 0.5; }, 3000));
    QTest::qWait(200);
    QVERIFY2(p.CurrentSeconds() < 0.5, qPrintable(QString::number(p.CurrentSeconds())));
    // Stop ends the file.
    QCOMPARE(p.Stop(), 0);
    QVERIFY(reaches(p, S::mpsEnd, 3000));
}

void TestMpvPlayer::shortAndUnmeasurableClipsEnd_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("duration");
    // The last frame of 2 s at 10 frames per second is at 1.9 s, before the end threshold
    // of 1.95; a raw stream has no duration at all. Both end when libmpv reaches the end.
    QTest::newRow("2 s at 10 fps") << "short" << 2.0;
    QTest::newRow("raw stream") << "raw" << 0.0;
}

void TestMpvPlayer::shortAndUnmeasurableClipsEnd()
{
    QFETCH(QString, kind);
    QFETCH(double, duration);
    const QString clip = kind == "short"
                             ? testsupport::makeClip(m_dir.path(), "short10fps.mp4", "red", 2, QSize(64, 48), 10)
                             : testsupport::makeRawStream(m_dir.path(), "raw", "blue", 2);
    QVERIFY(!clip.isEmpty());
    RecordingPlayer p;
    QCOMPARE(p.Start(), 0);
    QCOMPARE(p.OpenFile(clip), 0);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
    QVERIFY(reaches(p, S::mpsEnd, 10000));
    QVERIFY2(p.CurrentSeconds() > 1.5, qPrintable(QString::number(p.CurrentSeconds())));
    if (duration > 0) {
        QVERIFY(std::abs(p.TotalSeconds() - duration) < 0.01);
        QVERIFY2(p.CurrentSeconds() < duration - 0.05, "ended by the position, not by libmpv's end");
        // Sought back, it plays again, and ends again.
        QCOMPARE(p.Seek(0.5, false), 0);
        QVERIFY(reaches(p, S::mpsPlay, 3000));
        QVERIFY(reaches(p, S::mpsEnd, 10000));
    } else {
        QVERIFY(!(p.TotalSeconds() > 0));
    }
}

void TestMpvPlayer::unloadableFilesEndInError_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("corrupt") << "corrupt";
    QTest::newRow("missing") << "missing";
}

void TestMpvPlayer::unloadableFilesEndInError()
{
    QFETCH(QString, which);
    const QString file = which == "corrupt" ? m_corrupt : m_dir.path() + "/does-not-exist.mp4";
    RecordingPlayer p;
    std::atomic<int> errors{0};
    p.SetOnErrorMessage([&](TMPVBasePlayer*, const QString&, int32_t, const QString& msg) {
        if (msg.size() > 1)
            ++errors;
    });
    QCOMPARE(p.Start(), 0);
    QCOMPARE(p.OpenFile(file), 0);
    QVERIFY(reaches(p, S::mpsErr, 5000));
    QVERIFY(waitUntil([&] { return errors > 0; }, 2000));
    QVERIFY(p.Lines().contains("I event=EndFile; err=0; ud=0"));
    bool errorLine = false;
    for (const QString& l : p.Lines())
        errorLine = errorLine || (l.startsWith("I MPV: prefix=") && l.contains(", level=error, msg="));
    QVERIFY(errorLine);
    for (const QString& l : p.Lines())
        QVERIFY2(!l.contains("event=PropChg") && !l.contains("event=LogMsg"), qPrintable(l));
    // The player stays usable: the next file plays.
    QCOMPARE(p.OpenFile(m_clip1), 0);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
}

void TestMpvPlayer::newOpenIsNotOverwrittenByTheOldFile()
{
    RecordingPlayer p;
    QCOMPARE(p.Start(), 0);
    for (int round = 0; round < 10; ++round) {
        // A file that is loading or playing, replaced at once by a file that fails: the old
        // file's load and end must never show as the new file's play or end.
        p.OpenFile(m_clip3);
        if (round % 2)
            QVERIFY(reaches(p, S::mpsPlay, 5000));
        QCOMPARE(p.OpenFile(m_corrupt), 0);
        // Watch the state itself (callbacks may report a snapshot late).
        QList<int> seen;
        const bool failed = waitUntil([&] {
            const S s = p.GetState();
            if (seen.isEmpty() || seen.last() != int(s))
                seen << int(s);
            return s == S::mpsErr;
        }, 5000);
        QVERIFY2(failed && !seen.contains(int(S::mpsPlay)) && !seen.contains(int(S::mpsEnd)),
                 qPrintable(QString("round %1: states %2").arg(round).arg(QStringList([&] {
                     QStringList l;
                     for (int v : seen)
                         l << QString::number(v);
                     return l;
                 }()).join(' '))));
    }
    // A quick series of opens ends playing the last file.
    for (int i = 0; i < 5; ++i)
        p.OpenFile(i % 2 ? m_clip1 : m_clip3);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
    QVERIFY(waitUntil([&] { return p.FileName() == m_clip3 && std::abs(p.TotalSeconds() - 3.0) < 0.1; }, 3000));
    QCOMPARE(p.GetState(), S::mpsPlay);
}

void TestMpvPlayer::throwingCallbackDoesNotStopLaterOnes()
{
    PlayerWarnings warnings;
    RecordingPlayer p;
    std::atomic<int> progress{0}, props{0};
    p.SetOnProgress([&](TMPVBasePlayer*, double, double) {
        ++progress;
        throw std::runtime_error("progress handler failed");
    });
    p.SetOnPropertyChanged([&](TMPVBasePlayer*, MPVUInt64, mpv_format, void*) {
        ++props;
        throw 42;
    });
    QCOMPARE(p.Start(), 0);
    p.OpenFile(m_clip1);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
    QVERIFY(reaches(p, S::mpsEnd, 5000));  // the state still follows the positions
    QVERIFY(progress > 5);
    QVERIFY(props > progress);
    // Each exception is said on the player's logging category, with what it said when it can.
    const QStringList lines = warnings.Lines();
    QVERIFY2(lines.contains("The progress handler threw: progress handler failed"), qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains("The property handler threw an exception of unknown type"), qPrintable(lines.join('\n')));
}

void TestMpvPlayer::closeIsQuickSafeTwiceAndRefusedInsideCallback()
{
    RecordingPlayer p;
    std::atomic<int> insideResult{1};
    std::atomic<bool> asked{false};
    p.SetOnProgress([&](TMPVBasePlayer* sender, double, double) {
        if (!asked.exchange(true))
            insideResult = sender->ClosePlayer();
    });
    QCOMPARE(p.Start(), 0);
    p.OpenFile(m_clip3);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
    QVERIFY(waitUntil([&] { return asked.load(); }, 3000));
    QCOMPARE(insideResult.load(), int(MPV_ERROR_INVALID_PARAMETER));
    QVERIFY(p.EventThreadRunning());
    QVERIFY(waitUntil([&] { return p.CurrentSeconds() > 0.3; }, 3000));

    QElapsedTimer t;
    t.start();
    QCOMPARE(p.ClosePlayer(), 0);
    const qint64 ms = t.elapsed();
    // A freeze bound (bench_player measures ClosePlayer).
    QVERIFY2(ms < 1000, qPrintable(QString("ClosePlayer took %1 ms").arg(ms)));
    QVERIFY(!p.HasHandle());
    QVERIFY(!p.EventThreadRunning());
    QCOMPARE(p.ClosePlayer(), 0);
    QCOMPARE(p.SetPropertyBool("pause", true), int(MPV_ERROR_UNINITIALIZED));

    // A paused player sends no events: closing is quick only because it wakes the event
    // thread, whose wait would otherwise run its full (here long) time.
    QCOMPARE(p.InitPlayer({}, {}, {}, {}, 30), 0);
    p.OpenFile(m_clip3);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
    p.SetPropertyBool("pause", true);
    QVERIFY(reaches(p, S::mpsPause, 3000));
    QTest::qWait(200);
    t.start();
    QCOMPARE(p.ClosePlayer(), 0);
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString("ClosePlayer took %1 ms").arg(t.elapsed())));

    // libmpv shutting down by itself ("quit"): the state ends, the shutdown is handled once,
    // and closing still works.
    QCOMPARE(p.Start(), 0);
    p.OpenFile(m_clip3);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
    p.ClearRecords();
    p.CommandStr("quit");
    QVERIFY(reaches(p, S::mpsEnd, 3000));
    QTest::qWait(300);
    QCOMPARE(p.Lines().count("I event=Shutdown; err=0; ud=0"), 1);
    QCOMPARE(p.ClosePlayer(), 0);
    // A closed player can be started again.
    QCOMPARE(p.Start(), 0);
    p.OpenFile(m_clip1);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
}

void TestMpvPlayer::propertyFiltersAndFailures()
{
    RecordingPlayer p;
    QCOMPARE(p.Start(), 0);
    p.OpenFile(m_clip3);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
    double v = -1;
    p.SetVolume(0);  // silencing from a volume bar
    QVERIFY(p.GetPropertyDouble("volume", v) == 0 && v == 0.0);
    QVERIFY(waitUntil([&] { return p.Volume() == 0.0; }, 2000));
    p.SetVolume(50);
    p.SetVolume(1000.5);
    p.SetVolume(-1);
    p.SetVolume(std::nan(""));
    QVERIFY(p.GetPropertyDouble("volume", v) == 0 && v == 50.0);
    p.SetPlaybackSpeed(100);
    QVERIFY(p.GetPropertyDouble("speed", v) == 0 && v == 100.0);
    p.SetPlaybackSpeed(0);
    p.SetPlaybackSpeed(100.1);
    QVERIFY(p.GetPropertyDouble("speed", v) == 0 && v == 100.0);
    p.SetMute(true);
    QVERIFY(waitUntil([&] { return p.Mute(); }, 2000));

    p.ClearRecords();
    QString keep = "keep";
    const int r = p.GetPropertyString("no-such-property", keep);
    QVERIFY(r < 0);
    QCOMPARE(keep, QString("keep"));
    QVERIFY2(p.Lines().contains(QString("E mpv_get_property(str):no-such-property=%1").arg(r)),
             qPrintable(p.Lines().join('\n')));
    // Only the failures count: the player's own events may be logged meanwhile.
    const auto errors = [&] { return p.Lines().filter(QRegularExpression("^E ")); };
    QVERIFY(p.GetPropertyString("no-such-property", keep, false) < 0);
    QCOMPARE(errors().size(), 1);  // the quiet read logged nothing
    QVERIFY(p.SetPropertyDouble("no-such-property", 1) < 0);
    QVERIFY(errors().last().startsWith("E mpv_set_property(dbl)="));
    QVERIFY(p.Command({"", ""}) < 0);  // an empty argument list goes to libmpv, which refuses
    QCOMPARE(p.Command({}), int(MPV_ERROR_INVALID_PARAMETER));
}

void TestMpvPlayer::tracksAndSubtitles()
{
    RecordingPlayer p;
    QCOMPARE(p.Start(), 0);
    p.OpenFile(m_clip3);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
    QVERIFY(waitUntil([&] { return p.CopyTrackInfoList().size() == 2; }, 3000));
    const auto tracks = p.CopyTrackInfoList();
    QCOMPARE(tracks[0].TrackType(), TMPVTrackType::trkVideo);
    QCOMPARE(tracks[0].VideoWidth(), 64);
    QCOMPARE(tracks[1].TrackType(), TMPVTrackType::trkAudio);
    QCOMPARE(tracks[1].AudioChannel(), 2);
    QVERIFY(waitUntil([&] { return p.CurrentAudioTrack() == "1" && p.CurrentVideoTrack() == "1"; }, 3000));

    QCOMPARE(p.SetAudioTrack("no"), 0);  // libmpv's own word passes through
    QVERIFY(waitUntil([&] { return p.CurrentAudioTrack().isEmpty(); }, 3000));
    QCOMPARE(p.SetAudioTrack("1"), 0);
    QVERIFY(waitUntil([&] { return p.CurrentAudioTrack() == "1"; }, 3000));

    QCOMPARE(p.SetSubTitle(m_dir.path() + "/missing.srt", true), int(MPV_ERROR_INVALID_PARAMETER));
    QFile srt(m_dir.path() + "/subs.srt");
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,000 --> 00:00:02,000\nHallo\n\n");
    srt.close();
    QCOMPARE(p.SetSubTitle(srt.fileName(), true, {}, "ignored without flags"), 0);
    QVERIFY(waitUntil([&] {
        for (const auto& t : p.CopyTrackInfoList())
            if (t.TrackType() == TMPVTrackType::trkSub)
                return true;
        return false;
    }, 3000));
}

void TestMpvPlayer::openCloseCycles()
{
    RecordingPlayer p;
    for (int i = 0; i < 200; ++i) {
        // Every handle numbers its files from 1 again: what the old handle saw of its
        // files must not decide about the new handle's.
        const bool corrupt = i % 3 == 2;
        QCOMPARE(p.Start(), 0);
        QCOMPARE(p.OpenFile(corrupt ? m_corrupt : m_clip1), 0);
        if (i % 3 != 1) {
            const S expected = corrupt ? S::mpsErr : S::mpsPlay;
            QVERIFY2(reaches(p, expected, 5000),
                     qPrintable(QString("cycle %1: state %2").arg(i).arg(int(p.GetState()))));
        }
        QCOMPARE(p.ClosePlayer(), 0);
        QVERIFY(!p.EventThreadRunning());
    }
    QCOMPARE(p.Start(), 0);
    p.OpenFile(m_clip1);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
}

void TestMpvPlayer::typedPropertiesReachLibmpv_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<quint64>("id");
    QTest::addColumn<QString>("text");  // as libmpv gives it back as text
    QTest::newRow("flag") << "pause" << QVariant(true) << quint64(0) << "yes";
    QTest::newRow("flag, no wait") << "mute" << QVariant(true) << quint64(7) << "yes";
    QTest::newRow("int64") << "video-rotate" << QVariant(qint64(270)) << quint64(0) << "270";
    QTest::newRow("int64, no wait") << "video-rotate" << QVariant(qint64(90)) << quint64(3) << "90";
    QTest::newRow("double") << "speed" << QVariant(1.25) << quint64(0) << "1.250000";
    QTest::newRow("double, no wait") << "volume" << QVariant(37.5) << quint64(9) << "37.500000";
    QTest::newRow("text") << "screenshot-directory" << QVariant(QString::fromUtf8("/tmp/Grüße видео")) << quint64(0)
                          << QString::fromUtf8("/tmp/Grüße видео");
    QTest::newRow("empty text") << "screenshot-directory" << QVariant(QString()) << quint64(0) << "";
    QTest::newRow("text, no wait") << "screenshot-directory" << QVariant(QString("/tmp/shots")) << quint64(4)
                                   << "/tmp/shots";
}

void TestMpvPlayer::typedPropertiesReachLibmpv()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(quint64, id);
    QFETCH(QString, text);
    RecordingPlayer p;
    QCOMPARE(p.Start(), 0);
    QCOMPARE(p.SetPropertyString("screenshot-directory", "/before"), 0);  // not the value of any row
    p.ClearRecords();
    int r = -1;
    switch (value.typeId()) {
    case QMetaType::Bool: r = p.SetPropertyBool(name, value.toBool(), id); break;
    case QMetaType::LongLong: r = p.SetPropertyInt64(name, value.toLongLong(), id); break;
    case QMetaType::Double: r = p.SetPropertyDouble(name, value.toDouble(), id); break;
    default: r = p.SetPropertyString(name, value.toString(), id); break;
    }
    QCOMPARE(r, 0);
    QString read;
    QVERIFY(waitUntil([&] { return p.GetPropertyString(name, read) == 0 && read == text; }, 2000));
    if (value.typeId() == QMetaType::Double) {
        double d = -1;
        QCOMPARE(p.GetPropertyDouble(name, d), 0);
        QCOMPARE(d, value.toDouble());
    } else if (value.typeId() == QMetaType::LongLong) {
        int64_t i = -1;
        QCOMPARE(p.GetPropertyInt64(name, i), 0);
        QCOMPARE(i, value.toLongLong());
    }
    QVERIFY2(p.Lines().filter(QRegularExpression("^E ")).isEmpty(), qPrintable(p.Lines().join('\n')));
}

void TestMpvPlayer::failedTypedCallsNameTheirFormat()
{
    RecordingPlayer p;
    QCOMPARE(p.Start(), 0);
    const QString name = "no-such-property";
    double d = 4;
    int64_t i = 4;
    QString s = "keep";
    const QList<std::pair<QString, std::function<int()>>> calls = {
        {"mpv_get_property(dbl):no-such-property", [&] { return p.GetPropertyDouble(name, d); }},
        {"mpv_get_property(i64):no-such-property", [&] { return p.GetPropertyInt64(name, i); }},
        {"mpv_get_property(str):no-such-property", [&] { return p.GetPropertyString(name, s); }},
        {"mpv_set_property(bool)", [&] { return p.SetPropertyBool(name, true); }},
        {"mpv_set_property(i64)", [&] { return p.SetPropertyInt64(name, 1); }},
        {"mpv_set_property(dbl)", [&] { return p.SetPropertyDouble(name, 1); }},
        {"mpv_set_property(str)", [&] { return p.SetPropertyString(name, "x"); }},
    };
    for (const auto& [label, call] : calls) {
        p.ClearRecords();
        const int r = call();
        QVERIFY2(r < 0, qPrintable(label));
        // The player's own events (its output coming up) may be logged meanwhile.
        const QStringList errors = p.Lines().filter(QRegularExpression("^E "));
        QCOMPARE(errors, QStringList{QString("E %1=%2").arg(label).arg(r)});
    }
    QCOMPARE(d, 4.0);
    QCOMPARE(i, 4);
    QCOMPARE(s, QString("keep"));
}

void TestMpvPlayer::handleOwnerEndsThePlayer()
{
    // A second client of the same player sees it shut down when the owner lets it go.
    mpv_handle* h = mpv_create();
    QVERIFY(h);
    mpv_set_option_string(h, "vo", "null");
    mpv_set_option_string(h, "ao", "null");
    QCOMPARE(mpv_initialize(h), 0);
    mpv_handle* watcher = mpv_create_client(h, "watcher");
    QVERIFY(watcher);
    // libmpv ends a player only once its other clients have gone: the watcher goes when
    // it sees the shutdown (or after 10 s, so that a failure cannot hang the test).
    std::atomic<bool> sawShutdown{false};
    std::thread watching([&] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && !sawShutdown)
            sawShutdown = mpv_wait_event(watcher, 0.05)->event_id == MPV_EVENT_SHUTDOWN;
        mpv_destroy(watcher);
    });
    bool heldNothingBefore = false, holds = false, endedEarly = true;
    {
        TMPVHandle owner;
        heldNothingBefore = !owner.Reset(h);
        holds = owner.Get() == h;
        QTest::qWait(300);
        endedEarly = sawShutdown;
    }
    watching.join();
    QVERIFY(heldNothingBefore && holds);
    QVERIFY(!endedEarly);
    QVERIFY(sawShutdown);
}

void TestMpvPlayer::outputLogLinesAreToldApart_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TMPVOutputLog>("kind");
    // As libmpv 0.35 words them.
    QTest::newRow("the player: no output at the start")
        << "cplayer" << "fatal" << "Error opening/initializing the VO window." << TMPVOutputLog::OutputFailed;
    QTest::newRow("the player: no output for a file")
        << "cplayer" << "fatal" << "Error opening/initializing the selected video_out (--vo) device."
        << TMPVOutputLog::OutputFailed;
    QTest::newRow("an output of its own") << "vo/xv" << "error" << "No Xvideo support found." << TMPVOutputLog::OutputError;
    QTest::newRow("an output by name") << "vo" << "error" << "Video output doesnotexist not found!"
                                       << TMPVOutputLog::OutputError;
    QTest::newRow("an output's context") << "vo/gpu/opengl" << "error" << "Failed to create KMS."
                                         << TMPVOutputLog::OutputError;
    // Not the video output.
    QTest::newRow("an output's warning") << "vo/gpu/opengl" << "warn" << "Suspected software renderer."
                                         << TMPVOutputLog::Unrelated;
    QTest::newRow("the player's word on an output, said as information")
        << "cplayer" << "info" << "Error opening/initializing the VO window." << TMPVOutputLog::Unrelated;
    QTest::newRow("the sound output") << "cplayer" << "error" << "Could not open/initialize audio device -> no sound."
                                      << TMPVOutputLog::Unrelated;
    QTest::newRow("the audio output's module") << "ao" << "error" << "Audio output doesnotexist not found!"
                                               << TMPVOutputLog::Unrelated;
    QTest::newRow("an option of mpv.conf") << "cplayer" << "error"
                                           << "Error parsing option nonexistent (option not found)"
                                           << TMPVOutputLog::Unrelated;
    QTest::newRow("encoding") << "encode" << "fatal" << "format not found" << TMPVOutputLog::Unrelated;
    QTest::newRow("a module that merely begins with vo") << "vorbis" << "error" << "bad header"
                                                         << TMPVOutputLog::Unrelated;
}

void TestMpvPlayer::outputLogLinesAreToldApart()
{
    QFETCH(QString, prefix);
    QFETCH(QString, level);
    QFETCH(QString, text);
    QFETCH(TMPVOutputLog, kind);
    QCOMPARE(MPVOutputLogKind(prefix, level, text), kind);
}

void TestMpvPlayer::anOutputThatCannotOpenLeavesTheSound_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<double>("volume");  // mpv.conf sets 37: read unless it had to be left out
    // An output libmpv does not have fails anywhere, also without an X display.
    QTest::newRow("mpv.conf names an output that is not there") << QByteArray("vo=doesnotexist\nvolume=37\n") << 37.0;
    QTest::newRow("mpv.conf also brings the output up at the start")
        << QByteArray("vo=doesnotexist\nforce-window=immediate\nvolume=37\n") << 100.0;
    // The start brings up an output that mpv.conf puts off, and finds it failing there.
    QTest::newRow("mpv.conf puts the window off") << QByteArray("vo=doesnotexist\nforce-window=yes\nvolume=37\n") << 37.0;
    QTest::newRow("mpv.conf wants no window until a file")
        << QByteArray("vo=doesnotexist\nforce-window=no\nvolume=37\n") << 37.0;
}

void TestMpvPlayer::anOutputThatCannotOpenLeavesTheSound()
{
    QFETCH(QByteArray, config);
    QFETCH(double, volume);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(testsupport::writePlayerConfig(dir.path() + "/mpv", config));

    RecordingPlayer p;
    QCOMPARE(p.InitPlayer({}, {}, dir.path() + "/mpv", {}, 0.5), 0);
    QVERIFY(p.EventThreadRunning());
    QVERIFY(p.StartedWithoutVideo());
    QVERIFY2(p.VideoOutputError().contains("doesnotexist"), qPrintable(p.VideoOutputError()));
    QVERIFY2(!p.Lines().filter("no video output").isEmpty(), qPrintable(p.Lines().join('\n')));
    double v = 0;
    QCOMPARE(p.GetPropertyDouble("volume", v), 0);
    QCOMPARE(v, volume);

    // The clip's sound plays: its track is chosen and decoded, and the position moves on.
    QCOMPARE(p.OpenFile(m_clip3), 0);
    QVERIFY(reaches(p, S::mpsPlay, 5000));
    const double first = p.CurrentSeconds();
    QVERIFY2(waitUntil([&] { return p.CurrentSeconds() >= first + 1.0; }, 5000),
             qPrintable(QString::number(p.CurrentSeconds())));
    QCOMPARE(p.CurrentAudioTrack(), QString("1"));
    QString format, output;
    QCOMPARE(p.GetPropertyString("audio-params/format", format), 0);
    QVERIFY(!format.isEmpty());
    // The picture goes nowhere: the output named in mpv.conf is not tried again for the file.
    QCOMPARE(p.GetPropertyString("current-vo", output), 0);
    QCOMPARE(output, QString("null"));
    QCOMPARE(p.ClosePlayer(), 0);

    // A new start on the same object that finds its output says nothing of the last one.
    QVERIFY(testsupport::writePlayerConfig(dir.path() + "/mpv", "volume=37\n"));
    QCOMPARE(p.InitPlayer({}, {}, dir.path() + "/mpv", {}, 0.5), 0);
    QVERIFY(!p.StartedWithoutVideo());
    QVERIFY(p.VideoOutputError().isEmpty());
}

void TestMpvPlayer::aStartThatFailsOtherwiseIsNotRepeated()
{
    // Encoding to a format that does not exist fails the start, with the video output fine.
    const QByteArray options = qgetenv("VANTRELO_MPV_OPTIONS");
    qputenv("VANTRELO_MPV_OPTIONS", options + ",o=" + QFile::encodeName(m_dir.filePath("out.nosuchformat")));
    RecordingPlayer p;
    const int r = p.Start();
    qputenv("VANTRELO_MPV_OPTIONS", options);
    QCOMPARE(r, MPV_ERROR_INVALID_PARAMETER);
    QVERIFY(!p.StartedWithoutVideo());
    QVERIFY(!p.EventThreadRunning());
    const QStringList lines = p.Lines();
    QCOMPARE(lines.filter("mpv_initialize=").size(), 1);
    QVERIFY2(lines.filter("no video output").isEmpty(), qPrintable(lines.join('\n')));
    // What libmpv said of it reached the log.
    QVERIFY2(!lines.filter("format not found").isEmpty(), qPrintable(lines.join('\n')));
}

QTEST_GUILESS_MAIN(TestMpvPlayer)
#include "tst_mpv_player.moc"
