// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QRgb>
#include <QSize>

#include <jpeglib.h>

// JPEG test pictures written by libjpeg itself, so every variant the decoders meet can be
// made on the spot: chroma sampling, progressive scans, grey, CMYK, no end marker.
namespace jpegfixtures {

struct Options
{
    int quality = 95;
    bool progressive = false;
    bool subsampled = true; // 4:2:0; false gives 4:4:4
    bool grey = false;
    bool cmyk = false;
    bool endMarker = true;
    int densityUnit = 0; // 1: dots per inch, 2: per centimetre
    int density = 1;
};

using Pixel = std::function<QRgb(int x, int y)>;

inline QByteArray Encode(int width, int height, const Options &options, const Pixel &pixel)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = options.grey ? 1 : options.cmyk ? 4 : 3;
    info.in_color_space = options.grey ? JCS_GRAYSCALE : options.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (!options.grey && !options.cmyk) {
        const int factor = options.subsampled ? 2 : 1;
        info.comp_info[0].h_samp_factor = factor;
        info.comp_info[0].v_samp_factor = factor;
    }
    if (options.progressive)
        jpeg_simple_progression(&info);
    info.density_unit = UINT8(options.densityUnit);
    info.X_density = UINT16(options.density);
    info.Y_density = UINT16(options.density);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * info.input_components);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            const QRgb c = pixel(x, y);
            JSAMPLE *p = &row[std::size_t(x) * info.input_components];
            if (options.grey) {
                p[0] = JSAMPLE(qGray(c));
            } else if (options.cmyk) {
                p[0] = JSAMPLE(255 - qRed(c));
                p[1] = JSAMPLE(255 - qGreen(c));
                p[2] = JSAMPLE(255 - qBlue(c));
                p[3] = 255;
            } else {
                p[0] = JSAMPLE(qRed(c));
                p[1] = JSAMPLE(qGreen(c));
                p[2] = JSAMPLE(qBlue(c));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray result(reinterpret_cast<const char *>(bytes), qsizetype(size));
    std::free(bytes);
    if (!options.endMarker && result.endsWith("\xff\xd9"))
        result.chop(2);
    return result;
}

// Thin lines of changing colours over a smooth ramp: a band taken one pixel off shows.
inline QRgb Grid(int x, int y)
{
    if (x % 5 == 0)
        return qRgb((x * 37) % 256, 255 - (x * 11) % 256, (x * 3) % 256);
    if (y % 7 == 0)
        return qRgb(255 - (y * 13) % 256, (y * 29) % 256, 40);
    return qRgb((x / 3) % 256, (y / 3) % 256, 128);
}

// A photo-like picture: soft colour waves over four differently tinted quarters, so a band
// taken from the wrong place or scaled wrongly shows, while every smooth scaler agrees on it.
inline QRgb Photo(int x, int y, QSize size)
{
    const double u = double(x) / size.width(), v = double(y) / size.height();
    const int quarter = (u < 0.5 ? 0 : 1) + (v < 0.5 ? 0 : 2);
    static const int tint[4][3] = {{180, 40, 40}, {40, 170, 60}, {50, 60, 200}, {200, 190, 50}};
    const double wave = 35 * std::sin(u * 9.0) * std::cos(v * 7.0);
    return qRgb(std::clamp(int(tint[quarter][0] + wave), 0, 255),
                std::clamp(int(tint[quarter][1] - wave), 0, 255),
                std::clamp(int(tint[quarter][2] + wave * 0.5), 0, 255));
}

} // namespace jpegfixtures
