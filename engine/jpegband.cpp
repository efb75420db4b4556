// SPDX-License-Identifier: MIT
#include "engine/jpegband.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <QIODevice>

#include "core/limits.h"
#include "engine/jpegsource.h"
#include "engine/logging.h"

namespace {

// Pictures that would need more than this are refused before anything is decoded.
constexpr qint64 AllocationLimit = DecodeLimitBytes;
// Decoded pixels kept around the band, so the smooth scaling finds its neighbours there as
// it does in the whole picture.
constexpr int Margin = 2;
constexpr std::size_t ChunkSize = 256 * 1024;

// Whether the file holds an end-of-picture marker after `offset`, a position inside or after
// the entropy-coded data. Stuffed bytes and restart markers belong to the data; other
// segments are stepped over whole.
bool EndMarkerFollows(QIODevice &device, qint64 offset)
{
    const qint64 resume = device.pos();
    if (!device.seek(offset))
        return false;
    std::vector<char> chunk(ChunkSize);
    qint64 size = 0, at = 0;
    auto next = [&]() -> int {
        if (at == size) {
            size = device.read(chunk.data(), qint64(chunk.size()));
            if (size <= 0)
                return -1;
            at = 0;
        }
        return static_cast<unsigned char>(chunk[std::size_t(at++)]);
    };
    const auto found = [&]() {
        for (;;) {
            int byte = next();
            while (byte >= 0 && byte != 0xff)
                byte = next();
            if (byte < 0)
                return false;
            int marker = next();
            while (marker == 0xff)
                marker = next();
            if (marker < 0)
                return false;
            if (marker == JPEG_EOI)
                return true;
            if (marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
                continue;
            const int high = next(), low = next();
            if (high < 0 || low < 0)
                return false;
            const int length = (high << 8) | low;
            if (length < 2)
                return false;
            for (int i = 2; i < length; ++i)
                if (next() < 0)
                    return false;
        }
    }();
    // The decoder may go on reading where it stopped.
    return device.seek(resume) && found;
}

} // namespace

int JpegScaleEighths(QSize band, QSize destination)
{
    int m = 1;
    while (m < 8 && (qint64(band.width()) * m < qint64(destination.width()) * 8
                     || qint64(band.height()) * m < qint64(destination.height()) * 8))
        ++m;
    return m;
}

struct JpegBandDecoder::State
{
    jpeg_decompress_struct info{};
    JpegErrors error;
    JpegSource source;
    bool created = false;
    bool ready = false;    // header read, no band decoded yet
    bool decoding = false; // between StartBand and FinishBand
    bool multiScan = false;
    JDIMENSION firstRow = 0, endRow = 0;
    std::vector<JOCTET> scratchRow;

