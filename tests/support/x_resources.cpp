#include "support/x_resources.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

namespace {

// xrdb with `args` on the current display, `input` on its standard input; its standard
// output, or nothing when it failed.
std::optional<QByteArray> xrdb(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral("xrdb"), args);
    if (!p.waitForStarted(5000))
        return std::nullopt;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

}  // namespace

SavedXResources::SavedXResources() : m_saved(xrdb({QStringLiteral("-query")})) {}

SavedXResources::~SavedXResources()
{
    if (m_saved)
        xrdb({QStringLiteral("-load"), QStringLiteral("-")}, *m_saved);
}

bool SavedXResources::setDpi(int dpi)
{
    return xrdb({QStringLiteral("-merge"), QStringLiteral("-")}, QStringLiteral("Xft.dpi: %1\n").arg(dpi).toLatin1())
        .has_value();
}

}  // namespace testsupport
