// SPDX-License-Identifier: MIT
// Whether a JPEG holds the data of every scanline, decoded at 1/8 of its size (the entropy
// data is read whole, the rest is cheap).
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <QIODevice>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "core/limits.h"
#include "engine/wallpaperdecode.h"

namespace {

struct Source
{
    jpeg_source_mgr manager{};
    QIODevice *device = nullptr;
    JOCTET buffer[64 * 1024];
    bool ranOut = false;
};

struct Errors
{
    jpeg_error_mgr manager{};
    std::jmp_buf jump;
    // The entropy data ended (or hit a marker) before the decoder had all the bits it needed.
    bool dataMissing = false;
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<Source *>(info->src);
    const qint64 n = source->device->read(reinterpret_cast<char *>(source->buffer),
                                          sizeof source->buffer);
    if (n <= 0) {
        // An end-of-image marker in place of the missing data: the decoder stops cleanly and
        // tells (JWRN_HIT_MARKER) whether it still needed data.
        static const JOCTET End[] = {0xFF, JPEG_EOI};
        source->ranOut = true;
        source->manager.next_input_byte = End;
        source->manager.bytes_in_buffer = sizeof End;
        return TRUE;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = std::size_t(n);
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count)
{
    auto *source = reinterpret_cast<Source *>(info->src);
    while (count > long(source->manager.bytes_in_buffer)) {
        count -= long(source->manager.bytes_in_buffer);
        FillInput(info);
        if (source->ranOut)
            return;
    }
    source->manager.next_input_byte += count;
    source->manager.bytes_in_buffer -= std::size_t(count);
}

void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Errors *>(info->err)->jump, 1);
}

void EmitMessage(j_common_ptr info, int level)
{
    auto *errors = reinterpret_cast<Errors *>(info->err);
    const int code = errors->manager.msg_code;
    if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC))
        errors->dataMissing = true;
}

void OutputMessage(j_common_ptr) {}

} // namespace

bool JpegHasEveryScanline(QIODevice &device)
{
    jpeg_decompress_struct info{};
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = ErrorExit;
    errors.manager.emit_message = EmitMessage;
    errors.manager.output_message = OutputMessage;
    auto source = std::make_unique<Source>();
    source->device = &device;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // A file of several scans keeps every coefficient of the picture; a header may claim any
    // size, so the decoder's own limit applies (above it libjpeg stops with an error).
    info.mem->max_memory_to_use = DecodeLimitBytes;
    source->manager.init_source = InitSource;
    source->manager.fill_input_buffer = FillInput;
    source->manager.skip_input_data = SkipInput;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = TermSource;
    info.src = &source->manager;
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || source->ranOut) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    // From the decoder's own pool: nothing here needs freeing after a jump out of it.
    JSAMPARRAY rows = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * JDIMENSION(info.output_components), 1);
    while (info.output_scanline < info.output_height) {
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
    }
    // A file of several scans is read whole before its first scanline: there a missing end
    // marker cannot be told from a missing scan, so it counts as cut short.
    const bool complete = info.output_scanline == info.output_height && !errors.dataMissing
                          && !(jpeg_has_multiple_scans(&info) && source->ranOut);
    jpeg_destroy_decompress(&info);
    return complete;
}
