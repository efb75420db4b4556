// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

// Test pictures made on the spot: Qt writes BMP and JPEG but no GIF, so GIFs (also animated
// ones) and stored LHA archives are written by the small writers below.
namespace wallpaperpictures {

// Four flat quadrants and a white frame: every fit mode moves them somewhere recognisable.
inline QImage Quadrants(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, QColor(220, 30, 30));
    painter.fillRect(w, 0, size.width() - w, h, QColor(30, 200, 40));
    painter.fillRect(0, h, w, size.height() - h, QColor(40, 60, 220));
    painter.fillRect(w, h, size.width() - w, size.height() - h, QColor(230, 220, 40));
    painter.fillRect(0, 0, size.width(), 4, Qt::white);
    painter.fillRect(0, size.height() - 4, size.width(), 4, Qt::white);
    painter.end();
    return image;
}

// A picture centred at its own size on a black screen (its middle part when it is larger),
// as every desktop shows it.
inline QImage Centred(const QImage &picture, QSize screen)
{
    QImage canvas(screen, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawImage(QPoint((screen.width() - picture.width()) / 2, (screen.height() - picture.height()) / 2),
                      picture);
    painter.end();
    return canvas;
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline void Put16(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

inline void Put32(QByteArray &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// One GIF frame's image data: LZW with 8-bit codes sent as literals only, and a clear code
// before the code table would need a tenth bit.
inline QByteArray GifImageData(const QImage &indexed)
{
    QByteArray codes;
    std::uint32_t bits = 0;
    int count = 0;
    auto send = [&](int code) {
        bits |= std::uint32_t(code) << count;
        count += 9;
        while (count >= 8) {
            codes.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 0;
    send(256);
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            if (sinceClear == 250) {
                send(256);
                sinceClear = 0;
            }
            send(indexed.pixelIndex(x, y));
            ++sinceClear;
        }
    }
    send(257);
    if (count > 0)
        codes.append(char(bits & 0xff));
    QByteArray out;
    out.append(char(8));
    for (int i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    return out;
}

// A GIF of one or more frames of the same size, all with the first frame's palette.
inline QByteArray Gif(const std::vector<QImage> &frames)
{
    const QImage first = frames.front().convertToFormat(QImage::Format_Indexed8);
    QList<QRgb> palette = first.colorTable();
    palette.resize(256, qRgb(0, 0, 0));
    QByteArray out("GIF89a");
    Put16(out, first.width());
    Put16(out, first.height());
    out.append(char(0xf7)); // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    if (frames.size() > 1)
        out.append(QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19));
    for (const QImage &frame : frames) {
        const QImage indexed = frame.convertToFormat(QImage::Format_Indexed8, palette.toVector());
        out.append(QByteArray("\x21\xf9\x04\x04\x0a\x00\x00\x00", 8)); // 0.1 s per frame
        out.append(char(0x2c));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, indexed.width());
        Put16(out, indexed.height());
        out.append(char(0));
        out.append(GifImageData(indexed));
    }
    out.append(char(0x3b));
    return out;
}

inline std::uint16_t Crc16(const QByteArray &data)
{
    std::uint16_t crc = 0;
    for (char byte : data) {
        crc ^= std::uint8_t(byte);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xa001 : crc >> 1;
    }
    return crc;
}

// An LHA archive of stored ("-lh0-", level 0) members.
inline QByteArray StoredLha(const std::vector<std::pair<QByteArray, QByteArray>> &members)
{
    QByteArray out;
    for (const auto &[name, data] : members) {
        QByteArray header("-lh0-");
        Put32(header, std::uint32_t(data.size()));
        Put32(header, std::uint32_t(data.size()));
        Put32(header, (std::uint32_t(0x5a21) << 16) | 0x6000); // 2025-01-01 12:00
        header.append(char(0x20));
        header.append(char(0));
        header.append(char(name.size()));
        header.append(name);
        Put16(header, Crc16(data));
        int sum = 0;
        for (char byte : header)
            sum += std::uint8_t(byte);
        out.append(char(header.size()));
        out.append(char(sum & 0xff));
        out.append(header);
        out.append(data);
    }
    out.append(char(0));
    return out;
}

} // namespace wallpaperpictures
