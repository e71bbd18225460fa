/*
 * Generates test media and player fixtures through ffmpeg's lavfi sources: solid-colour or
 * hue-cycling clips, silent audio and raw elementary streams, all sharing one encoder choice. Each
 * maker returns the written path, or an empty string when ffmpeg fails or runs past its timeout.
 * The remaining helpers poll a player's state, write a fixed junk file, write an mpv.conf, and
 * supply and check data rows for player output tests.
 */
#include "support/clips.h"

#include "player/mpv_player.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QThread>

namespace testsupport {

namespace {

// Asks ffmpeg once per process and caches the answer; if ffmpeg cannot start or list its encoders
// within 20 s, the answer is false and clips fall back to mpeg4.
bool hasLibx264()
{
    static const bool has = [] {
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-encoders"});
        p.waitForFinished(20000);
        return p.readAllStandardOutput().contains("libx264");
    }();
    return has;
}

// The colour source stops itself through its d= option, but anullsrc never ends, so -t cuts the
// audio to the clip's length.
QString encode(const QString& path, const QString& source, double seconds, bool withAudio)
{
    QStringList args{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source};
    if (withAudio)
        args << "-f" << "lavfi" << "-i" << QString("anullsrc=r=44100:cl=stereo") << "-t" << QString::number(seconds)
             << "-c:a" << "aac";
    if (hasLibx264())
        args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p";
    else
        args << "-c:v" << "mpeg4" << "-q:v" << "2";
    args << path;
    QProcess p;
    p.start("ffmpeg", args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return path;
}

}  // namespace

QString makeClip(const QString& dir, const QString& name, const QString& colour, double seconds, QSize size,
                 int fps, bool withAudio)
{
    // For "red", 4 s, 160x120 and fps 25, the source is "color=c=red:s=160x120:r=25:d=4".
    return encode(dir + "/" + name,
                  QString("color=c=%1:s=%2x%3:r=%4:d=%5")
                      .arg(colour)
                      .arg(size.width())
                      .arg(size.height())
                      .arg(fps)
                      .arg(seconds),
                  seconds, withAudio);
}

QString makeHueClip(const QString& dir, const QString& name, double seconds, QSize size, double period, int fps)
{
    // The hue turns a full circle every `period` seconds, starting from red.
    return encode(dir + "/" + name,
                  QString("color=c=red:s=%1x%2:r=%3:d=%4,hue=H=2*PI*t/%5")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(fps)
                      .arg(seconds)
                      .arg(period),
                  seconds, false);
}

QString makeSilence(const QString& dir, const QString& name, double seconds)
{
    const QString path = dir + "/" + name;
    QProcess p;
    p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo",
                       "-t", QString::number(seconds), "-c:a", "aac", path});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return path;
}

QString makeRawStream(const QString& dir, const QString& baseName, const QString& colour, double seconds,
                      QSize size, int fps)
{
    // makeClip picks the same encoder; the extension names the raw stream's muxer.
    return makeClip(dir, baseName + (hasLibx264() ? ".264" : ".m4v"), colour, seconds, size, fps);
}

// Busy-polls every 200 µs without running an event loop, and returns false once more than `ms`
// milliseconds have passed.
bool waitForPlayerState(const TMPVBasePlayer& player, TMPVPlayerState state, int ms)
{
    QElapsedTimer t;
    t.start();
    while (player.GetState() != state) {
        if (t.elapsed() > ms)
            return false;
        QThread::usleep(200);
    }
    return true;
}

QString makeCorruptFile(const QString& dir, const QString& name)
{
    const QString path = dir + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray junk;
    // The formula yields the same 4096 bytes on every run, each below 251.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919 + 13) % 251));
    f.write(junk);
    return path;
}

// Each row pairs mpv.conf text with whether the player should start without video;
// checkPlayerOutputReports reads the second column.
void addPlayerOutputRows()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("withoutVideo");
    QTest::newRow("its output opens") << QByteArray("volume=90\n") << false;
    QTest::newRow("mpv.conf names an output that is not there") << QByteArray("vo=doesnotexist\n") << true;
}

void checkPlayerOutputReports(const TMPVBasePlayer* player, const QStringList& told)
{
    QFETCH(bool, withoutVideo);
    QVERIFY(player && player->HasHandle());
    QCOMPARE(player->StartedWithoutVideo(), withoutVideo);
    // Exactly one report, which names the missing output, is expected when the configured output
    // cannot open; otherwise no report is expected.
    QCOMPARE(told.size(), withoutVideo ? 1 : 0);
    if (withoutVideo)
        QVERIFY2(told.first().contains("doesnotexist"), qPrintable(told.first()));
}

bool writePlayerConfig(const QString& dir, const QByteArray& text)
{
    if (!QDir().mkpath(dir))
        return false;
    QFile f(dir + "/mpv.conf");
    // Succeeds only when every byte is written and flushed; Truncate replaces any earlier config.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size() && f.flush();
}

}  // namespace testsupport
