// SPDX-License-Identifier: MIT
// Whether a JPEG holds the data of every scanline, decoded at 1/8 of its size (the entropy
// data is read whole, the rest is cheap).
#include <csetjmp>

#include <QIODevice>

#include "core/limits.h"
#include "engine/jpegsource.h"
#include "engine/wallpaperdecode.h"

bool JpegHasEveryScanline(QIODevice &device)
{
    jpeg_decompress_struct info{};
    JpegErrors errors;
    errors.Attach(info);
    JpegSource source;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // A file of several scans keeps every coefficient of the picture; a header may claim any
    // size, so the decoder's own limit applies (above it libjpeg stops with an error).
    info.mem->max_memory_to_use = DecodeLimitBytes;
    source.Attach(info, device);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || source.endOfFile) {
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
    // marker cannot be told from a missing scan, so it counts as cut short. A lost restart
    // marker means data is missing there too, even where the decoder found bits to go on.
    const bool complete = info.output_scanline == info.output_height && !errors.dataRanOut
                          && !errors.restartLost
                          && !(jpeg_has_multiple_scans(&info) && source.endOfFile);
    jpeg_destroy_decompress(&info);
    return complete;
}
