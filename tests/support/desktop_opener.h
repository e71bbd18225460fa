// A stand-in for the desktop's opener (xdg-open), first in PATH while it lives: it records each
// link it is asked to open and the environment it was started with, and opens nothing.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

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
    // The links asked for so far, in order (the stand-in runs detached: wait for them).
    QList<QUrl> urls() const;
    // The links asked for before this call, once they have come: the stand-in is started once
    // more with a mark of the test's own, which is waited for (up to `ms`); marks are never
    // listed. Empty when the mark does not come. For "nothing was opened", where there is
    // nothing else to wait for.
    QList<QUrl> urlsSoFar(int ms = 10000);
    // The environment the last call started with; empty before the first.
    QProcessEnvironment lastEnvironment() const;
    // Forgets the calls so far.
    void clear();

private:
    QTemporaryDir m_dir;
    QByteArray m_path;  // PATH before
    bool m_valid = false;
    int m_marks = 0;
};

}  // namespace testsupport
