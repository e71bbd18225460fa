#include "player/mpv_player.h"

#include "core/common.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <utility>

#include <X11/Xlib.h>

namespace {

Q_LOGGING_CATEGORY(lcPlayer, "vantrelo.player")
Q_LOGGING_CATEGORY(lcXlib, "vantrelo.player.xlib")

// Xlib keeps one error handler for the whole process. libmpv's X11 video output installs its
// own while it runs and puts Xlib's default back when it closes; the default ends the process
// on the next error, so a late error of another player (drawing into a window that has just
// gone) would end the program. A logging handler is put back instead.
int nonFatalXError(Display*, XErrorEvent* ev)
{
    qCWarning(lcXlib) << "X error" << int(ev->error_code) << "request" << int(ev->request_code)
                      << "resource" << Qt::hex << ev->resourceid;
    return 0;
}

}  // namespace

void MPVState::KeepXErrorsNonFatal()
{
    XSetErrorHandler(&nonFatalXError);
}

namespace {

constexpr MPVUInt64 kIdPlaybackTime = 1;
constexpr MPVUInt64 kIdPause = 2;
constexpr MPVUInt64 kIdVolume = 3;
constexpr MPVUInt64 kIdMute = 4;
constexpr MPVUInt64 kIdAid = 5;
constexpr MPVUInt64 kIdVid = 6;
constexpr MPVUInt64 kIdSid = 7;
constexpr MPVUInt64 kIdDuration = 8;
constexpr MPVUInt64 kIdTrackList = 12;
constexpr MPVUInt64 kIdAudioDevice = 14;
constexpr MPVUInt64 kIdSpeed = 15;
constexpr MPVUInt64 kIdEofReached = 16;
constexpr MPVUInt64 kIdAudioDeviceList = 36;
// Observed only while the start waits for its video output.
constexpr MPVUInt64 kIdVoConfigured = 37;

// Runs a handler of the player's owner, or a step that may run out of memory, on the event
// thread: what it throws must not end the thread, so it is reported here and dropped.
template <class F> void Guarded(const char* what, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(lcPlayer, "%s threw: %s", what, e.what());
    } catch (...) {
        qCWarning(lcPlayer, "%s threw an exception of unknown type", what);
    }
}

// The properties every player observes, in the order they are asked for.
struct ObservedProperty {
    const char* name;
    MPVUInt64 id;
    mpv_format format;
};
constexpr ObservedProperty kObserved[] = {
    {MPVProp::Pause, kIdPause, MPV_FORMAT_FLAG},
    {MPVProp::Mute, kIdMute, MPV_FORMAT_FLAG},
    {MPVProp::Sid, kIdSid, MPV_FORMAT_INT64},
    {MPVProp::Aid, kIdAid, MPV_FORMAT_INT64},
    {MPVProp::Vid, kIdVid, MPV_FORMAT_INT64},
    {MPVProp::Duration, kIdDuration, MPV_FORMAT_DOUBLE},
    {MPVProp::PlaybackTime, kIdPlaybackTime, MPV_FORMAT_DOUBLE},
    {MPVProp::Speed, kIdSpeed, MPV_FORMAT_DOUBLE},
    {MPVProp::Volume, kIdVolume, MPV_FORMAT_DOUBLE},
    {MPVProp::TrackList, kIdTrackList, MPV_FORMAT_NODE},
    {MPVProp::AudioDevice, kIdAudioDevice, MPV_FORMAT_STRING},
    // With "keep-open" a file that plays to its end sends no end-file event; this flag says so.
    {MPVProp::EofReached, kIdEofReached, MPV_FORMAT_FLAG},
};

QString FromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Stores a double change into `out`: its value, 0 for a change without a value; false (out
// untouched) for any other format.
bool DoubleOf(const mpv_event_property* p, double& out)
{
    if (p->format == MPV_FORMAT_NONE) {
        out = 0;
        return true;
    }
    if (p->format == MPV_FORMAT_DOUBLE && p->data) {
        out = *static_cast<const double*>(p->data);
        return true;
    }
    return false;
}

bool FlagOf(const mpv_event_property* p, bool& out)
{
    if (p->format != MPV_FORMAT_FLAG || !p->data)
        return false;
    out = *static_cast<const int*>(p->data) != 0;
    return true;
}

}  // namespace

namespace MPVState {

TMPVPlayerState OnPosition(TMPVPlayerState s, double curSec, double lenMax)
{
    if (!std::isfinite(lenMax) || std::isnan(curSec))
        return s;
    if (s == TMPVPlayerState::mpsPlay && curSec >= lenMax)
        return TMPVPlayerState::mpsEnd;
    if (s == TMPVPlayerState::mpsEnd && curSec < lenMax - 0.1)
        return TMPVPlayerState::mpsPlay;
    return s;
}

TMPVPlayerState OnPause(TMPVPlayerState s, bool paused)
{
    if (paused)
        return TMPVPlayerState::mpsPause;
    return s == TMPVPlayerState::mpsPause ? TMPVPlayerState::mpsPlay : s;
}

TMPVPlayerState OnEofReached(TMPVPlayerState s, bool eof, double curSec, double lenMax)
{
    if (eof)
        return s == TMPVPlayerState::mpsPlay ? TMPVPlayerState::mpsEnd : s;
    if (s == TMPVPlayerState::mpsEnd && !(curSec >= lenMax))
        return TMPVPlayerState::mpsPlay;
    return s;
}

TMPVPlayerState OnFileLoaded(TMPVPlayerState s, bool current)
{
    return current ? TMPVPlayerState::mpsPlay : s;
}

TMPVPlayerState OnEndFile(TMPVPlayerState s, bool current, bool failed)
{
    if (!current)
        return s;
    if (s == TMPVPlayerState::mpsLoading)
        return failed ? TMPVPlayerState::mpsErr : s;
    if (s == TMPVPlayerState::mpsEnd || s == TMPVPlayerState::mpsErr)
        return s;
    return TMPVPlayerState::mpsEnd;
}

double EndThreshold(double duration)
{
    return duration > 0 ? duration - 0.05 : std::numeric_limits<double>::infinity();
}

}  // namespace MPVState

