// A stand-in for the desktop's opener (xdg-open), first in PATH while it lives: it records each
// link it is asked to open (its first argument, byte for byte) and the environment it was
// started with, and opens nothing.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace testsupport {

class FakeDesktopOpener {
public:
    // Puts the stand-in first in this process's PATH; the destructor puts PATH back.
    FakeDesktopOpener();
    ~FakeDesktopOpener();
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;

    bool isValid() const { return m_valid; }
    // The folder that holds the stand-in, to put first in the PATH of a program started by a test.
    QString folder() const { return m_dir.path(); }
    // The first arguments it was started with so far, in order, as it got them (the stand-in
    // runs detached: wait for them).
    QByteArrayList arguments() const;
    // The same read as links.
    QList<QUrl> urls() const;
    // The links asked for before this call, once they have come: the stand-in is started once
    // more with a mark of the test's own, which is waited for (up to `ms`); marks are never
    // listed. Empty when the mark does not come. For "nothing was opened", where there is
    // nothing else to wait for.
    QList<QUrl> urlsSoFar(int ms = 10000);
    // The environment the last call started with, its "NAME=value" entries byte for byte;
    // empty before the first.
    QByteArrayList lastEnvironment() const;
    // Forgets the calls so far.
    void clear();

private:
    QTemporaryDir m_dir;
    QByteArray m_path;  // PATH before
    bool m_valid = false;
    int m_marks = 0;
};

// The value of `name` in the environment entries `env`; nothing when it is not set there.
std::optional<QByteArray> EnvironmentValue(const QByteArrayList& env, const QByteArray& name);

}  // namespace testsupport
