/*
 * Reads a text resource into a list of lines and joins the lines back into one CR LF text;
 * resources are registered at most once per process.
 */
#include "core/string_list.h"

#include <QFile>

#include <mutex>

static void initResourcesOnce()
{
    Q_INIT_RESOURCE(vantrelo);
}

void InitVantreloResources()
{
    // The resources live in a static library: referencing them here keeps them linked in.
    static std::once_flag once;
    // call_once runs the registration once, even when several threads call at the same time.
    std::call_once(once, initResourcesOnce);
}

TStringListComponent TStringListComponent::FromResource(const QString& path)
{
    // Registers the resources first, so a resource path can be opened.
    InitVantreloResources();
    TStringListComponent c;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return c;
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // For example, "a\r\nb\r\n" becomes "a\nb" and splits into ["a","b"]; without the chop a
    // trailing empty line would appear.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Splitting an empty text would give one empty line; this keeps the list empty.
    if (!text.isEmpty())
        c.StrList = text.split(QLatin1Char('\n'));
    return c;
}

QString TStringListComponent::Text() const
{
    QString out;
    // Every line gets CR LF, the last one too, so ["a","b"] gives "a\r\nb\r\n".
    for (const QString& line : StrList)
        out += line + QStringLiteral("\r\n");
    return out;
}
