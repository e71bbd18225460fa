// The monitor list with each monitor's EDID, read from the X server's RandR outputs.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

struct RandrOutput;

// One EDID decoded. An all-empty record stands for a monitor without EDID.
struct TEDIDRecord {
    QString Name;           // display product name descriptor (0xFC)
    QString ProductNumber;  // display product serial number descriptor (0xFF)
    QString Text;           // alphanumeric data string descriptor (0xFE)
    uint8_t Width = 0;      // maximum image size, centimetres
    uint8_t Height = 0;
    uint32_t SerialNumber = 0;
    uint16_t Week = 0;
    uint16_t Year = 0;
    QString ManufacturerCode;
    uint16_t ProductCode = 0;
    double Gamma = 0;
    QString Version;
    uint16_t MaxHRes = 0;   // preferred timing (descriptor at byte 54)
    uint16_t MaxVRes = 0;
    double Diagonal = 0;    // inches
    uint16_t MinVertFieldRate = 0;
    uint16_t MaxVertFieldRate = 0;
    uint16_t MinHorzLineRate = 0;
    uint16_t MaxHorzLineRate = 0;
    uint16_t MaxPixelClock = 0;
    uint8_t VideoInterface = 0;
    uint32_t IEEEID = 0;    // OUI of the CEA-861 vendor-specific data block

    // Clears the record and decodes `data` (base block and first extension block; bytes
    // the data does not have count as zero; nothing outside `data` is read).
    void LoadFromBytes(const QByteArray& data);
};

// One RandR output of the X server, connected or not.
struct TMonitorRecord {
    quintptr Handle = 0;      // not filled
    QString DeviceID;         // manufacturer letters + product code in upper-case hex
    QString DeviceAdapter;    // name of the RandR provider driving the output
    QString DeviceName;       // the name QScreen::name() reports for this monitor
    QString Model;            // not filled
    QString Manufacturer;     // not filled
    uint32_t OutputId = 0;    // RandR output id
    QString ConnectorPath;    // /sys/class/drm/cardN-NAME when one belongs to the output
    QString DriverKey;        // not filled
    QRect Bounds, WorkArea;   // not filled
    int32_t IdentityNum = 0, MonitorNum = 0, DPI = 0, VerticalRefreshRate = 0, HorzRes = 0,
            VertRes = 0, HorzSize = 0, VertSize = 0, ColorDepth = 0, DeviceDriverVersion = 0,
            Technology = 0, PixelWidth = 0, PixelHeight = 0, PixelDiagonal = 0,
            FontResolution = 0;  // not filled
    bool Primary = false;        // not filled
    int32_t ScreenMonIndex = 0;  // not filled
    QByteArray EDID;             // raw EDID, empty when the monitor gives none
    TEDIDRecord EDIDRecord;      // EDID decoded
};

using TMonitorList = std::vector<TMonitorRecord>;

// The records of `outputs`, in their order.
TMonitorList MonitorListFromOutputs(const std::vector<RandrOutput>& outputs);
// The records of the X server's outputs, in the server's order, read now.
TMonitorList ReadMonitorList();
// The record in `list` whose DeviceName is exactly `deviceName`; nullptr when there is none.
const TMonitorRecord* FindMonitorRecord(const TMonitorList& list, const QString& deviceName);
