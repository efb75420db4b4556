// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

namespace unlha {

// What the raw header bytes say about a member, read without liblhasa's rewriting of names
// (it turns every 0x5C byte into "/" and lower-cases some names, which breaks Shift_JIS).
struct RawHeaderInfo
{
    QString path;  // folders joined by "/"
    std::uint16_t dosDate = 0;
    std::uint16_t dosTime = 0;
};

RawHeaderInfo ParseRawHeader(const std::uint8_t *raw, std::size_t size);

// UTF-8 when the bytes are valid UTF-8, Shift_JIS otherwise; "\" and 0xFF separate folders.
QString DecodeMemberName(const QByteArray &bytes);

// The MS-DOS date and time words of a Unix time, in local time (the clock those words keep).
void DosDateTimeFromUnix(std::uint32_t unixTime, std::uint16_t &dosDate, std::uint16_t &dosTime);

} // namespace unlha
