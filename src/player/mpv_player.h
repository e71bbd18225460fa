// One embedded libmpv player: life cycle, event thread, playback states, commands and
// properties. Every operation returns 0 or a libmpv error code and never throws.
#pragma once

#include "player/mpv_node.h"

#include <mpv/client.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using MPVUInt64 = uint64_t;

enum class TMPVPlayerState {
    mpsUnk = 0,   // created; no file asked for yet
    mpsLoading,   // a file was asked for and has not finished loading
    mpsPlay,      // loaded and playing: not paused, position not at the end
    mpsStep,      // declared; never entered
    mpsPause,     // paused
    mpsStop,      // declared; never entered
    mpsEnd,       // at the end of the file, the file ended, or the player shut down
    mpsErr        // the file asked for could not be loaded
};

// The libmpv properties the program uses, by name.
namespace MPVProp {
constexpr auto AudioDevice = "audio-device";
constexpr auto AudioDeviceList = "audio-device-list";
constexpr auto Aid = "aid";
constexpr auto Config = "config";
constexpr auto ConfigDir = "config-dir";
constexpr auto DHeight = "dheight";
constexpr auto Duration = "duration";
constexpr auto DWidth = "dwidth";
constexpr auto EofReached = "eof-reached";
constexpr auto ForceWindow = "force-window";
constexpr auto GpuContext = "gpu-context";
constexpr auto GpuSw = "gpu-sw";
constexpr auto Height = "height";
constexpr auto InputBuiltinBindings = "input-builtin-bindings";
constexpr auto InputDefaultBindings = "input-default-bindings";
constexpr auto InputVoKeyboard = "input-vo-keyboard";
constexpr auto KeepOpen = "keep-open";
constexpr auto KeepOpenPause = "keep-open-pause";
constexpr auto LogFile = "log-file";
constexpr auto Mute = "mute";
constexpr auto Osc = "osc";
constexpr auto Path = "path";
constexpr auto Pause = "pause";
constexpr auto PlaybackTime = "playback-time";
constexpr auto ResetOnNextFile = "reset-on-next-file";
constexpr auto ScreenshotDirectory = "screenshot-directory";
constexpr auto SecondarySubVisibility = "secondary-sub-visibility";
constexpr auto Sid = "sid";
constexpr auto Speed = "speed";
constexpr auto SubVisibility = "sub-visibility";
constexpr auto TimePos = "time-pos";
constexpr auto TrackList = "track-list";
constexpr auto FirstTrackCodec = "track-list/0/codec";
constexpr auto Vid = "vid";
constexpr auto VideoAspectName = "video-params/aspect-name";
constexpr auto VideoParamsH = "video-params/h";
constexpr auto VideoParamsPar = "video-params/par";
constexpr auto VideoParamsW = "video-params/w";
constexpr auto VideoRotate = "video-rotate";
constexpr auto Vo = "vo";
constexpr auto VoConfigured = "vo-configured";
constexpr auto Volume = "volume";
constexpr auto Wid = "wid";
constexpr auto Width = "width";
}  // namespace MPVProp

class TMPVBasePlayer;

using TMPVFileOpen = std::function<void(TMPVBasePlayer* sender, const QString& path)>;
using TMPVProgressEvent = std::function<void(TMPVBasePlayer* sender, double curSec, double totalSec)>;
using TMPVPropertyChangedEvent =
    std::function<void(TMPVBasePlayer* sender, MPVUInt64 id, mpv_format format, void* data)>;
using TMPVErrorMessage =
    std::function<void(TMPVBasePlayer* sender, const QString& prefix, int32_t level, const QString& message)>;
using TMPVStateChanged = std::function<void(TMPVBasePlayer* sender, TMPVPlayerState state)>;

