/*
 * Lists the X server's RandR outputs and ties each one to its kernel DRM connector folder.
 * ListRandrOutputs opens its own display connection and gives up on servers that report RandR 1.0
 * or 1.1. It first gathers monitor names (RandR 1.5) and provider names (RandR 1.4) into maps
 * keyed by output, then walks the outputs of the current screen resources. For each output it
 * reads the name, the connection state and the EDID property, then asks FindDrmConnector for the
 * sysfs folder, trying connector id, then EDID, then a normalised name.
 */
#include "platform/randr_outputs.h"

#include "platform/xcb_util.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

QString AtomName(xcb_connection_t* c, xcb_atom_t atom)
{
    XcbReply<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!r)
        return {};
    return QString::fromLatin1(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get()));
}

// The raw bytes of an output property, empty when it is absent.
QByteArray OutputProperty(xcb_connection_t* c, xcb_randr_output_t output, xcb_atom_t atom)
{
    // An atom of NONE names no property, so no request is sent and the result is empty.
    if (atom == XCB_ATOM_NONE)
        return {};
    // Asks for up to 4096 32-bit units (16 KiB) of any type, without deleting the property.
    XcbReply<xcb_randr_get_output_property_reply_t> r(xcb_randr_get_output_property_reply(
        c, xcb_randr_get_output_property(c, output, atom, XCB_ATOM_ANY, 0, 4096, 0, 0), nullptr));
    // The server answers format 0 when the output has no such property.
    if (!r || r->format == 0)
        return {};
    // The data length is already counted in bytes (items times bytes per item).
    const int bytes = xcb_randr_get_output_property_data_length(r.get());
    return QByteArray(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(r.get())), bytes);
}

int64_t ConnectorIdProperty(xcb_connection_t* c, xcb_randr_output_t output, xcb_atom_t atom)
{
    const QByteArray v = OutputProperty(c, output, atom);
    // Only a single 32-bit value counts as an id; an absent or differently sized property gives
    // -1, which FindDrmConnector takes as no id.
    if (v.size() != 4)
        return -1;
    int32_t id = 0;
    memcpy(&id, v.constData(), 4);
    return id;
}

// Kernel and X drivers spell connector names differently: HDMI-A-1, HDMI-1, HDMI1.
QString NormalisedConnectorName(QString name)
{
    // Example: "HDMI-A-1" becomes "HDMI-1", then "HDMI1" after the dashes go; "dp-2" becomes
    // "DP2".
    static const QRegularExpression hdmiA(QStringLiteral("^HDMI-A"));
    name.replace(hdmiA, QStringLiteral("HDMI"));
    name.remove(QLatin1Char('-'));
    return name.toUpper();
}

QByteArray ReadSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 64 KiB is read, so a longer file comes back cut short.
    return f.read(64 * 1024);
}

}  // namespace

QString FindDrmConnector(const QString& drmRoot, const QString& outputName, int64_t connectorId,
                         const QByteArray& edid)
{
    // Strips the card part, so "card0-HDMI-A-1" leaves "HDMI-A-1".
    static const QRegularExpression cardPrefix(QStringLiteral("^card\\d+-"));
    const QDir root(drmRoot);
    // The "card*-*" pattern skips the bare "cardN" folders; sorting by name makes "first match"
    // the same on every run.
    const QStringList entries = root.entryList({QStringLiteral("card*-*")}, QDir::Dirs | QDir::NoDotAndDotDot,
                                               QDir::Name);
    QString byEdid;
    QString byName;
    const QString wanted = NormalisedConnectorName(outputName);
    for (const QString& entry : entries) {
        const QString path = root.filePath(entry);
        // A connector id match outranks everything else, so it returns at once; the EDID and name
        // matches only remember their first hit.
        if (connectorId >= 0) {
            bool ok = false;
            const qint64 id = ReadSmallFile(path + QStringLiteral("/connector_id")).trimmed().toLongLong(&ok);
            if (ok && id == connectorId)
                return path;
        }
        // The loop goes on after an EDID or name hit, because a later folder may still match by
        // connector id.
        if (byEdid.isEmpty() && !edid.isEmpty() && ReadSmallFile(path + QStringLiteral("/edid")) == edid)
            byEdid = path;
        QString kernelName = entry;
        kernelName.remove(cardPrefix);
        if (byName.isEmpty() && NormalisedConnectorName(kernelName) == wanted)
            byName = path;
    }
    // With no id match, EDID wins over name.
    return byEdid.isEmpty() ? byName : byEdid;
}

