// SPDX-License-Identifier: MIT
#include "engine/thumbnailpack.h"

#include <cstdlib>
#include <vector>

#include "engine/jpegsource.h"

namespace {

// Quality 95 without subsampling: within a few levels of every pixel, about 3 kB for a
// photograph's thumbnail, 0.1 ms each way.
constexpr int PackQuality = 95;

struct CompressErrors
{
    jpeg_error_mgr pub{};
    std::jmp_buf jump;
};

[[noreturn]] void CompressErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<CompressErrors *>(info->err)->jump, 1);
}

void Quiet(j_common_ptr, int) {}
void QuietOutput(j_common_ptr) {}

// The error manager both directions share: no message printed, an error jumps back.
jpeg_error_mgr *QuietErrors(CompressErrors &errors)
{
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = CompressErrorExit;
    errors.pub.emit_message = Quiet;
    errors.pub.output_message = QuietOutput;
    return &errors.pub;
}

} // namespace

QByteArray PackThumbnail(const QImage &thumbnail)
{
    if (thumbnail.isNull())
        return {};
    const QImage rgb = thumbnail.convertToFormat(QImage::Format_RGB888);
    // Room for twice the pixels: the encoder never has to grow it, so nothing it allocates is
    // left behind when it fails half-way.
    std::vector<unsigned char> room(std::size_t(rgb.width()) * std::size_t(rgb.height()) * 6 + 4096);
    unsigned char *buffer = room.data();
    unsigned long size = room.size();
    jpeg_compress_struct info{};
    CompressErrors errors;
    info.err = QuietErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, PackQuality, TRUE);
    // Tables made for this picture: a tenth smaller, and a second pass over 80 x 60 costs nothing.
    info.optimize_coding = TRUE;
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray packed(reinterpret_cast<const char *>(buffer), qsizetype(size));
    if (buffer != room.data())
        std::free(buffer);
    return packed;
}

QImage UnpackThumbnail(const QByteArray &packed)
{
    if (packed.isEmpty())
        return {};
    // Made before the jump point: a failing decoder jumps back over no constructor.
    QImage image;
    jpeg_decompress_struct info{};
    CompressErrors errors;
    info.err = QuietErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(packed.constData()),
                 static_cast<unsigned long>(packed.size()));
    jpeg_read_header(&info, TRUE);
    // Straight into RGB32's bytes.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.out_color_space = JCS_EXT_BGRX;
#else
    info.out_color_space = JCS_EXT_XRGB;
#endif
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    if (image.isNull())
        longjmp(errors.jump, 1);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}