class TMPVException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The playback state machine as pure rules; the player applies each one under its lock.
namespace MPVState {
// A new position: play -> end at or past the threshold, end -> play well before it.
TMPVPlayerState OnPosition(TMPVPlayerState s, double curSec, double lenMax);
// A change of "pause" to the given flag.
TMPVPlayerState OnPause(TMPVPlayerState s, bool paused);
// A change of libmpv's "eof-reached": the file has played to its end (play -> end), or was
// sought back from there (end -> play, unless the position is at the end threshold). Short
// clips whose last frame lies before the threshold, and streams without a duration, end
// only this way.
TMPVPlayerState OnEofReached(TMPVPlayerState s, bool eof, double curSec, double lenMax);
// A file finished loading; current: it is the file the last OpenFile asked for.
TMPVPlayerState OnFileLoaded(TMPVPlayerState s, bool current);
// A file ended; failed: it could not be loaded or played.
TMPVPlayerState OnEndFile(TMPVPlayerState s, bool current, bool failed);
// End threshold of the position for a duration: duration - 0.05; none (infinity) while
// the duration is unknown (0 or less), so such a file never counts as ended by position.
double EndThreshold(double duration);

// Puts a logging Xlib error handler in place of the fatal default (libmpv's X11 output restores
// the default when it closes). Called at start and whenever a player has been destroyed.
void KeepXErrorsNonFatal();
}  // namespace MPVState

// What one line of libmpv's log says of the video output. "vo" and "vo/<name>" are the
// output's own modules; the player ("cplayer") says when the output could not be opened,
// which is what makes a start with "force-window" "immediate" fail. Only errors and fatal
// lines count.
enum class TMPVOutputLog {
    Unrelated,     // nothing about the output
    OutputError,   // the output's own error (it may still have fallen back to another one)
    OutputFailed   // the player could not open an output at all
};
TMPVOutputLog MPVOutputLogKind(const QString& prefix, const QString& level, const QString& text);

// Reads log lines until the player says that no video output could open, and keeps why.
class TMPVOutputFailure {
public:
    // Takes one line; true when it is the player's word that no output could open.
    bool Take(const QString& prefix, const QString& level, const QString& text);
    // The output's own first error where there is one ("vo/xv: No Xvideo support found."),
    // else the player's line; empty until the player has said so.
    QString Reason() const;
    void Clear();

private:
    QString m_outputLine;
    QString m_playerLine;
};

// A number as libmpv reads it, whatever the C locale: decimal point, at most 15 significant
// digits, no trailing zeros, exponent form only below 0.00001 and from 1E15 on.
QString MPVFloatToStr(double v);
// The UTF-8 arguments of one command: empty strings are left out without a gap.
std::vector<QByteArray> MPVCommandArgs(const QStringList& cmds);

// Owns one libmpv handle: resetting or destroying the owner ends that player
// (mpv_terminate_destroy). The pointer is read atomically, so the event thread and callers
// on other threads may look at it while the owner changes it.
class TMPVHandle {
public:
    TMPVHandle() = default;
    ~TMPVHandle() { Reset(); }
    TMPVHandle(const TMPVHandle&) = delete;
    TMPVHandle& operator=(const TMPVHandle&) = delete;

    mpv_handle* Get() const { return m_handle.load(); }
    // Takes `handle` and destroys the one held before; true when there was one.
    bool Reset(mpv_handle* handle = nullptr);

private:
    std::atomic<mpv_handle*> m_handle{nullptr};
};

// A derived class that overrides hooks calls ClosePlayer() in its own destructor, so that the
// event thread has ended before the derived part is gone.
class TMPVBasePlayer {
public:
    // The GPU context of libmpv's default output: OpenGL through EGL on X11 (libmpv takes
    // one context here, not a list).
    static constexpr const char* kGpuContext = "x11egl";
    // How long a start waits for a video output that mpv.conf had put off.
    static constexpr int kOutputWaitMs = 10000;

    TMPVBasePlayer();
    virtual ~TMPVBasePlayer();
    TMPVBasePlayer(const TMPVBasePlayer&) = delete;
    TMPVBasePlayer& operator=(const TMPVBasePlayer&) = delete;

