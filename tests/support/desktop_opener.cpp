/*
 * FakeDesktopOpener writes a shell script named xdg-open into its temporary folder and puts that
 * folder first in PATH. Each run of the script appends its first argument to the file "asked" and,
 * unless the argument is a mark, replaces the file "environ" with its environment. The reading
 * methods parse those two files. urlsSoFar starts the script itself with a numbered mark, so that
 * it knows earlier runs have finished writing.
 */
#include "support/desktop_opener.h"

#include "platform/started_programs.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>

namespace testsupport {

namespace {
// The links of the test's own that urlsSoFar waits for.
constexpr auto kMark = "about:vantrelo-test-mark-";
}  // namespace

FakeDesktopOpener::FakeDesktopOpener() : m_path(qgetenv("PATH"))
{
    // The folder path is pasted into the script between single quotes, which a path holding one
    // would break; in that case the opener stays invalid and PATH is left untouched.
    if (!m_dir.isValid() || m_dir.path().contains(QLatin1Char('\'')))
        return;
    QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
    if (!script.open(QIODevice::WriteOnly))
        return;
    // The environment first, whole, then the link: once the link is there, so is the
    // environment it came with. The test's own marks (urlsSoFar) leave the environment be.
    script.write(QStringLiteral("#!/bin/sh\n"
                                "cd '%1' || exit 1\n"
                                "case \"$1\" in\n"
                                "%2*) ;;\n"
                                "*) cat /proc/$$/environ > environ.part && mv environ.part environ ;;\n"
                                "esac\n"
                                "printf '%s\\n' \"$1\" >> asked\n")
                     .arg(m_dir.path(), QLatin1String(kMark))
                     .toLocal8Bit());
    script.close();
    if (!script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return;
    // PATH changes only once the script is in place and executable, so m_valid marks exactly when
    // the destructor must restore it.
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    m_valid = true;
}

FakeDesktopOpener::~FakeDesktopOpener()
{
    if (m_valid)
        qputenv("PATH", m_path);
}

QByteArrayList FakeDesktopOpener::arguments() const
{
    QFile f(m_dir.filePath(QStringLiteral("asked")));
    QByteArrayList asked;
    if (!f.open(QIODevice::ReadOnly))
        return asked;
    // Empty lines and the test's own marks are dropped.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith(kMark))
            asked.append(line);
    return asked;
}

QList<QUrl> FakeDesktopOpener::urls() const
{
    QList<QUrl> urls;
    for (const QByteArray& argument : arguments())
        urls.append(QUrl(QString::fromLocal8Bit(argument)));
    return urls;
}

QList<QUrl> FakeDesktopOpener::urlsSoFar(int ms)
{
    // Each call uses a new number, so a mark left in "asked" by an earlier call cannot end this
    // wait.
    const QByteArray mark = kMark + QByteArray::number(++m_marks);
    if (!QProcess::startDetached(m_dir.filePath(QStringLiteral("xdg-open")), {QString::fromLatin1(mark)}))
        return {};
    const auto markCame = [&] {
        QFile f(m_dir.filePath(QStringLiteral("asked")));
        return f.open(QIODevice::ReadOnly) && f.readAll().split('\n').contains(mark);
    };
    if (!waitUntil(markCame, ms))
        return {};
    return urls();
}

QByteArrayList FakeDesktopOpener::lastEnvironment() const
{
    return ReadEnvironmentRecord(m_dir.filePath(QStringLiteral("environ")));
}

void FakeDesktopOpener::clear()
{
    QFile::remove(m_dir.filePath(QStringLiteral("asked")));
    QFile::remove(m_dir.filePath(QStringLiteral("environ")));
}

std::optional<QByteArray> EnvironmentValue(const QByteArrayList& env, const QByteArray& name)
{
    for (const QByteArray& entry : env)
        if (entry.startsWith(name + '='))
            return entry.mid(name.size() + 1);
    return std::nullopt;
}

}  // namespace testsupport
