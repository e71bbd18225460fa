// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <optional>

namespace testsupport {

// tests/data of the source tree, or the folder named by VANTRELO_TESTDATA_DIR.
QString testDataDir();
// The built program and the source tree.
QString binaryDir();
QString sourceDir();
// Polls `pred` while serving events until it holds or `timeoutMs` passes.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs);
// Runs xdotool with `args` (an argument list, no shell) on the current DISPLAY; true when
// it ended with exit code 0 within 10 s. Its standard output goes to `out` when given.
bool xdotool(const QStringList& args, QByteArray* out = nullptr);
// Runs the X client `program` with `args` on the current DISPLAY, `input` on its standard
// input; its standard output when it ended with exit code 0 within 10 s, nothing otherwise.
std::optional<QByteArray> runX(const QString& program, const QStringList& args, const QByteArray& input = {});
// Runs the test function `function` of this test program in a process of its own with the
// environment `env` (Qt reads the display's resources, Xft.dpi among them, when a program
// starts); empty when it passed within 2 minutes, what went wrong otherwise. Its output goes
// to the test's.
QString runTestInOwnProcess(const QString& function,
                            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
// Runs xrandr with `args` on the current DISPLAY; true when it ended with exit code 0 within
// 10 s. What it says on failure goes to the test's log.
bool xrandr(const QStringList& args);
// Puts the modes `modes` (names the server knows, e.g. "1920x1200") in the list of `output`:
// an EDID that an earlier test set on an output of the dummy display leaves it only the
// EDID's own modes. A mode the output has already stays as it is.
void addModes(const QString& output, const QStringList& modes);

// Mounts a small tmpfs (16 KiB, `mode`) on `folder` and fills it up, so that no new file fits:
// a full disk. False (nothing mounted) where this process may not mount, i.e. without root.
// The caller unmounts it (umount(2)) when done.
bool mountFullFileSystem(const QString& folder, const char* mode);

// `source` shown at `target` through FUSE, as an sshfs or other FUSE home runs: bindfs with its
// default options (attributes and names cached for a second). Unmounted (lazily, where it is
// in use) when the object goes; Unmount and Mount again for a share that goes and comes back.
class BindfsMount {
public:
    BindfsMount(const QString& source, const QString& target);
    ~BindfsMount();
    BindfsMount(const BindfsMount&) = delete;
    BindfsMount& operator=(const BindfsMount&) = delete;
    // What this computer lacks for it (/dev/fuse, bindfs); empty when nothing.
    static QString Lacking();
    bool Mount();
    bool Unmount();
    // Stops the file system's process (SIGSTOP), so that whatever touches the folder waits,
    // as on a file server that does not answer; and lets it go on. Let go when the object goes.
    bool Stall(bool stalled);
    // The process Stall stopped; 0 when it runs.
    qint64 StalledProcess() const { return m_stalledPid; }

private:
    QString m_source;
    QString m_target;
    bool m_mounted = false;
    qint64 m_stalledPid = 0;
};

}  // namespace testsupport
