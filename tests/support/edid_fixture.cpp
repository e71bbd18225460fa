/*
 * Builds a 128-byte block, zero except for the bytes set below. Product and serial are stored low
 * byte first, so product 0x0443 becomes bytes 0x43, 0x04. The name is cut to 13 bytes.
 */
#include "support/edid_fixture.h"

namespace testsupport {

QByteArray MakeEdid(const QByteArray& name, uint16_t product, int yearByte, int week, uint32_t serial)
{
    QByteArray e(128, '\0');
    e[8] = 0x04;  // ABC
    e[9] = 0x43;
    e[10] = char(product & 0xFF);
    e[11] = char(product >> 8);
    for (int i = 0; i < 4; ++i)
        e[12 + i] = char((serial >> (8 * i)) & 0xFF);
    e[16] = char(week);
    e[17] = char(yearByte);
    e[18] = 1;
    e[19] = 4;
    e[75] = char(0xFC);
    for (int i = 0; i < name.size() && i < 13; ++i)
        e[77 + i] = name[i];
    return e;
}

}  // namespace testsupport
