// A small EDID base block for tests: vendor ABC, version 1.4, a name descriptor at byte 72.
#pragma once

#include <QByteArray>

#include <cstdint>

namespace testsupport {

QByteArray MakeEdid(const QByteArray& name, uint16_t product = 0x0443, int yearByte = 30, int week = 0,
                    uint32_t serial = 0);

}  // namespace testsupport