    // Creates, configures and starts the player drawing into the native window given as a
    // decimal handle. An empty configDir means DefaultConfigDir(), never the user's mpv
    // configuration. libmpv's outputs are its defaults, with the GPU context kept to X11
    // (kGpuContext) and a software renderer accepted. Extra options for test displays
    // come from VANTRELO_MPV_OPTIONS ("vo=null,ao=null"); the configuration folder's
    // mpv.conf overrides both. The video output is up when it returns: players made one
    // after another on one thread never bring their outputs up at the same time.
    // When the start fails because no video output can open (the log says so; e.g. an mpv.conf
    // naming an output the display lacks), the player starts again with the same options and
    // no video output: it returns 0, plays the sound of what it opens and draws nothing, and
    // StartedWithoutVideo() says so. Any other failure returns libmpv's error code.
    // An mpv.conf may also put the output off ("force-window" "yes" or "no"): the start then
    // brings it up itself and waits for it (kOutputWaitMs at most); one that cannot open
    // leaves the player without video output as above. An output that fails later, when a
    // file needs it, is handled the same way: the player has no video output from then on,
    // StartedWithoutVideo() becomes true, and a file that ended for want of its output is
    // opened again.
    virtual int InitPlayer(const QString& winHandle, const QString& screenshotDir, const QString& configDir,
                           const QString& logFile, double eventWait);
    // Ends the event thread at once and destroys the handle; safe to call again. Refused
    // (MPV_ERROR_INVALID_PARAMETER) on the player's own event thread, i.e. from a callback.
    virtual int ClosePlayer();
    // Asks the event thread to end without waiting and clears every callback.
    void NotifyFree();
    TMPVPlayerState GetState() const;
    bool HasHandle() const { return m_hMPV.Get() != nullptr; }
    // No video output could open, at the last InitPlayer or since: the player plays the sound
    // only.
    bool StartedWithoutVideo() const { return m_bWithoutVideo; }
    // What libmpv said of the output then ("vo/xv: No Xvideo support found."); empty otherwise.
    QString VideoOutputError() const;
    // Once the player is without video output, the first call returns VideoOutputError();
    // every other call returns nothing. For the owner that tells the operator once.
    std::optional<QString> TakeWithoutVideoNotice() const;
    bool EventThreadRunning() const { return m_cEventThrd.joinable(); }

    TMPVFileOpen OnFileOpen() const;
    void SetOnFileOpen(TMPVFileOpen e);
    TMPVProgressEvent OnProgress() const;
    void SetOnProgress(TMPVProgressEvent e);
    TMPVPropertyChangedEvent OnPropertyChanged() const;
    void SetOnPropertyChanged(TMPVPropertyChangedEvent e);
    TMPVErrorMessage OnErrorMessage() const;
    void SetOnErrorMessage(TMPVErrorMessage e);
    TMPVStateChanged OnStateChged() const;
    void SetOnStateChged(TMPVStateChanged e);

    // Commands and properties; id 0 is a synchronous call, any other id an asynchronous one.
    int CommandList(const QStringList& cmds, MPVUInt64 id = 0);
    int Command(const QStringList& cmds, MPVUInt64 id = 0);
    int CommandStr(const QString& cmd);
    int GetPropertyDouble(const QString& name, double& value, bool logError = true);
    int GetPropertyInt64(const QString& name, int64_t& value, bool logError = true);
    int GetPropertyString(const QString& name, QString& value, bool logError = true);
    int SetPropertyBool(const QString& name, bool value, MPVUInt64 id = 0);
    int SetPropertyInt64(const QString& name, int64_t value, MPVUInt64 id = 0);
    int SetPropertyDouble(const QString& name, double value, MPVUInt64 id = 0);
    int SetPropertyString(const QString& name, const QString& value, MPVUInt64 id = 0);
    int ObservePropertyBool(const QString& name, MPVUInt64 id);
    int ObservePropertyInt64(const QString& name, MPVUInt64 id);
    int ObservePropertyDouble(const QString& name, MPVUInt64 id);
    int ObservePropertyString(const QString& name, MPVUInt64 id);

