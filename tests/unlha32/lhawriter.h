// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QList>

// Writes small LHA archives with stored ("-lh0-") members, at header level 0, 1 or 2, with any
// name bytes (Shift_JIS, UTF-8, "../"), and lets a test break any field on purpose.
namespace lhawriter {

struct Entry
{
    Entry(QByteArray n, QByteArray f, QByteArray d, int l)
        : name(std::move(n)), folder(std::move(f)), data(std::move(d)), level(l)
    {
    }
    QByteArray name;        // raw name bytes; level 2: the file-name extended header
    QByteArray folder;      // level 2 only: folder extended header (0xFF between parts)
    QByteArray data;
    int level = 0;
    std::uint16_t dosDate = 0x5A8D;  // 2025-04-13
    std::uint16_t dosTime = 0x6000;  // 12:00:00
    std::uint32_t unixTime = 1700000000;  // level 2
    QByteArray method = "-lh0-";
    // Deliberate damage.
    std::optional<std::uint32_t> packedSize, originalSize;
    std::optional<std::uint16_t> crc;
    std::optional<int> nameLength;  // levels 0/1: the length byte
};

inline std::uint16_t Crc16(const QByteArray &data)
{
    std::uint16_t crc = 0;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

inline void Put16(QByteArray &out, std::uint32_t v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

inline void Put32(QByteArray &out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline QByteArray Header(const Entry &e)
{
    const std::uint32_t packed = e.packedSize.value_or(std::uint32_t(e.data.size()));
    const std::uint32_t original = e.originalSize.value_or(std::uint32_t(e.data.size()));
    const std::uint16_t crc = e.crc.value_or(Crc16(e.data));
    QByteArray h;
    if (e.level == 0 || e.level == 1) {
        h.append(2, '\0');  // size and checksum, filled in below
        h.append(e.method.left(5));
        Put32(h, packed);
        Put32(h, original);
        Put16(h, e.dosTime);
        Put16(h, e.dosDate);
        h.append(char(e.level == 0 ? 0x00 : 0x20));
        h.append(char(e.level));
        h.append(char(e.nameLength.value_or(int(e.name.size())) & 0xFF));
        h.append(e.name);
        Put16(h, crc);
        if (e.level == 1) {
            h.append('M');
            Put16(h, 0);  // no extended headers
        }
        h[0] = char((h.size() - 2) & 0xFF);
        unsigned sum = 0;
        for (qsizetype i = 2; i < h.size(); ++i)
            sum += static_cast<unsigned char>(h[i]);
        h[1] = char(sum & 0xFF);
        return h;
    }
    // Level 2: the whole header size first, then extended headers, each ending with the size
    // of the next one.
    QByteArray ext;
    auto addExt = [&](char type, const QByteArray &data) {
        Put16(ext, std::uint32_t(data.size() + 3));
        ext.append(type);
        ext.append(data);
    };
    addExt(0x01, e.name);
    if (!e.folder.isEmpty())
        addExt(0x02, e.folder);
    Put16(ext, 0);
    // The first size field belongs to the base header: move it there.
    h.append(2, '\0');
    h.append(e.method.left(5));
    Put32(h, packed);
    Put32(h, original);
    Put32(h, e.unixTime);
    h.append(char(0x20));
    h.append(char(2));
    Put16(h, crc);
    h.append('U');
    h.append(ext);
    if ((h.size() & 0xFF) == 0)
        h.append('\0');  // a header size ending in 0x00 would read as the end mark
    h[0] = char(h.size() & 0xFF);
    h[1] = char((h.size() >> 8) & 0xFF);
    return h;
}

inline QByteArray Archive(const QList<Entry> &entries, bool endMark = true)
{
    QByteArray out;
    for (const Entry &e : entries)
        out += Header(e) + e.data;
    if (endMark)
        out.append('\0');
    return out;
}

} // namespace lhawriter
