// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstdio>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QSize>

#include <jpeglib.h>

#include "benchcommand.h"
#include "engine/fit.h"
#include "engine/jpegband.h"
#include "engine/wallpaperdecode.h"

namespace {

// vorelt-bench jpegfloor PICTURE WIDTHxHEIGHT: the least work any wallpaper program must do
// for PICTURE fitted to a WIDTH x HEIGHT screen with the stored fit settings: plain libjpeg
// from a stdio file, at the scale the program uses, decoding only the rows and columns of
// the shown band into one reused row, nothing kept, written or shown.
int JpegFloor(const QStringList &args)
{
    const QStringList screenText = args.value(1).split(QLatin1Char('x'));
    const QSize screen(screenText.value(0).toInt(), screenText.value(1).toInt());
    if (args.size() != 2 || screen.isEmpty()) {
        std::fprintf(stderr, "usage: vorelt-bench jpegfloor PICTURE WIDTHxHEIGHT\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    FILE *file = std::fopen(QFile::encodeName(args.first()).constData(), "rb");
    if (!file)
        return 1;
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const QSize size(int(info.image_width), int(info.image_height));
    const FitResult fit = ComputeFitFromSettings(size, screen);
    info.scale_num = unsigned(JpegScaleEighths(fit.source.size(), fit.destination));
    info.scale_denom = 8;
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const double sx = double(info.output_width) / size.width();
    const double sy = double(info.output_height) / size.height();
    JDIMENSION left = JDIMENSION(std::floor(fit.source.x() * sx));
    JDIMENSION width = JDIMENSION(std::ceil(fit.source.right() * sx + sx)) - left;
    width = std::min(width, info.output_width - left);
    if (width < info.output_width)
        jpeg_crop_scanline(&info, &left, &width);
    const JDIMENSION first = JDIMENSION(std::floor(fit.source.y() * sy));
    const JDIMENSION end = std::min(info.output_height,
                                    JDIMENSION(std::ceil((fit.source.bottom() + 1) * sy)));
    if (first > 0)
        jpeg_skip_scanlines(&info, first);
    std::vector<JSAMPLE> row(std::size_t(width) * 4);
    JSAMPROW rows[1] = {row.data()};
    while (info.output_scanline < end)
        jpeg_read_scanlines(&info, rows, 1);
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("scale=%u/8\nrows=%u\ncolumns=%u\n", info.scale_num, end - first, width);
    std::printf("floor_ms=%.1f\n", ms);
    return 0;
}

BenchRegistration registration("jpegfloor", JpegFloor, BenchGui::NotNeeded);

} // namespace