    ~State()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

JpegBandDecoder::JpegBandDecoder() : m_state(std::make_unique<State>()) {}

JpegBandDecoder::~JpegBandDecoder() = default;

JpegBandDecoder::Status JpegBandDecoder::Open(QIODevice &device)
{
    State &s = *m_state;
    if (s.source.device || s.created)
        return Status::Refused;
    s.source.device = &device;
    const QByteArray magic = device.peek(3);
    if (magic.size() != 3 || magic != QByteArray("\xff\xd8\xff", 3))
        return Status::NotHandled;

    s.error.Attach(s.info);
    if (setjmp(s.error.jump))
        return Status::Refused;
    jpeg_create_decompress(&s.info);
    s.created = true;
    // libjpeg's own buffers (a progressive picture keeps all its coefficients) count too.
    s.info.mem->max_memory_to_use = AllocationLimit;
    s.source.Attach(s.info, device);
    if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK)
        return Status::Refused;
    switch (s.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        break;
    default:
        return Status::NotHandled;
    }
    s.ready = true;
    return Status::Ok;
}

QSize JpegBandDecoder::PictureSize() const
{
    if (!m_state->ready)
        return {};
    return QSize(int(m_state->info.image_width), int(m_state->info.image_height));
}

bool JpegBandDecoder::StartBand(QRect band, QSize target, Band *out)
{
    State &s = *m_state;
    const QSize size = PictureSize();
    band = band.intersected(QRect(QPoint(0, 0), size));
    if (!s.ready || band.isEmpty() || target.isEmpty())
        return false;
    s.ready = false;
    jpeg_decompress_struct &info = s.info;
    info.scale_num = unsigned(JpegScaleEighths(band.size(), target));
    info.scale_denom = 8;
    info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    if (setjmp(s.error.jump))
        return false;
    jpeg_calc_output_dimensions(&info);
    const double sx = double(info.output_width) / size.width();
    const double sy = double(info.output_height) / size.height();
    const auto span = [](double from, double to, JDIMENSION limit) {
        const auto first = std::clamp<long>(long(std::floor(from)) - Margin, 0, long(limit));
        const auto end = std::clamp<long>(long(std::ceil(to)) + Margin, first, long(limit));
        return std::pair<JDIMENSION, JDIMENSION>(JDIMENSION(first), JDIMENSION(end));
    };
    const auto [firstRow, endRow] = span(band.top() * sy, (band.top() + band.height()) * sy,
                                         info.output_height);
    const auto [firstColumn, endColumn] = span(band.left() * sx, (band.left() + band.width()) * sx,
                                               info.output_width);
    // Counted before decoding: the columns may widen to whole blocks on both sides.
    const qint64 widest = qint64(endColumn - firstColumn)
                          + 2 * qint64(info.max_h_samp_factor) * info.min_DCT_scaled_size;
    if (widest * (endRow - firstRow) * 4 > AllocationLimit) {
        qCWarning(lcEngine, "band of %lldx%u pixels is above the allocation limit", widest,
                  endRow - firstRow);
        return false;
    }
    jpeg_start_decompress(&info);
    // A progressive picture was read whole just now; without its end marker there is no
    // telling whether scans are missing.
    s.multiScan = jpeg_has_multiple_scans(&info);
    if (s.error.dataRanOut || (s.multiScan && s.source.endOfFile))
        return false;
    JDIMENSION left = firstColumn, width = endColumn - firstColumn;
    if (width < info.output_width)
        jpeg_crop_scanline(&info, &left, &width);
    // The rows above the band are skipped by the first ReadRows, on the thread that decodes.
    s.firstRow = firstRow;
    s.endRow = endRow;
    s.decoding = true;
    out->size = QSize(int(width), int(endRow - firstRow));
    out->source = QRectF(band.left() * sx - left, band.top() * sy - firstRow, band.width() * sx,
                         band.height() * sy);
    // The resolution the file states, as Qt's reader takes it (the BMP header carries it).
    out->dotsPerMeterX = out->dotsPerMeterY = 0;
    if (info.density_unit == 1 || info.density_unit == 2) {
        const double perMeter = info.density_unit == 1 ? 100.0 / 2.54 : 100.0;
        out->dotsPerMeterX = int(perMeter * info.X_density);
        out->dotsPerMeterY = int(perMeter * info.Y_density);
    }
    return true;
}

bool JpegBandDecoder::ReadRows(uchar *const *rows, int count)
{
    State &s = *m_state;
    jpeg_decompress_struct &info = s.info;
    if (!s.decoding || count < 0)
        return false;
    if (setjmp(s.error.jump)) {
        s.decoding = false;
        return false;
    }
    if (info.output_scanline < s.firstRow)
        jpeg_skip_scanlines(&info, s.firstRow - info.output_scanline);
    if (JDIMENSION(count) > s.endRow - info.output_scanline) {
        s.decoding = false;
        return false;
    }
    for (int done = 0; done < count;) {
        const JDIMENSION n = jpeg_read_scanlines(&info, const_cast<JSAMPARRAY>(rows + done),
                                                 JDIMENSION(count - done));
        if (n == 0)
            break;
        done += int(n);
    }
    if (s.error.dataRanOut) {
        qCInfo(lcEngine, "the data ends before the last scanline");
        s.decoding = false;
        return false;
    }
    return true;
}

bool JpegBandDecoder::FinishBand()
{
    State &s = *m_state;
    jpeg_decompress_struct &info = s.info;
    if (!s.decoding || info.output_scanline != s.endRow)
        return false;
    s.decoding = false;
    if (setjmp(s.error.jump))
        return false;
    if (info.output_scanline < info.output_height && !s.multiScan && !s.error.dataRanOut
        && !(info.unread_marker == JPEG_EOI && !s.source.endOfFile)) {
        // Stopped early: the rows below must be in the file too. The end marker after the
        // data tells so cheaply; without one the last row is decoded to find out.
        const qint64 position = s.source.device->pos() - qint64(info.src->bytes_in_buffer);
        if (s.source.endOfFile || !EndMarkerFollows(*s.source.device, position)) {
            if (info.output_scanline + 1 < info.output_height)
                jpeg_skip_scanlines(&info, info.output_height - 1 - info.output_scanline);
            s.scratchRow.resize(std::size_t(info.output_width) * 4);
            JSAMPROW row = s.scratchRow.data();
            jpeg_read_scanlines(&info, &row, 1);
        }
    }
    if (s.error.dataRanOut) {
        qCInfo(lcEngine, "the data ends before the last scanline");
        return false;
    }
    jpeg_abort_decompress(&info);
    return true;
}

QImage JpegBandDecoder::DecodeBand(QRect band, QSize target, QRectF *source)
{
    Band geometry;
    if (!StartBand(band, target, &geometry))
        return {};
    QImage image(geometry.size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (geometry.dotsPerMeterX > 0) {
        image.setDotsPerMeterX(geometry.dotsPerMeterX);
        image.setDotsPerMeterY(geometry.dotsPerMeterY);
    }
    std::vector<uchar *> rows(std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        rows[std::size_t(y)] = image.scanLine(y);
    if (!ReadRows(rows.data(), image.height()) || !FinishBand())
        return {};
    if (source)
        *source = geometry.source;
    return image;
}