std::vector<RandrOutput> ListRandrOutputs(const QString& drmRoot)
{
    std::vector<RandrOutput> result;
    // The connection closes when `display` goes out of scope, on every return path.
    const XcbDisplay display = ConnectDefaultDisplay();
    xcb_connection_t* c = display.conn.get();
    if (!c)
        return result;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return result;
    XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    // The server replies with its own version, at most the 1.5 asked for.
    if (!version || (version->major_version == 1 && version->minor_version < 2))
        return result;
    // A major version above 1 is given 99, so it passes every minor check below.
    const int minor = version->major_version > 1 ? 99 : int(version->minor_version);

    const xcb_window_t root = display.screen->root;

    // The "current" resources report the server's last known state without making it probe the
    // outputs again.
    XcbReply<xcb_randr_get_screen_resources_current_reply_t> res(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!res)
        return result;

    // Output -> RandR 1.5 monitor name (the name Qt gives the screen).
    std::map<xcb_randr_output_t, QString> monitorOf;
    if (minor >= 5) {
        XcbReply<xcb_randr_get_monitors_reply_t> mons(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
        if (mons) {
            for (auto m = xcb_randr_get_monitors_monitors_iterator(mons.get()); m.rem;
                 xcb_randr_monitor_info_next(&m)) {
                const QString name = AtomName(c, m.data->name);
                const xcb_randr_output_t* outs = xcb_randr_monitor_info_outputs(m.data);
                const int n = xcb_randr_monitor_info_outputs_length(m.data);
                for (int k = 0; k < n; ++k)
                    monitorOf.emplace(outs[k], name);  // the first monitor of an output wins
            }
        }
    }

    // Output -> provider name (RandR 1.4).
    std::map<xcb_randr_output_t, QString> providerOf;
    if (minor >= 4) {
        XcbReply<xcb_randr_get_providers_reply_t> provs(
            xcb_randr_get_providers_reply(c, xcb_randr_get_providers(c, root), nullptr));
        if (provs) {
            const xcb_randr_provider_t* p = xcb_randr_get_providers_providers(provs.get());
            const int n = xcb_randr_get_providers_providers_length(provs.get());
            for (int k = 0; k < n; ++k) {
                XcbReply<xcb_randr_get_provider_info_reply_t> info(xcb_randr_get_provider_info_reply(
                    c, xcb_randr_get_provider_info(c, p[k], res->config_timestamp), nullptr));
                if (!info)
                    continue;
                const QString name = QString::fromUtf8(xcb_randr_get_provider_info_name(info.get()),
                                                       xcb_randr_get_provider_info_name_length(info.get()));
                const xcb_randr_output_t* outs = xcb_randr_get_provider_info_outputs(info.get());
                const int m = xcb_randr_get_provider_info_outputs_length(info.get());
                for (int j = 0; j < m; ++j)
                    providerOf.emplace(outs[j], name);
            }
        }
    }

    const xcb_atom_t edidAtom = InternAtom(c, "EDID");
    const xcb_atom_t connectorAtom = InternAtom(c, "CONNECTOR_ID");
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(res.get());
    for (int k = 0; k < count; ++k) {
        // A failed info request still lists the output, with an empty name and connected left
        // false.
        XcbReply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[k], res->config_timestamp), nullptr));
        RandrOutput out;
        out.id = outputs[k];
        if (info) {
            out.outputName = QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                                               xcb_randr_get_output_info_name_length(info.get()));
            out.connected = info->connection == XCB_RANDR_CONNECTION_CONNECTED;
        }
        if (auto m = monitorOf.find(outputs[k]); m != monitorOf.end())
            out.monitorName = m->second;
        if (auto p = providerOf.find(outputs[k]); p != providerOf.end())
            out.providerName = p->second;
        out.edid = OutputProperty(c, outputs[k], edidAtom);
        // An empty output name can still match by connector id or EDID.
        out.connectorPath = FindDrmConnector(drmRoot, out.outputName,
                                             ConnectorIdProperty(c, outputs[k], connectorAtom), out.edid);
        // When the output has no EDID property, the matched connector's sysfs edid is used
        // instead.
        if (out.edid.isEmpty() && !out.connectorPath.isEmpty())
            out.edid = ReadSmallFile(out.connectorPath + QStringLiteral("/edid"));
        result.push_back(std::move(out));
    }
    return result;
}