QString MPVFloatToStr(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0)
        return QStringLiteral("0");
    // 15 significant digits in exponent form, which std::to_chars writes without a locale.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    const size_t ePos = sci.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::stoi(sci.substr(ePos + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        out += 'E' + std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else {
        const size_t intLen = size_t(exponent) + 1;
        if (digits.size() <= intLen) {
            out += digits + std::string(intLen - digits.size(), '0');
        } else {
            out += digits.substr(0, intLen) + '.' + digits.substr(intLen);
        }
    }
    return QString::fromLatin1(out.c_str());
}

TMPVOutputLog MPVOutputLogKind(const QString& prefix, const QString& level, const QString& text)
{
    if (level != QLatin1String("error") && level != QLatin1String("fatal"))
        return TMPVOutputLog::Unrelated;
    if (prefix == QLatin1String("vo") || prefix.startsWith(QLatin1String("vo/")))
        return TMPVOutputLog::OutputError;
    // "Error opening/initializing the VO window." at the start, "... the selected
    // video_out (--vo) device." when a file asks for one.
    if (prefix == QLatin1String("cplayer")
        && (text.contains(QLatin1String("VO window")) || text.contains(QLatin1String("video_out"))))
        return TMPVOutputLog::OutputFailed;
    return TMPVOutputLog::Unrelated;
}

bool TMPVOutputFailure::Take(const QString& prefix, const QString& level, const QString& text)
{
    const TMPVOutputLog kind = MPVOutputLogKind(prefix, level, text);
    QString& line = kind == TMPVOutputLog::OutputFailed ? m_playerLine : m_outputLine;
    if (kind != TMPVOutputLog::Unrelated && line.isEmpty())
        line = prefix + QStringLiteral(": ") + text;
    return kind == TMPVOutputLog::OutputFailed;
}

QString TMPVOutputFailure::Reason() const
{
    // The player's line decides; the output's own line says why.
    if (m_playerLine.isEmpty())
        return {};
    return m_outputLine.isEmpty() ? m_playerLine : m_outputLine;
}

void TMPVOutputFailure::Clear()
{
    m_outputLine.clear();
    m_playerLine.clear();
}

std::vector<QByteArray> MPVCommandArgs(const QStringList& cmds)
{
    std::vector<QByteArray> args;
    args.reserve(size_t(cmds.size()));
    for (const QString& s : cmds)
        if (!s.isEmpty())
            args.push_back(s.toUtf8());
    return args;
}

bool TMPVHandle::Reset(mpv_handle* handle)
{
    mpv_handle* old = m_handle.exchange(handle);
    if (!old)
        return false;
    mpv_terminate_destroy(old);
    return true;
}

TMPVBasePlayer::TMPVBasePlayer() = default;

TMPVBasePlayer::~TMPVBasePlayer()
{
    if (std::this_thread::get_id() == m_nEventThreadId.load())
        qFatal("A player was destroyed from one of its own callbacks");
    ClosePlayer();
}

QString TMPVBasePlayer::DefaultConfigDir()
{
    // A folder of the program's own: libmpv then reads no user configuration, scripts or
    // key bindings. Beside the program when the caller names none (the work space's).
    return QCoreApplication::applicationDirPath() + QStringLiteral("/mpv");
}

QString TMPVBasePlayer::ConfigDirOf(const QString& configDir)
{
    return configDir.isEmpty() ? DefaultConfigDir() : configDir;
}

QString TMPVBasePlayer::ConfigFileOf(const QString& configDir)
{
    return ConfigDirOf(configDir) + QStringLiteral("/mpv.conf");
}

int TMPVBasePlayer::InitPlayer(const QString& winHandle, const QString& screenshotDir, const QString& configDir,
                               const QString& logFile, double eventWait)
{
    if (!MPVLibraryLoaded())
        return MPV_ERROR_LOADING_FAILED;
    const int closed = ClosePlayer();
    if (closed != 0)
        return closed;
    {
        // A new handle numbers its playlist entries from 1 again.
        std::lock_guard lock(m_cLock);
        m_nWantedEntry = m_nStartedEntry = m_nLoadedEntry = m_nFailedEntry = 0;
        m_sVideoOutputError.clear();
        m_sWantedPath.clear();
        m_bOutputFailedSinceOpen = false;
    }
    m_nEndToJudge = 0;
    m_bWithoutVideo = false;
    m_bWithoutVideoTold = false;
    m_cOutputLog.Clear();
    const TStartOptions options{winHandle, screenshotDir, configDir, logFile};
    int r = StartHandle(options, TStartMode::WithOutput);
    if (r == 0)
        BringOutputUp();
    // No video output can open here (an output the display lacks, often named by the work
    // space's mpv.conf): the player starts again without bringing one up, so the sound still
    // plays, and its owner tells the operator. A configuration that brings the output up at
    // the start itself ("force-window") is left out on the last try.
    QString outputFailure;
    for (const TStartMode mode : {TStartMode::WithoutOutput, TStartMode::WithoutOutputOrConfig}) {
        if (r == 0)
            break;
        const QString failure = TakeStartFailure();
        if (failure.isEmpty())
            return r;  // failed for another reason: nothing to try without the output
        if (outputFailure.isEmpty()) {
            outputFailure = failure;
            Log(QStringLiteral("no video output: %1; the player starts without one").arg(failure), true);
        }
        r = StartHandle(options, mode);
    }
    if (r != 0) {
        TakeStartFailure();
        return r;
    }
    if (!outputFailure.isEmpty()) {
        // mpv.conf, read by the start, may name the output again: a file that needs one
        // later gets none. No X11 output comes up, so no input method is opened either.
        SetPropertyString(MPVProp::Vo, QStringLiteral("null"));
        {
            std::lock_guard lock(m_cLock);
            m_sVideoOutputError = outputFailure;
        }
        m_bWithoutVideo = true;
    }
    m_fEventWait = eventWait > 0 ? eventWait : 0.5;
    m_bTerminated = false;
    m_cEventThrd = std::thread([this] { EventThreadMain(); });
    m_nEventThreadId = m_cEventThrd.get_id();

    for (const ObservedProperty& p : kObserved)
        ObserveProperty(p.name, p.id, p.format);
    ProcessCmdLine(false);
    return 0;
}

