/*
 * Runs xrdb through runX. The constructor saves the display's resources with -query. The
 * destructor loads them back from standard input with -load -, which replaces the resources as a
 * whole. setDpi merges a single Xft.dpi line. When the query fails, nothing is restored.
 */
#include "support/x_resources.h"

#include "support/testsupport.h"

#include <QString>
#include <QStringList>

namespace testsupport {

namespace {

std::optional<QByteArray> xrdb(const QStringList& args, const QByteArray& input = {})
{
    return runX(QStringLiteral("xrdb"), args, input);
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
