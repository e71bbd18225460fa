// Video fixtures made by the tests with ffmpeg, and waiting for a player.
#pragma once

#include <QSize>
#include <QString>

enum class TMPVPlayerState;
class TMPVBasePlayer;

namespace testsupport {

// A clip of one solid colour (ffmpeg colour name or 0xRRGGBB) in `dir`: H.264 when ffmpeg
// has libx264, else MPEG-4 part 2, with a silent audio track when `withAudio`. Returns the
// full path, or an empty string when ffmpeg failed.
QString makeClip(const QString& dir, const QString& name, const QString& colour, double seconds,
                 QSize size = QSize(64, 48), int fps = 25, bool withAudio = false);
// A clip whose colour changes all the time: its hue goes once round the colour circle
// every `period` seconds, starting from red. Same encoders as makeClip.
QString makeHueClip(const QString& dir, const QString& name, double seconds, QSize size = QSize(64, 48),
                    double period = 2, int fps = 25);
// Silence without any video stream (AAC in an MP4 container).
QString makeSilence(const QString& dir, const QString& name, double seconds);
// A raw video stream without container and so without a duration (H.264 ".264" with
// libx264, else MPEG-4 part 2 ".m4v"), named `baseName` plus that extension.
QString makeRawStream(const QString& dir, const QString& baseName, const QString& colour, double seconds,
                      QSize size = QSize(64, 48), int fps = 25);
// Polls the player's state (without serving events) until it is `state`; false after `ms`.
bool waitForPlayerState(const TMPVBasePlayer& player, TMPVPlayerState state, int ms);
// A file with a video name and content no demuxer accepts.
QString makeCorruptFile(const QString& dir, const QString& name);
// Makes the player configuration folder `dir` with an mpv.conf of `text` (libmpv reads it
// when a player starts with that folder); false when it cannot be written.
bool writePlayerConfig(const QString& dir, const QByteArray& text);
// Rows for a window that makes its player: "config" (its mpv.conf) and "withoutVideo" (the
// player comes up without its video output): one whose output opens, one naming an output
// libmpv does not have.
void addPlayerOutputRows();
// Checks that a window made its player once from the current row's configuration, `told` being
// the reasons it gave for a player without video output.
void checkPlayerOutputReports(const TMPVBasePlayer* player, const QStringList& told);

}  // namespace testsupport