int TMPVBasePlayer::StartHandle(const TStartOptions& options, TStartMode mode)
{
    mpv_handle* h = mpv_create();
    // The handle of a failed start goes; its output may have put Xlib's fatal handler back.
    if (m_hMPV.Reset(h))
        MPVState::KeepXErrorsNonFatal();
    if (!h) {
        // libmpv also refuses to start while LC_NUMERIC is not "C".
        Log(QStringLiteral("mpv_create=%1").arg(MPV_ERROR_NOMEM), true);
        return MPV_ERROR_NOMEM;
    }
    mpv_request_log_messages(h, "terminal-default");

    SetPropertyString(MPVProp::ScreenshotDirectory, options.screenshotDir);
    if (!options.logFile.isEmpty())
        SetPropertyString(MPVProp::LogFile, options.logFile);
    SetPropertyString(MPVProp::Wid, options.winHandle);
    SetPropertyString(MPVProp::Osc, QStringLiteral("yes"));
    // The video output comes up inside mpv_initialize, on this thread (or, where mpv.conf put
    // it off, in BringOutputUp while this thread waits), not later on the player's own: Xlib
    // keeps the open input methods (each X11 output opens one) in one list for the whole
    // process and grows it without a lock, so two outputs brought up at once can free it
    // twice. Players made one after another on one thread never overlap there.
    const bool withOutput = mode == TStartMode::WithOutput;
    SetPropertyString(MPVProp::ForceWindow, withOutput ? QStringLiteral("immediate") : QStringLiteral("no"));
    SetPropertyString(MPVProp::ConfigDir, ConfigDirOf(options.configDir));
    SetPropertyString(MPVProp::Config, mode == TStartMode::WithoutOutputOrConfig ? QStringLiteral("no")
                                                                                 : QStringLiteral("yes"));
    SetPropertyBool(MPVProp::KeepOpen, true);
    SetPropertyBool(MPVProp::KeepOpenPause, false);
    SetPropertyBool(MPVProp::InputDefaultBindings, true);
    SetPropertyBool(MPVProp::InputBuiltinBindings, false);
    SetPropertyString(MPVProp::InputVoKeyboard, QStringLiteral("no"));
    SetPropertyString(MPVProp::ResetOnNextFile,
                      QStringLiteral("speed,video-aspect-override,af,sub-visibility,audio-delay,pause"));
    // The program draws on X11 only. libmpv's own choice of GPU context turns down a software
    // renderer (virtual machines, remote desktops) and goes on to probe DRM and Wayland
    // contexts; the DRM probe closes descriptor 0, which in this process belongs to another
    // connection by then. Keeping the GPU output on X11 and accepting a software renderer
    // lets the default output draw on every X display; where EGL cannot start at all,
    // libmpv falls back to its other outputs, which are X11 ones too.
    SetPropertyString(MPVProp::GpuContext, QLatin1String(kGpuContext));
    SetPropertyString(MPVProp::GpuSw, QStringLiteral("yes"));
    // Outputs for displays without a GPU or sound card (tests); the work space's mpv.conf,
    // read when the player starts, comes on top of all of these.
    const QString extra = qEnvironmentVariable("VANTRELO_MPV_OPTIONS");
    for (const QString& item : extra.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            SetPropertyString(item.left(eq).trimmed(), item.mid(eq + 1).trimmed());
    }

    ProcessCmdLine(true);
    return CheckError(mpv_initialize(h), QStringLiteral("mpv_initialize"));
}

void TMPVBasePlayer::BringOutputUp()
{
    QString configured;
    if (GetPropertyString(MPVProp::VoConfigured, configured, false) == 0 && configured == QLatin1String("yes"))
        return;
    // mpv.conf, read inside mpv_initialize after the start's options, put the window off
    // ("force-window" "yes" or "no"): the output would come up on the player's own thread,
    // at once or when a file needs it, and so at the same time as other players' outputs.
    // libmpv takes "immediate" set now as a request to its own thread, so this thread waits
    // until the output is up or the log says it cannot open. No event thread runs yet: the
    // events read meanwhile are handled here, an output's failure as the event thread would.
    mpv_handle* h = m_hMPV.Get();
    ObserveProperty(MPVProp::VoConfigured, kIdVoConfigured, MPV_FORMAT_FLAG);
    SetPropertyString(MPVProp::ForceWindow, QStringLiteral("immediate"));
    const QDeadlineTimer deadline(kOutputWaitMs);
    bool up = false;
    bool ended = false;
    while (!up && !ended && !m_bWithoutVideo && !deadline.hasExpired()) {
        mpv_event* ev = mpv_wait_event(h, double(deadline.remainingTime()) / 1000);
        if (!ev || ev->event_id == MPV_EVENT_NONE)
            continue;
        if (ev->event_id == MPV_EVENT_PROPERTY_CHANGE && ev->reply_userdata == kIdVoConfigured) {
            const auto* p = static_cast<const mpv_event_property*>(ev->data);
            up = p && p->format == MPV_FORMAT_FLAG && p->data && *static_cast<const int*>(p->data) != 0;
            continue;
        }
        ended = ev->event_id == MPV_EVENT_SHUTDOWN;
        DispatchEvent(ev);
    }
    CheckError(mpv_unobserve_property(h, kIdVoConfigured), QStringLiteral("mpv_unobserve_property"));
    if (!up && !ended && !m_bWithoutVideo)
        Log(QStringLiteral("the video output was not up %1 ms after the start").arg(kOutputWaitMs), true);
}

QString TMPVBasePlayer::TakeStartFailure()
{
    mpv_handle* h = m_hMPV.Get();
    if (!h)
        return {};
    // No event thread runs yet: the start's log lines wait in the handle's queue.
    TMPVOutputFailure failure;
    for (mpv_event* ev = mpv_wait_event(h, 0); ev && ev->event_id != MPV_EVENT_NONE; ev = mpv_wait_event(h, 0)) {
        if (ev->event_id != MPV_EVENT_LOG_MESSAGE || !ev->data)
            continue;
        auto* msg = static_cast<mpv_event_log_message*>(ev->data);
        CheckError(DoEventLogMsg(msg), QStringLiteral("DoEventLogMsg"));
        failure.Take(FromUtf8(msg->prefix), FromUtf8(msg->level), FromUtf8(msg->text).trimmed());
    }
    return failure.Reason();
}