    // The state becomes mpsLoading at once; a file that cannot be loaded, or a load that
    // cannot be asked for, ends in mpsErr.
    int OpenFile(const QString& fullName);
    // An absolute position below 0 seeks to the start.
    int Seek(double position, bool relative);
    int Stop();
    int SetVideoTrack(const QString& track);
    int SetAudioTrack(const QString& track);
    int SetSubTitle(const QString& trackOrFile, bool external, const QString& flags = {},
                    const QString& title = {}, const QString& lang = {});
    int SetMute(bool mute);

    // Stored values, as the event thread last saw them.
    QString FileName() const;
    QString CurrentVideoTrack() const;
    QString CurrentAudioTrack() const;
    QString CurrentSubtitle() const;
    double PlaybackSpeed() const { return m_fSpeed; }
    void SetPlaybackSpeed(double v);  // 0 < v <= 100, else ignored
    double TotalSeconds() const { return m_fLenInSec; }
    double CurrentSeconds() const { return m_fCurSec; }
    void SetCurrentSeconds(double v) { Seek(v, false); }
    int64_t VideoWidth() const { return m_nX; }
    int64_t VideoHeight() const { return m_nY; }
    double Volume() const { return m_fVol; }
    void SetVolume(double v);  // 0 <= v <= 1000, else ignored
    bool Mute() const { return m_bMute; }
    QString AudioDevice() const;
    void SetAudioDevice(const QString& v) { SetPropertyString(MPVProp::AudioDevice, v); }
    QString AudioDeviceList() const;
    std::vector<TMPVTrackInfo> CopyTrackInfoList() const;

    static bool MPVLibraryLoaded() { return true; }
    static QString EventName(int id);
    // The player's configuration folder beside the program (it need not exist).
    static QString DefaultConfigDir();
    // The folder a player given `configDir` reads (empty: DefaultConfigDir()), and the
    // configuration file it reads there, mpv.conf (neither need exist).
    static QString ConfigDirOf(const QString& configDir);
    static QString ConfigFileOf(const QString& configDir);

protected:
    virtual void HandleEvents(const std::atomic<bool>* terminated);
    virtual int DoEventPropertyChange(MPVUInt64 id, mpv_event_property* data);
    virtual int DoEventFileLoaded();
    virtual int DoEventLogMsg(mpv_event_log_message* data);
    virtual int DoEventClientMsg(mpv_event_client_message* data);
    virtual int DoEventVideoReconfig();
    virtual int DoEventSeek() { return 0; }
    virtual int DoEventRestart() { return 0; }
    virtual int DoEventStartFile(void*) { return 0; }
    virtual int DoEventEndFile(void*) { return 0; }
    virtual int DoEventShutdown() { return 0; }
    virtual int DoEventGetPropertyReply(int, MPVUInt64, void*) { return 0; }
    virtual int DoEventSetPropertyReply(int, MPVUInt64) { return 0; }
    virtual int DoEventCommandReply(int, MPVUInt64, void*) { return 0; }
    virtual void DoVideoSizeChanged() {}
    virtual void ProcessCmdLine(bool) {}
    // Every log line of the player; the base class drops them all.
    virtual void Log(const QString& message, bool error);

