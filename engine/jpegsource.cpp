// SPDX-License-Identifier: MIT
#include "engine/jpegsource.h"

#include <QIODevice>

#include "engine/logging.h"

// clang-format off
#include <jerror.h>
// clang-format on

namespace {

// Each refill asks the device for up to this many bytes.
constexpr std::size_t ChunkSize = 256 * 1024;

JpegSource &Source(j_decompress_ptr info)
{
    return *reinterpret_cast<JpegSource *>(info->src);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// libjpeg calls this whenever the buffer is empty. It always returns TRUE, so the decoder never
// suspends. When the device has no more data (a read of 0 bytes or an error), it sets endOfFile
// and hands back a made-up two-byte end marker, so decoding ends as if the file were complete.
boolean FillInputBuffer(j_decompress_ptr info)
{
    JpegSource &source = Source(info);
    qint64 n = source.device->read(reinterpret_cast<char *>(source.buffer.data()),
                                   qint64(source.buffer.size()));
    if (n <= 0) {
        source.endOfFile = true;
        // Attach has already sized the buffer to ChunkSize, so these two bytes fit.
        source.buffer[0] = 0xff;
        source.buffer[1] = JPEG_EOI;
        n = 2;
    }
    source.pub.next_input_byte = source.buffer.data();
    source.pub.bytes_in_buffer = std::size_t(n);
    return TRUE;
}

// A skip inside the buffered bytes just moves the read position. A longer skip drops the whole
// buffer, and the device skips the remainder.
void SkipInputData(j_decompress_ptr info, long count)
{
    JpegSource &source = Source(info);
    if (count <= 0)
        return;
    if (std::size_t(count) <= source.pub.bytes_in_buffer) {
        source.pub.next_input_byte += count;
        source.pub.bytes_in_buffer -= std::size_t(count);
        return;
    }
    // Segments the decoder does not use (thumbnails, metadata) are not read at all.
    const qint64 rest = qint64(count) - qint64(source.pub.bytes_in_buffer);
    source.pub.bytes_in_buffer = 0;
    source.device->skip(rest); // past the end, the next read finds nothing
}

// The jump never returns into libjpeg. The caller behind the setjmp must still destroy or abort
// the decompressor. The cast works because pub is JpegErrors' first member.
[[noreturn]] void ErrorExit(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    qCWarning(lcEngine, "%s", text);
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

// Only warnings (negative levels) count, and just two of them set a flag. Trace messages and any
// other warning are dropped. The flags are never cleared here.
void EmitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    auto *errors = reinterpret_cast<JpegErrors *>(info->err);
    if (info->err->msg_code == JWRN_HIT_MARKER)
        errors->dataRanOut = true;
    else if (info->err->msg_code == JWRN_MUST_RESYNC)
        errors->restartLost = true;
}

void OutputMessage(j_common_ptr) {}

} // namespace

// Clearing the input pointer and count makes libjpeg call FillInputBuffer on its first read.
void JpegSource::Attach(jpeg_decompress_struct &info, QIODevice &from)
{
    device = &from;
    endOfFile = false;
    buffer.resize(ChunkSize);
    pub.init_source = InitSource;
    pub.fill_input_buffer = FillInputBuffer;
    pub.skip_input_data = SkipInputData;
    pub.resync_to_restart = jpeg_resync_to_restart;
    pub.term_source = TermSource;
    pub.next_input_byte = nullptr;
    pub.bytes_in_buffer = 0;
    info.src = &pub;
}

// jpeg_std_error fills in the defaults first; three of its hooks are then replaced.
void JpegErrors::Attach(jpeg_decompress_struct &info)
{
    info.err = jpeg_std_error(&pub);
    pub.error_exit = ErrorExit;
    pub.emit_message = EmitMessage;
    pub.output_message = OutputMessage;
}