void TMPVBasePlayer::NoteOutputLog(const mpv_event_log_message& msg)
{
    if (!m_cOutputLog.Take(FromUtf8(msg.prefix), FromUtf8(msg.level), FromUtf8(msg.text).trimmed()))
        return;
    // An output that mpv.conf put off until a window or a file needed it has failed now.
    // As at a start without an output: no output is tried again, and the sound plays. The
    // file last asked for is opened again should it end with an error; that also holds for
    // one that was asked for before the player had taken "vo" "null".
    const QString reason = m_cOutputLog.Reason();
    m_cOutputLog.Clear();
    const bool first = !m_bWithoutVideo;
    {
        std::lock_guard lock(m_cLock);
        m_bOutputFailedSinceOpen = true;
        if (first)
            m_sVideoOutputError = reason;
    }
    if (!first)
        return;
    Log(QStringLiteral("no video output: %1; the player goes on without one").arg(reason), true);
    SetPropertyString(MPVProp::Vo, QStringLiteral("null"));
    m_bWithoutVideo = true;
}

QString TMPVBasePlayer::VideoOutputError() const
{
    return Locked(m_sVideoOutputError);
}

std::optional<QString> TMPVBasePlayer::TakeWithoutVideoNotice() const
{
    if (!m_bWithoutVideo || m_bWithoutVideoTold.exchange(true))
        return std::nullopt;
    return VideoOutputError();
}

int TMPVBasePlayer::ClosePlayer()
{
    if (std::this_thread::get_id() == m_nEventThreadId.load()) {
        Log(QStringLiteral("ClosePlayer on the event thread refused"), true);
        return MPV_ERROR_INVALID_PARAMETER;
    }
    if (m_cEventThrd.joinable()) {
        m_bTerminated = true;
        if (mpv_handle* h = m_hMPV.Get())
            mpv_wakeup(h);
        m_cEventThrd.join();
        m_nEventThreadId = std::thread::id();
    }
    if (m_hMPV.Reset())
        MPVState::KeepXErrorsNonFatal();
    return 0;
}

void TMPVBasePlayer::NotifyFree()
{
    m_bTerminated = true;
    if (mpv_handle* h = m_hMPV.Get())
        mpv_wakeup(h);
    std::lock_guard lock(m_cLock);
    m_eOnFileOpen = nullptr;
    m_eOnProgress = nullptr;
    m_eOnPropChged = nullptr;
    m_eOnErrMsg = nullptr;
    m_eOnStateChged = nullptr;
}

TMPVPlayerState TMPVBasePlayer::GetState() const
{
    std::lock_guard lock(m_cLock);
    return m_eState;
}

template <class T> T TMPVBasePlayer::Locked(const T& field) const
{
    std::lock_guard lock(m_cLock);
    return field;
}

TMPVFileOpen TMPVBasePlayer::OnFileOpen() const { return Locked(m_eOnFileOpen); }
TMPVProgressEvent TMPVBasePlayer::OnProgress() const { return Locked(m_eOnProgress); }
TMPVPropertyChangedEvent TMPVBasePlayer::OnPropertyChanged() const { return Locked(m_eOnPropChged); }
TMPVErrorMessage TMPVBasePlayer::OnErrorMessage() const { return Locked(m_eOnErrMsg); }
TMPVStateChanged TMPVBasePlayer::OnStateChged() const { return Locked(m_eOnStateChged); }

void TMPVBasePlayer::SetOnFileOpen(TMPVFileOpen e)
{
    std::lock_guard lock(m_cLock);
    m_eOnFileOpen = std::move(e);
}

void TMPVBasePlayer::SetOnProgress(TMPVProgressEvent e)
{
    std::lock_guard lock(m_cLock);
    m_eOnProgress = std::move(e);
}

void TMPVBasePlayer::SetOnPropertyChanged(TMPVPropertyChangedEvent e)
{
    std::lock_guard lock(m_cLock);
    m_eOnPropChged = std::move(e);
}

void TMPVBasePlayer::SetOnErrorMessage(TMPVErrorMessage e)
{
    std::lock_guard lock(m_cLock);
    m_eOnErrMsg = std::move(e);
}

void TMPVBasePlayer::SetOnStateChged(TMPVStateChanged e)
{
    std::lock_guard lock(m_cLock);
    m_eOnStateChged = std::move(e);
}

QString TMPVBasePlayer::FileName() const { return Locked(m_sFileName); }
QString TMPVBasePlayer::CurrentVideoTrack() const { return Locked(m_sCurVTrk); }
QString TMPVBasePlayer::CurrentAudioTrack() const { return Locked(m_sCurATrk); }
QString TMPVBasePlayer::CurrentSubtitle() const { return Locked(m_sCurSTrk); }
QString TMPVBasePlayer::AudioDevice() const { return Locked(m_sAudioDev); }
QString TMPVBasePlayer::AudioDeviceList() const { return Locked(m_sAudioDevList); }

std::vector<TMPVTrackInfo> TMPVBasePlayer::CopyTrackInfoList() const
{
    std::lock_guard lock(m_cLock);
    std::vector<TMPVTrackInfo> out;
    for (int i = 0; i < m_cTrackList.Count(); ++i)
        out.push_back(*m_cTrackList.GetItem(i));
    return out;
}

void TMPVBasePlayer::SetPlaybackSpeed(double v)
{
    if (v > 0 && v <= 100)
        SetPropertyDouble(MPVProp::Speed, v);
}

void TMPVBasePlayer::SetVolume(double v)
{
    if (v >= 0 && v <= 1000)
        SetPropertyDouble(MPVProp::Volume, v);
}