    int CheckError(int result, const QString& label, bool raise = false);
    void SetState(TMPVPlayerState state);
    void DoStateChanged();

private:
    // The options of one start, as InitPlayer was given them.
    struct TStartOptions {
        QString winHandle;
        QString screenshotDir;
        QString configDir;
        QString logFile;
    };
    enum class TStartMode {
        WithOutput,            // the video output comes up inside the start
        WithoutOutput,         // it comes up when a file needs one
        WithoutOutputOrConfig  // the same, and the configuration folder's mpv.conf is not read
    };
    // Makes a new handle in place of the held one, sets the options and starts it; libmpv's
    // result.
    int StartHandle(const TStartOptions& options, TStartMode mode);
    // Hands the log lines of a start that failed to the log hooks; returns what they say of a
    // video output that could not open (the output's own line where there is one), empty when
    // the start failed for another reason.
    QString TakeStartFailure();
    // After a start with its output: brings the video output up when the configuration
    // folder's mpv.conf put it off, and waits for it (kOutputWaitMs at most). An output that
    // cannot open leaves the player without one, as NoteOutputLog does.
    void BringOutputUp();
    // Event thread, or BringOutputUp before it runs: a log line that says no video output
    // could open makes the player go on without one (StartedWithoutVideo()).
    void NoteOutputLog(const mpv_event_log_message& msg);
    // Event thread: m_nEndToJudge opened again when a video output failed since the file was
    // asked for, otherwise the failure it is.
    void JudgeFailedEnd();
    void EventThreadMain();
    void DispatchEvent(mpv_event* ev);
    // Applies `rule` to the state and stores the result under one hold of the lock.
    template <class Rule> void Transition(Rule rule);
    int RunCommand(const QStringList& cmds, MPVUInt64 id, int64_t* entryId);
    // The typed reads and writes: `value` converted through TMPVValue to `format`.
    int GetProperty(const QString& name, mpv_format format, QVariant& value, bool logError);
    int SetProperty(const QString& name, mpv_format format, const QVariant& value, MPVUInt64 id);
    // A read into `out`, which keeps what it held when the read fails.
    template <class T> int GetPropertyAs(const QString& name, mpv_format format, T& out, bool logError);
    int ObserveProperty(const QString& name, MPVUInt64 id, mpv_format format);
    int SelectTrack(TMPVTrackType type, const QString& track, const QString& property);
    template <class T> T Locked(const T& field) const;

    mutable std::mutex m_cLock;
    std::thread m_cEventThrd;
    std::atomic<bool> m_bTerminated{false};
    std::atomic<std::thread::id> m_nEventThreadId{};
    double m_fEventWait = 0.5;
    TMPVFileOpen m_eOnFileOpen;
    TMPVProgressEvent m_eOnProgress;
    TMPVPropertyChangedEvent m_eOnPropChged;
    TMPVErrorMessage m_eOnErrMsg;
    TMPVStateChanged m_eOnStateChged;
    // Destroyed by ClosePlayer once the event thread, which waits on it, has ended.
    TMPVHandle m_hMPV;
    std::atomic<double> m_fLenInSec{0};
    std::atomic<double> m_fCurSec{0};
    double m_fLenMax = 0;  // under the lock
    std::atomic<double> m_fSpeed{0};
    std::atomic<double> m_fVol{0};
    std::atomic<bool> m_bMute{false};
    std::atomic<bool> m_bWithoutVideo{false};
    mutable std::atomic<bool> m_bWithoutVideoTold{false};
    QString m_sVideoOutputError;  // under the lock
    TMPVOutputFailure m_cOutputLog;  // event thread
    // Event thread: the playlist entry that ended with an error and is judged once the log
    // lines queued behind its end have been read (JudgeFailedEnd); 0 when none.
    int64_t m_nEndToJudge = 0;
    std::atomic<int64_t> m_nX{0};
    std::atomic<int64_t> m_nY{0};
    QString m_sAudioDev;
    QString m_sAudioDevList;
    QString m_sFileName;
    TMPVPlayerState m_eState = TMPVPlayerState::mpsUnk;
    TMPVTrackList m_cTrackList;
    QString m_sCurVTrk;
    QString m_sCurATrk;
    QString m_sCurSTrk;
    // Playlist entries, under the lock: the one the last OpenFile asked for (-1 while its
    // command is on its way, 0 when none), the one that started last, and the last entries
    // that loaded and that failed (for an answer that comes before the command returns).
    int64_t m_nWantedEntry = 0;
    int64_t m_nStartedEntry = 0;
    int64_t m_nLoadedEntry = 0;
    int64_t m_nFailedEntry = 0;
    // Under the lock: the path the last OpenFile asked for, and whether a video output failed
    // since then; that file is opened again once should it end with an error.
    QString m_sWantedPath;
    bool m_bOutputFailedSinceOpen = false;
};
