// SPDX-License-Identifier: MIT
#include "unlha32/membername.h"

#include <ctime>

#include <QStringDecoder>

namespace unlha {

namespace {

std::uint32_t Le16(const std::uint8_t *p) { return p[0] | (p[1] << 8); }
std::uint32_t Le32(const std::uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// Walks the extended headers of levels 1 to 3 and picks out the file and folder names.
void ReadExtendedNames(const std::uint8_t *raw, std::size_t size, std::size_t offset,
                       std::size_t sizeBytes, QByteArray &fileName, QByteArray &folder)
{
    // The size of the first extended header closes the base header.
    std::size_t next = sizeBytes == 2 ? Le16(raw + offset - 2) : Le32(raw + offset - 4);
    // Each extended header: type byte, data, then the size of the next one.
    while (next >= sizeBytes + 1 && offset + next <= size) {
        const std::uint8_t *ext = raw + offset;
        const std::size_t dataSize = next - 1 - sizeBytes;
        const QByteArray data(reinterpret_cast<const char *>(ext + 1), qsizetype(dataSize));
        if (ext[0] == 0x01)
            fileName = data;
        else if (ext[0] == 0x02)
            folder = data;
        offset += next;
        next = sizeBytes == 2 ? Le16(raw + offset - 2) : Le32(raw + offset - 4);
    }
}

} // namespace

QString DecodeMemberName(const QByteArray &bytes)
{
    QByteArray cleaned = bytes;
    cleaned.replace('\xff', '/');
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(cleaned);
    if (utf8.hasError()) {
        QStringDecoder sjis("Shift_JIS");
        name = sjis.isValid() ? sjis.decode(cleaned) : QString::fromLatin1(cleaned);
    }
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A NUL would end the name early in the record; it cannot be part of a file name anyway.
    name.remove(QChar(0));
    return name;
}

void DosDateTimeFromUnix(std::uint32_t unixTime, std::uint16_t &dosDate, std::uint16_t &dosTime)
{
    const std::time_t t = std::time_t(unixTime);
    std::tm local{};
    if (!localtime_r(&t, &local) || local.tm_year < 80) {
        dosDate = (1 << 5) | 1;  // 1980-01-01, the earliest date the words can hold
        dosTime = 0;
        return;
    }
    const int year = local.tm_year - 80 > 127 ? 127 : local.tm_year - 80;
    dosDate = std::uint16_t((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    dosTime = std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

RawHeaderInfo ParseRawHeader(const std::uint8_t *raw, std::size_t size)
{
    RawHeaderInfo info;
    if (size < 22)
        return info;
    const unsigned level = raw[20];
    QByteArray fileName, folder;
    if (level == 0 || level == 1) {
        info.dosTime = std::uint16_t(Le16(raw + 15));
        info.dosDate = std::uint16_t(Le16(raw + 17));
        const std::size_t nameLength = raw[21];
        if (22 + nameLength <= size)
            fileName = QByteArray(reinterpret_cast<const char *>(raw + 22), qsizetype(nameLength));
        if (level == 1) {
            // Base header: name, CRC (2), OS (1), size of the first extended header (2).
            const std::size_t base = std::size_t(raw[0]) + 2;
            if (base <= size && base >= 22 + nameLength + 5)
                ReadExtendedNames(raw, size, base, 2, fileName, folder);
        }
    } else if (level == 2 || level == 3) {
        DosDateTimeFromUnix(Le32(raw + 15), info.dosDate, info.dosTime);
        if (level == 2 && size >= 26)
            ReadExtendedNames(raw, size, 26, 2, fileName, folder);
        else if (level == 3 && size >= 32)
            ReadExtendedNames(raw, size, 32, 4, fileName, folder);
    }
    QString path = DecodeMemberName(fileName);
    if (!folder.isEmpty()) {
        QString dir = DecodeMemberName(folder);
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        path = dir + path;
    }
    info.path = path;
    return info;
}

} // namespace unlha