QString TMPVBasePlayer::EventName(int id)
{
    switch (id) {
    case MPV_EVENT_NONE: return QStringLiteral("None");
    case MPV_EVENT_SHUTDOWN: return QStringLiteral("Shutdown");
    case MPV_EVENT_LOG_MESSAGE: return QStringLiteral("LogMsg");
    case MPV_EVENT_GET_PROPERTY_REPLY: return QStringLiteral("GetPropReply");
    case MPV_EVENT_SET_PROPERTY_REPLY: return QStringLiteral("SetPropReply");
    case MPV_EVENT_COMMAND_REPLY: return QStringLiteral("CmdReply");
    case MPV_EVENT_START_FILE: return QStringLiteral("StartFile");
    case MPV_EVENT_END_FILE: return QStringLiteral("EndFile");
    case MPV_EVENT_FILE_LOADED: return QStringLiteral("FileLoaded");
    case 11: return QStringLiteral("Idle");
    case 14: return QStringLiteral("Tick");
    case MPV_EVENT_CLIENT_MESSAGE: return QStringLiteral("ClientMsg");
    case MPV_EVENT_VIDEO_RECONFIG: return QStringLiteral("VideoRecfg");
    case MPV_EVENT_AUDIO_RECONFIG: return QStringLiteral("AudioRecfg");
    case MPV_EVENT_SEEK: return QStringLiteral("Seek");
    case MPV_EVENT_PLAYBACK_RESTART: return QStringLiteral("PlayRestart");
    case MPV_EVENT_PROPERTY_CHANGE: return QStringLiteral("PropChg");
    case MPV_EVENT_QUEUE_OVERFLOW: return QStringLiteral("QueOverflow");
    case MPV_EVENT_HOOK: return QStringLiteral("Hook");
    default: return QString::number(id);
    }
}

void TMPVBasePlayer::Log(const QString&, bool) {}

int TMPVBasePlayer::CheckError(int result, const QString& label, bool raise)
{
    if (result != 0) {
        const QString text = QStringLiteral("%1=%2").arg(label).arg(result);
        Log(text, true);
        if (raise)
            throw TMPVException(text.toStdString());
    }
    return result;
}

template <class Rule> void TMPVBasePlayer::Transition(Rule rule)
{
    bool changed = false;
    {
        std::lock_guard lock(m_cLock);
        const TMPVPlayerState next = rule(m_eState);
        changed = next != m_eState;
        m_eState = next;
    }
    if (changed)
        DoStateChanged();
}

void TMPVBasePlayer::SetState(TMPVPlayerState state)
{
    Transition([state](TMPVPlayerState) { return state; });
}

void TMPVBasePlayer::DoStateChanged()
{
    TMPVStateChanged cb;
    TMPVPlayerState state;
    {
        std::lock_guard lock(m_cLock);
        cb = m_eOnStateChged;
        state = m_eState;
    }
    double pos = m_fCurSec;
    if (GetPropertyDouble(MPVProp::TimePos, pos, false) == 0)
        m_fCurSec = pos;
    if (cb) {
        Guarded("The state handler", [&] { cb(this, state); });
    }
}

// ---------------------------------------------------------------- event thread

void TMPVBasePlayer::EventThreadMain()
{
    // Known before the first callback, which may come before InitPlayer has stored it.
    m_nEventThreadId = std::this_thread::get_id();
    while (!m_bTerminated.load()) {
        HandleEvents(&m_bTerminated);
        if (!m_hMPV.Get())
            break;
    }
}

void TMPVBasePlayer::HandleEvents(const std::atomic<bool>* terminated)
{
    mpv_handle* h = m_hMPV.Get();
    if (!h)
        return;
    while (!terminated->load()) {
        // An end with an error is judged once nothing more is queued: libmpv hands out the
        // events it has before the log lines, so what was said before that end comes after it.
        mpv_event* ev = mpv_wait_event(h, m_nEndToJudge != 0 ? 0 : m_fEventWait);
        if (!ev || ev->event_id == MPV_EVENT_NONE) {
            if (m_nEndToJudge != 0)
                JudgeFailedEnd();
            continue;
        }
        DispatchEvent(ev);
    }
}

void TMPVBasePlayer::JudgeFailedEnd()
{
    const int64_t entry = std::exchange(m_nEndToJudge, 0);
    QString again;
    Transition([&](TMPVPlayerState s) {
        const bool current = m_nWantedEntry == 0 || m_nWantedEntry == entry;
        // The file the owner asked for ended because its video output failed: without an
        // output now, the player opens it again for its sound. The state stays until then,
        // so the owner sees neither an end nor a failure.
        if (current && m_bOutputFailedSinceOpen && !m_sWantedPath.isEmpty()) {
            again = m_sWantedPath;
            return s;
        }
        m_nFailedEntry = entry;
        return MPVState::OnEndFile(s, current, true);
    });
    if (!again.isEmpty())
        OpenFile(again);
}

