// The X server's RandR outputs with their EDIDs and kernel connectors.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct RandrOutput {
    uint32_t id = 0;
    QString outputName;     // RandR output name
    QString monitorName;    // RandR 1.5 monitor that shows this output; empty when none
    QString providerName;   // RandR provider that drives it; empty when none
    bool connected = false;
    QByteArray edid;        // "EDID" property, else the connector's sysfs edid
    QString connectorPath;  // /sys/class/drm/cardN-NAME, empty when none matches
};

// Every output of the default display's screen, in the server's order. Empty when no
// X server can be reached. Opens and closes its own connection.
std::vector<RandrOutput> ListRandrOutputs();

// The kernel connector folder under `drmRoot` that belongs to an output: by connector
// id when both sides know it, else by identical EDID, else by name (HDMI-A-1, HDMI-1 and
// HDMI1 are the same connector). Empty when none matches.
QString FindDrmConnector(const QString& drmRoot, const QString& outputName, int64_t connectorId,
                         const QByteArray& edid);
