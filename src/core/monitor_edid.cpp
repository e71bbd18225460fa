#include "core/monitor_edid.h"

#include "platform/randr_outputs.h"

#include <array>
#include <cmath>

namespace {

constexpr int kWindow = 256;  // base block + first extension block

using Window = std::array<uint8_t, kWindow>;

// (Value >> Shift) & ((1 << Count) - 1)
unsigned GetBits(unsigned value, unsigned shift, unsigned count)
{
    return (value >> shift) & ((1u << count) - 1u);
}

// The 13 text bytes of a display descriptor, up to the first zero, trimmed of every
// leading and trailing character at or below U+0020.
QString AnsiCharsToStr(const Window& e, int descriptor)
{
    QByteArray raw;
    for (int i = 5; i < 18; ++i) {
        const uint8_t c = e[size_t(descriptor + i)];
        if (c == 0)
            break;
        raw.append(char(c));
    }
    QString s = QString::fromLatin1(raw);
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

void DecodeDataBlockHeader(uint8_t header, unsigned& tag, unsigned& length)
{
    tag = GetBits(header, 5, 3);
    length = GetBits(header, 0, 5);
}

// Range-limit offsets: 2 adds 255 to the maximum, 3 to both.
void ApplyRangeOffset(unsigned flags, uint16_t& minRate, uint16_t& maxRate)
{
    if (flags == 2) {
        maxRate += 255;
    } else if (flags == 3) {
        minRate += 255;
        maxRate += 255;
    }
}

}  // namespace

void TEDIDRecord::LoadFromBytes(const QByteArray& data)
{
    *this = TEDIDRecord{};
    if (data.isEmpty())
        return;
    Window e{};
    const int have = int(std::min<qsizetype>(data.size(), kWindow));
    for (int i = 0; i < have; ++i)
        e[size_t(i)] = uint8_t(data.at(i));

    // Display descriptors: only those whose first two bytes are zero (a detailed timing
    // descriptor there must not be read as text or range limits).
    for (const int d : {72, 90, 108}) {
        if (e[size_t(d)] != 0 || e[size_t(d + 1)] != 0)
            continue;
        switch (e[size_t(d + 3)]) {
        case 0xFC: Name = AnsiCharsToStr(e, d); break;
        case 0xFE: Text = AnsiCharsToStr(e, d); break;
        case 0xFF: ProductNumber = AnsiCharsToStr(e, d); break;
        case 0xFD: {
            const unsigned flags = e[size_t(d + 4)];
            MinVertFieldRate = e[size_t(d + 5)];
            MaxVertFieldRate = e[size_t(d + 6)];
            ApplyRangeOffset(GetBits(flags, 0, 2), MinVertFieldRate, MaxVertFieldRate);
            MinHorzLineRate = e[size_t(d + 7)];
            MaxHorzLineRate = e[size_t(d + 8)];
            ApplyRangeOffset(GetBits(flags, 2, 2), MinHorzLineRate, MaxHorzLineRate);
            MaxPixelClock = uint16_t(e[size_t(d + 9)] * 10);
            break;
        }
        default: break;
        }
    }

    Width = e[21];
    Height = e[22];
    SerialNumber = uint32_t(e[12]) | uint32_t(e[13]) << 8 | uint32_t(e[14]) << 16 |
                   uint32_t(e[15]) << 24;
    Week = e[16];
    Year = uint16_t(e[17] + 1990);
    const QChar letters[3] = {
        QChar(0x40 + GetBits(e[8], 2, 5)),
        QChar(0x40 + (GetBits(e[8], 0, 2) << 3 | GetBits(e[9], 5, 3))),
        QChar(0x40 + GetBits(e[9], 0, 5)),
    };
    ManufacturerCode = QString(letters, 3);
    ProductCode = uint16_t(e[10] | e[11] << 8);
    Gamma = (e[23] + 100) / 100.0;
    Version = QStringLiteral("%1.%2").arg(e[18]).arg(e[19]);
    MaxHRes = uint16_t(e[56] + (e[58] >> 4) * 256);
    MaxVRes = uint16_t(e[59] + (e[61] >> 4) * 256);
    Diagonal = std::sqrt(double(Width) * Width + double(Height) * Height) / 2.54;
    VideoInterface = e[20] & 0x0F;

    // CEA-861 extension: the EDID must really have a first extension block, announced in
    // byte 126 and tagged 0x02. Byte 255 is that block's checksum and says nothing.
    if (data.size() < kWindow || e[126] < 1 || e[128] != 0x02)
        return;
    const int d = e[130];  // detailed timings start here; data blocks lie in 4 .. d-1
    int found = -1;
    for (int i = 0; i < d - 4 && 132 + i < kWindow;) {
        unsigned tag = 0;
        unsigned length = 0;
        DecodeDataBlockHeader(e[size_t(132 + i)], tag, length);
        if (tag == 3)
            found = i;
        i += int(length) + 1;
    }
    if (found >= 0 && 135 + found < kWindow)
        IEEEID = uint32_t(e[size_t(133 + found)]) | uint32_t(e[size_t(134 + found)]) << 8 |
                 uint32_t(e[size_t(135 + found)]) << 16;
}

TMonitorList MonitorListFromOutputs(const std::vector<RandrOutput>& outputs)
{
    TMonitorList list;
    list.reserve(outputs.size());
    for (const RandrOutput& out : outputs) {
        TMonitorRecord rec;
        rec.DeviceAdapter = out.providerName;
        rec.DeviceName = out.monitorName.isEmpty() ? out.outputName : out.monitorName;
        rec.OutputId = out.id;
        rec.ConnectorPath = out.connectorPath;
        rec.EDID = out.edid;
        rec.EDIDRecord.LoadFromBytes(rec.EDID);
        if (!rec.EDID.isEmpty())
            rec.DeviceID = rec.EDIDRecord.ManufacturerCode +
                           QStringLiteral("%1").arg(rec.EDIDRecord.ProductCode, 4, 16, QLatin1Char('0')).toUpper();
        list.push_back(std::move(rec));
    }
    return list;
}

TMonitorList ReadMonitorList()
{
    return MonitorListFromOutputs(ListRandrOutputs());
}

const TMonitorRecord* FindMonitorRecord(const TMonitorList& list, const QString& deviceName)
{
    for (const TMonitorRecord& rec : list)
        if (rec.DeviceName == deviceName)
            return &rec;
    return nullptr;
}