void TMPVBasePlayer::DispatchEvent(mpv_event* ev)
{
    const mpv_event_id id = ev->event_id;
    if (id != MPV_EVENT_LOG_MESSAGE && id != MPV_EVENT_SEEK && id != MPV_EVENT_PLAYBACK_RESTART
        && id != MPV_EVENT_PROPERTY_CHANGE)
        Log(QStringLiteral("event=%1; err=%2; ud=%3")
                .arg(EventName(id))
                .arg(ev->error)
                .arg(quint64(ev->reply_userdata)),
            false);
    switch (id) {
    case MPV_EVENT_SHUTDOWN:
        SetState(TMPVPlayerState::mpsEnd);
        CheckError(DoEventShutdown(), QStringLiteral("DoEventShutdown"));
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        auto* msg = static_cast<mpv_event_log_message*>(ev->data);
        CheckError(DoEventLogMsg(msg), QStringLiteral("DoEventLogMsg"));
        if (msg)
            NoteOutputLog(*msg);
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY:
        CheckError(DoEventGetPropertyReply(ev->error, ev->reply_userdata, ev->data),
                   QStringLiteral("DoEventGetPropertyReply"));
        break;
    case MPV_EVENT_SET_PROPERTY_REPLY:
        CheckError(DoEventSetPropertyReply(ev->error, ev->reply_userdata), QStringLiteral("DoEventSetPropertyReply"));
        break;
    case MPV_EVENT_COMMAND_REPLY:
        CheckError(DoEventCommandReply(ev->error, ev->reply_userdata, ev->data),
                   QStringLiteral("DoEventCommandReply"));
        break;
    case MPV_EVENT_START_FILE: {
        if (const auto* sf = static_cast<mpv_event_start_file*>(ev->data)) {
            std::lock_guard lock(m_cLock);
            m_nStartedEntry = sf->playlist_entry_id;
        }
        CheckError(DoEventStartFile(ev->data), QStringLiteral("DoEventStartFile"));
        break;
    }
    case MPV_EVENT_END_FILE: {
        const auto* ef = static_cast<mpv_event_end_file*>(ev->data);
        const bool failed = ef && ef->reason == MPV_END_FILE_REASON_ERROR;
        const int64_t entry = ef ? ef->playlist_entry_id : 0;
        if (failed && entry != 0) {
            if (m_nEndToJudge != 0)
                JudgeFailedEnd();
            m_nEndToJudge = entry;
        } else {
            Transition([&](TMPVPlayerState s) {
                const bool current = m_nWantedEntry == 0 || m_nWantedEntry == entry;
                return MPVState::OnEndFile(s, current, failed);
            });
        }
        CheckError(DoEventEndFile(ev->data), QStringLiteral("DoEventEndFile"));
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        Transition([&](TMPVPlayerState s) {
            m_nLoadedEntry = m_nStartedEntry;
            const bool current = m_nWantedEntry == 0 || m_nWantedEntry == m_nStartedEntry;
            return MPVState::OnFileLoaded(s, current);
        });
        CheckError(DoEventFileLoaded(), QStringLiteral("DoEventFileLoaded"));
        break;
    case MPV_EVENT_CLIENT_MESSAGE:
        CheckError(DoEventClientMsg(static_cast<mpv_event_client_message*>(ev->data)),
                   QStringLiteral("DoEventClientMsg"));
        break;
    case MPV_EVENT_VIDEO_RECONFIG:
        CheckError(DoEventVideoReconfig(), QStringLiteral("DoEventVideoReconfig"));
        break;
    case MPV_EVENT_SEEK:
        CheckError(DoEventSeek(), QStringLiteral("DoEventSeek"));
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        CheckError(DoEventRestart(), QStringLiteral("DoEventRestart"));
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        CheckError(DoEventPropertyChange(ev->reply_userdata, static_cast<mpv_event_property*>(ev->data)),
                   QStringLiteral("DoEventPropertyChange"));
        break;
    default:
        break;
    }
}

int TMPVBasePlayer::DoEventPropertyChange(MPVUInt64 id, mpv_event_property* data)
{
    if (!data)
        return 0;
    switch (id) {
    case kIdPlaybackTime: {
        double pos = m_fCurSec;
        const bool stored = DoubleOf(data, pos);
        const bool isPosition = stored && data->format == MPV_FORMAT_DOUBLE;
        TMPVProgressEvent cb;
        {
            std::lock_guard lock(m_cLock);
            if (stored)
                m_fCurSec = pos;
            cb = m_eOnProgress;
        }
        if (cb) {
            Guarded("The progress handler", [&] { cb(this, m_fCurSec, m_fLenInSec); });
        }
        // Worked out from the state as it is now, not as it was before the callback: an
        // OpenFile of the owning thread in between must not be overwritten.
        if (isPosition)
            Transition([&](TMPVPlayerState s) { return MPVState::OnPosition(s, pos, m_fLenMax); });
        break;
    }
    case kIdPause: {
        bool paused = false;
        if (FlagOf(data, paused))
            Transition([&](TMPVPlayerState s) { return MPVState::OnPause(s, paused); });
        break;
    }
    case kIdEofReached: {
        // A change without a value (no file, or the file is being replaced) changes nothing.
        bool eof = false;
        if (FlagOf(data, eof))
            Transition([&](TMPVPlayerState s) { return MPVState::OnEofReached(s, eof, m_fCurSec, m_fLenMax); });
        break;
    }
    case kIdVolume: {
        double v = 0;
        if (DoubleOf(data, v)) {
            std::lock_guard lock(m_cLock);
            m_fVol = v;
        }
        break;
    }
    case kIdMute: {
        bool muted = false;
        if (FlagOf(data, muted)) {
            std::lock_guard lock(m_cLock);
            m_bMute = muted;
        }
        break;
    }
    case kIdAid:
    case kIdVid:
    case kIdSid: {
        if (data->format != MPV_FORMAT_NONE && data->format != MPV_FORMAT_INT64)
            break;
        const QString text = MPVDataToVariant(data->format, data->data).toString();
        std::lock_guard lock(m_cLock);
        (id == kIdAid ? m_sCurATrk : id == kIdVid ? m_sCurVTrk : m_sCurSTrk) = text;
        break;
    }
    case kIdDuration: {
        double d = 0;
        if (DoubleOf(data, d)) {
            std::lock_guard lock(m_cLock);
            m_fLenInSec = d;
            m_fLenMax = MPVState::EndThreshold(d);
        }
        break;
    }
    case kIdTrackList: {
        if (data->format != MPV_FORMAT_NODE || !data->data)
            break;
        TMPVNode node;
        node.LoadFromMPVNode(static_cast<mpv_node*>(data->data), false);
        std::lock_guard lock(m_cLock);
        Guarded("Reading the track list", [&] { m_cTrackList.LoadFromNode(node); });
        break;
    }
    case kIdAudioDevice:
    case kIdAudioDeviceList: {
        if (data->format != MPV_FORMAT_NONE && data->format != MPV_FORMAT_STRING)
            break;
        const QString text = MPVDataToVariant(data->format, data->data).toString();
        std::lock_guard lock(m_cLock);
        (id == kIdAudioDevice ? m_sAudioDev : m_sAudioDevList) = text;
        break;
    }
    case kIdSpeed: {
        double v = 0;
        if (DoubleOf(data, v)) {
            std::lock_guard lock(m_cLock);
            m_fSpeed = v;
        }
        break;
    }
    default:
        break;
    }
    TMPVPropertyChangedEvent cb = OnPropertyChanged();
    if (cb) {
        Guarded("The property handler", [&] { cb(this, id, data->format, data->data); });
    }
    return 0;
}

int TMPVBasePlayer::DoEventFileLoaded()
{
    m_fSpeed = 1.0;
    m_fLenInSec = -1;
    double duration = -1;
    if (GetPropertyDouble(MPVProp::Duration, duration) == 0)
        m_fLenInSec = duration;
    {
        // The end threshold follows the duration just read; with 0 the first position
        // would count as the end.
        std::lock_guard lock(m_cLock);
        m_fLenMax = MPVState::EndThreshold(m_fLenInSec);
    }
    QString path;
    GetPropertyString(MPVProp::Path, path);
    {
        std::lock_guard lock(m_cLock);
        m_sFileName = path;
    }
    int64_t w = m_nX, hgt = m_nY;
    if (GetPropertyInt64(MPVProp::Width, w) == 0)
        m_nX = w;
    if (GetPropertyInt64(MPVProp::Height, hgt) == 0)
        m_nY = hgt;
    DoVideoSizeChanged();
    TMPVFileOpen cb = OnFileOpen();
    if (cb) {
        Guarded("The file-open handler", [&] { cb(this, path); });
    }
    return 0;
}

int TMPVBasePlayer::DoEventLogMsg(mpv_event_log_message* data)
{
    if (!data)
        return 0;
    const QString text = FromUtf8(data->text);
    const QString level = FromUtf8(data->level);
    if (text.size() <= 1 || level == QLatin1String("warn"))
        return 0;
    const QString prefix = FromUtf8(data->prefix);
    Log(QStringLiteral("MPV: prefix=%1, loglevel=%2, level=%3, msg=%4")
            .arg(prefix)
            .arg(int(data->log_level))
            .arg(level, text),
        false);
    if (level == QLatin1String("error")) {
        TMPVErrorMessage cb = OnErrorMessage();
        if (cb) {
            Guarded("The error-message handler", [&] { cb(this, prefix, int32_t(data->log_level), text); });
        }
    }
    return 0;
}

int TMPVBasePlayer::DoEventClientMsg(mpv_event_client_message* data)
{
    if (!data)
        return 0;
    for (int i = 0; i < data->num_args; ++i)
        Log(QStringLiteral("MPV clientmsg[%1]=%2").arg(i).arg(FromUtf8(data->args[i])), false);
    return 0;
}

int TMPVBasePlayer::DoEventVideoReconfig()
{
    int64_t w = 0, hgt = 0;
    if (GetPropertyInt64(MPVProp::DWidth, w, false) != 0)
        return 0;
    m_nX = w;
    if (GetPropertyInt64(MPVProp::DHeight, hgt) != 0)
        return 0;
    m_nY = hgt;
    DoVideoSizeChanged();
    return 0;
}

// ---------------------------------------------------------------- commands and properties

int TMPVBasePlayer::RunCommand(const QStringList& cmds, MPVUInt64 id, int64_t* entryId)
{
    mpv_handle* h = m_hMPV.Get();
    if (!h)
        return MPV_ERROR_UNINITIALIZED;
    if (cmds.isEmpty())
        return MPV_ERROR_INVALID_PARAMETER;
    std::vector<QByteArray> args;
    std::vector<const char*> argv;
    try {
        args = MPVCommandArgs(cmds);
        argv.reserve(args.size() + 1);
        for (const QByteArray& a : args)
            argv.push_back(a.constData());
        argv.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        return MPV_ERROR_NOMEM;
    }
    if (id != 0)
        return CheckError(mpv_command_async(h, id, argv.data()), QStringLiteral("mpv_command_async"));
    if (!entryId)
        return CheckError(mpv_command(h, argv.data()), QStringLiteral("mpv_command"));
    mpv_node result{};
    const int r = CheckError(mpv_command_ret(h, argv.data(), &result), QStringLiteral("mpv_command"));
    if (r == 0) {
        if (result.format == MPV_FORMAT_NODE_MAP && result.u.list)
            for (int i = 0; i < result.u.list->num; ++i)
                if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0
                    && result.u.list->values[i].format == MPV_FORMAT_INT64)
                    *entryId = result.u.list->values[i].u.int64;
        mpv_free_node_contents(&result);
    }
    return r;
}

