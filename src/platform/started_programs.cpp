#include "platform/started_programs.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

QProcessEnvironment ReadEnvironmentRecord(const QString& file)
{
    QProcessEnvironment env;
    QFile record(file);
    if (!record.open(QIODevice::ReadOnly))
        return env;
    for (const QByteArray& entry : record.readAll().split('\0')) {
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0)
            env.insert(QString::fromLocal8Bit(entry.left(eq)), QString::fromLocal8Bit(entry.mid(eq + 1)));
    }
    return env;
}

QProcessEnvironment StartEnvironment()
{
    const QString record = QStringLiteral("/proc/self/environ");
    return QFile::exists(record) ? ReadEnvironmentRecord(record) : QProcessEnvironment::systemEnvironment();
}

bool StartProgram(const QString& program, const QStringList& arguments)
{
    const QString file = QStandardPaths::findExecutable(program);
    if (file.isEmpty())
        return false;
    QProcess process;
    process.setProgram(file);
    process.setArguments(arguments);
    process.setProcessEnvironment(StartEnvironment());
    return process.startDetached();
}

bool OpenWithDesktop(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return StartProgram(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}
