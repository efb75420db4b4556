// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace unlha {

// CRC-16/ARC (reflected polynomial 0xA001), the checksum LHA keeps for each member's data.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t *data, std::size_t size);

} // namespace unlha