int TMPVBasePlayer::CommandList(const QStringList& cmds, MPVUInt64 id)
{
    return RunCommand(cmds, id, nullptr);
}

int TMPVBasePlayer::Command(const QStringList& cmds, MPVUInt64 id)
{
    return CommandList(cmds, id);
}

int TMPVBasePlayer::CommandStr(const QString& cmd)
{
    mpv_handle* h = m_hMPV.Get();
    if (!h)
        return MPV_ERROR_UNINITIALIZED;
    return CheckError(mpv_command_string(h, cmd.toUtf8().constData()), QStringLiteral("mpv_command_string"));
}

int TMPVBasePlayer::GetProperty(const QString& name, mpv_format format, QVariant& value, bool logError)
{
    mpv_handle* h = m_hMPV.Get();
    if (!h)
        return MPV_ERROR_UNINITIALIZED;
    TMPVValue data(format);
    const int r = mpv_get_property(h, name.toUtf8().constData(), format, data.Data());
    if (r == 0)
        value = data.Value();
    else if (logError)
        CheckError(r, QStringLiteral("mpv_get_property(%1):").arg(QLatin1String(TMPVValue::FormatLabel(format))) + name);
    return r;
}

template <class T>
int TMPVBasePlayer::GetPropertyAs(const QString& name, mpv_format format, T& out, bool logError)
{
    QVariant value;
    const int r = GetProperty(name, format, value, logError);
    if (r == 0 && value.isValid())
        out = value.value<T>();
    return r;
}

int TMPVBasePlayer::SetProperty(const QString& name, mpv_format format, const QVariant& value, MPVUInt64 id)
{
    mpv_handle* h = m_hMPV.Get();
    if (!h)
        return MPV_ERROR_UNINITIALIZED;
    TMPVValue data(format, value);
    const QByteArray utf8Name = name.toUtf8();
    const int r = id == 0 ? mpv_set_property(h, utf8Name.constData(), format, data.Data())
                          : mpv_set_property_async(h, id, utf8Name.constData(), format, data.Data());
    return CheckError(r, QStringLiteral("%1(%2)").arg(id == 0 ? "mpv_set_property" : "mpv_set_property_async",
                                                      TMPVValue::FormatLabel(format)));
}

