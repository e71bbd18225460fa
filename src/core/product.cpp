#include "core/product.h"

#include <QUrlQuery>

QString SupportMailSubject()
{
    return QStringLiteral("%1 [%2]").arg(QLatin1String(kProductName), QLatin1String(kProductVersion));
}

QUrl SupportMailUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QLatin1String(kSupportEmail));
    QUrlQuery query;
    // The query encodes blanks, &, = and #; it reads % as the start of an escape, so a
    // literal % goes in escaped.
    QString subject = SupportMailSubject();
    query.addQueryItem(QStringLiteral("subject"), subject.replace(QLatin1Char('%'), QStringLiteral("%25")));
    url.setQuery(query);
    return url;
}
