// SPDX-License-Identifier: MIT
#include "unlha32/crc16.h"

#include <array>

namespace unlha {

namespace {

// Four tables, so the loop takes four bytes per step (the check runs over every decoded byte).
using Tables = std::array<std::array<std::uint16_t, 256>, 4>;

// Table 0 is the bytewise CRC with the reflected polynomial 0xA001. Table s carries an entry on
// through s more zero bytes, so that four bytes can be folded at once.
constexpr Tables MakeTables()
{
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t c = std::uint16_t(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? std::uint16_t((c >> 1) ^ 0xA001) : std::uint16_t(c >> 1);
        t[0][i] = c;
    }
    for (unsigned i = 0; i < 256; ++i)
        for (int s = 1; s < 4; ++s)
            t[s][i] = std::uint16_t((t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF]);
    return t;
}

constexpr Tables kTables = MakeTables();

} // namespace

// The result can be passed back in as crc, to continue the check over the next block.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t *data, std::size_t size)
{
    while (size >= 4) {
        // Only the first two bytes meet the 16-bit crc; bytes 2 and 3 are looked up directly, each
        // in the table for the number of bytes still after it.
        const std::uint16_t lo = std::uint16_t(crc ^ (data[0] | (data[1] << 8)));
        crc = kTables[3][lo & 0xFF] ^ kTables[2][lo >> 8] ^ kTables[1][data[2]]
              ^ kTables[0][data[3]];
        data += 4;
        size -= 4;
    }
    // The last zero to three bytes go one at a time through table 0.
    while (size--)
        crc = std::uint16_t((crc >> 8) ^ kTables[0][(crc ^ *data++) & 0xFF]);
    return crc;
}

} // namespace unlha