int TMPVBasePlayer::GetPropertyDouble(const QString& name, double& value, bool logError)
{
    return GetPropertyAs(name, MPV_FORMAT_DOUBLE, value, logError);
}

int TMPVBasePlayer::GetPropertyInt64(const QString& name, int64_t& value, bool logError)
{
    return GetPropertyAs(name, MPV_FORMAT_INT64, value, logError);
}

int TMPVBasePlayer::GetPropertyString(const QString& name, QString& value, bool logError)
{
    return GetPropertyAs(name, MPV_FORMAT_STRING, value, logError);
}

int TMPVBasePlayer::SetPropertyBool(const QString& name, bool value, MPVUInt64 id)
{
    return SetProperty(name, MPV_FORMAT_FLAG, value, id);
}

int TMPVBasePlayer::SetPropertyInt64(const QString& name, int64_t value, MPVUInt64 id)
{
    return SetProperty(name, MPV_FORMAT_INT64, qint64(value), id);
}

int TMPVBasePlayer::SetPropertyDouble(const QString& name, double value, MPVUInt64 id)
{
    return SetProperty(name, MPV_FORMAT_DOUBLE, value, id);
}

int TMPVBasePlayer::SetPropertyString(const QString& name, const QString& value, MPVUInt64 id)
{
    return SetProperty(name, MPV_FORMAT_STRING, value, id);
}

int TMPVBasePlayer::ObserveProperty(const QString& name, MPVUInt64 id, mpv_format format)
{
    mpv_handle* h = m_hMPV.Get();
    if (!h)
        return MPV_ERROR_UNINITIALIZED;
    return CheckError(mpv_observe_property(h, id, name.toUtf8().constData(), format),
                      QStringLiteral("mpv_observe_property"));
}

int TMPVBasePlayer::ObservePropertyBool(const QString& name, MPVUInt64 id)
{
    return ObserveProperty(name, id, MPV_FORMAT_FLAG);
}

int TMPVBasePlayer::ObservePropertyInt64(const QString& name, MPVUInt64 id)
{
    return ObserveProperty(name, id, MPV_FORMAT_INT64);
}

int TMPVBasePlayer::ObservePropertyDouble(const QString& name, MPVUInt64 id)
{
    return ObserveProperty(name, id, MPV_FORMAT_DOUBLE);
}

int TMPVBasePlayer::ObservePropertyString(const QString& name, MPVUInt64 id)
{
    return ObserveProperty(name, id, MPV_FORMAT_STRING);
}

int TMPVBasePlayer::OpenFile(const QString& fullName)
{
    Transition([&](TMPVPlayerState) {
        m_nWantedEntry = -1;  // known once the command returns
        m_sWantedPath = fullName;
        m_bOutputFailedSinceOpen = false;
        return TMPVPlayerState::mpsLoading;
    });
    int64_t entry = 0;
    const int r = RunCommand({QStringLiteral("loadfile"), fullName}, 0, &entry);
    Transition([&](TMPVPlayerState s) {
        if (m_nWantedEntry != -1 || s != TMPVPlayerState::mpsLoading)
            return s;  // a later OpenFile (from a callback) took over
        if (r != 0) {
            m_nWantedEntry = 0;
            return TMPVPlayerState::mpsErr;
        }
        m_nWantedEntry = entry;
        // The event thread may have seen the file load or fail before the id was known.
        if (entry != 0 && m_nFailedEntry == entry)
            return TMPVPlayerState::mpsErr;
        if (entry != 0 && m_nLoadedEntry == entry)
            return TMPVPlayerState::mpsPlay;
        return s;
    });
    if (r == 0)
        SetPropertyBool(MPVProp::Pause, false);
    return r;
}

int TMPVBasePlayer::Seek(double position, bool relative)
{
    if (!relative && !(position >= 0))
        position = 0;  // libmpv counts a negative absolute position from the end
    const int r = Command({QStringLiteral("seek"), MPVFloatToStr(position),
                           relative ? QStringLiteral("relative") : QStringLiteral("absolute")});
    double pos = m_fCurSec;
    if (GetPropertyDouble(MPVProp::TimePos, pos, false) == 0)
        m_fCurSec = pos;
    return r;
}

int TMPVBasePlayer::Stop()
{
    return CommandStr(QStringLiteral("stop"));
}

int TMPVBasePlayer::SelectTrack(TMPVTrackType type, const QString& track, const QString& property)
{
    bool isNumber = false;
    int n = track.toInt(&isNumber);
    if (!isNumber)
        n = -2;
    int64_t found = -1;
    {
        std::lock_guard lock(m_cLock);
        for (int i = 0; i < m_cTrackList.Count(); ++i) {
            const TMPVTrackInfo* t = m_cTrackList.GetItem(i);
            if (t->TrackType() == type && (t->Title() == track || t->TrackID() == n)) {
                found = t->TrackID();
                break;
            }
        }
    }
    if (found >= 0)
        return SetPropertyInt64(property, found);
    return SetPropertyString(property, track);
}

int TMPVBasePlayer::SetVideoTrack(const QString& track)
{
    return SelectTrack(TMPVTrackType::trkVideo, track, MPVProp::Vid);
}

int TMPVBasePlayer::SetAudioTrack(const QString& track)
{
    return SelectTrack(TMPVTrackType::trkAudio, track, MPVProp::Aid);
}

int TMPVBasePlayer::SetSubTitle(const QString& trackOrFile, bool external, const QString& flags,
                                const QString& title, const QString& lang)
{
    if (!external)
        return SelectTrack(TMPVTrackType::trkSub, trackOrFile, MPVProp::Sid);
    if (!QFileInfo(trackOrFile).isFile())
        return MPV_ERROR_INVALID_PARAMETER;
    QStringList cmd{QStringLiteral("sub-add"), trackOrFile};
    if (!flags.isEmpty()) {
        cmd << flags;
        if (!title.isEmpty()) {
            cmd << title;
            if (!lang.isEmpty())
                cmd << lang;
        }
    }
    return CommandList(cmd);
}

int TMPVBasePlayer::SetMute(bool mute)
{
    return SetPropertyBool(MPVProp::Mute, mute);
}
