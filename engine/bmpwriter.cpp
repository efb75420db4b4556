// SPDX-License-Identifier: MIT
#include "engine/bmpwriter.h"

#include <cstring>

#include <QIODevice>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VORELT_BMP_SSSE3 1
#endif

#include "platform/checkedfile.h"

namespace {

// Rows converted before each write: large enough that a write costs little, small enough to
// stay in the cache.
constexpr int StripRows = 32;
constexpr int HeaderSize = 54;

void Put(unsigned char *&at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        *at++ = static_cast<unsigned char>(value >> (8 * i));
}

qint64 Stride(int width)
{
    return (qint64(width) * 3 + 3) & ~qint64(3);
}

// The file and information headers of an uncompressed bottom-up 24-bit BMP; false when the
// picture is too large for the format.
bool MakeHeader(unsigned char (&header)[HeaderSize], QSize size, int dotsPerMeterX,
                int dotsPerMeterY)
{
    const qint64 pixelBytes = Stride(size.width()) * size.height();
    if (size.isEmpty() || HeaderSize + pixelBytes > 0xffffffffLL)
        return false;
    unsigned char *at = header;
    *at++ = 'B';
    *at++ = 'M';
    Put(at, quint32(HeaderSize + pixelBytes), 4);
    Put(at, 0, 4);          // reserved
    Put(at, HeaderSize, 4); // offset of the pixels
    Put(at, 40, 4);         // size of the information header
    Put(at, quint32(size.width()), 4);
    Put(at, quint32(size.height()), 4); // positive: the bottom row comes first
    Put(at, 1, 2);          // planes
    Put(at, 24, 2);         // bits per pixel
    Put(at, 0, 4);          // no compression
    Put(at, quint32(pixelBytes), 4);
    Put(at, quint32(dotsPerMeterX), 4);
    Put(at, quint32(dotsPerMeterY), 4);
    Put(at, 0, 4); // colours used
    Put(at, 0, 4); // important colours
    return true;
}

#if VORELT_BMP_SSSE3
// Sixteen pixels at a time: each group of four loses its fourth bytes in one shuffle, and the
// four twelve-byte groups are joined into three whole 16-byte stores. Returns the pixels done.
__attribute__((target("ssse3"))) int ConvertPixelsSsse3(const uchar *line, int width,
                                                          unsigned char *&to)
{
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const auto *from = reinterpret_cast<const __m128i *>(line + std::size_t(x) * 4);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(from), drop);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(from + 1), drop);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(from + 2), drop);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(from + 3), drop);
        auto *out = reinterpret_cast<__m128i *>(to);
        _mm_storeu_si128(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
        to += 48;
    }
    return x;
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// One row of 32-bit pixels as blue, green, red bytes; the padding after them is left alone.
// A change writes a screen's worth of these rows, on the thread that also fits the picture.
void ConvertRow(const uchar *line, int width, unsigned char *to)
{
    const auto *from = reinterpret_cast<const quint32 *>(line);
    int x = 0;
#if VORELT_BMP_SSSE3
    if (HasSsse3())
        x = ConvertPixelsSsse3(line, width, to);
#endif
    // Four pixels make three whole 32-bit words of output.
    for (; x + 4 <= width; x += 4) {
        const quint32 a = from[x] & 0xffffff, b = from[x + 1] & 0xffffff,
                      c = from[x + 2] & 0xffffff, d = from[x + 3] & 0xffffff;
        const quint32 words[3] = {a | (b << 24), (b >> 8) | (c << 16), (c >> 16) | (d << 8)};
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(to, words, sizeof words);
            to += sizeof words;
            continue;
        }
        for (const quint32 pixel : {a, b, c, d}) {
            *to++ = static_cast<unsigned char>(pixel);
            *to++ = static_cast<unsigned char>(pixel >> 8);
            *to++ = static_cast<unsigned char>(pixel >> 16);
        }
    }
    for (; x < width; ++x) {
        const quint32 pixel = from[x];
        *to++ = static_cast<unsigned char>(pixel);
        *to++ = static_cast<unsigned char>(pixel >> 8);
        *to++ = static_cast<unsigned char>(pixel >> 16);
    }
}

bool Is32Bit(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32;
}

bool WriteAll(QIODevice &out, const unsigned char *data, qint64 size)
{
    return out.write(reinterpret_cast<const char *>(data), size) == size;
}

} // namespace

bool WriteBmp24(QIODevice &out, const QImage &image)
{
    unsigned char header[HeaderSize];
    if (image.isNull() || !Is32Bit(image)
        || !MakeHeader(header, image.size(), image.dotsPerMeterX(), image.dotsPerMeterY())
        || !WriteAll(out, header, sizeof header))
        return false;
    const int width = image.width(), height = image.height();
    const qint64 stride = Stride(width);
    // The padding at the end of each row stays zero from here on.
    std::vector<unsigned char> strip(std::size_t(stride) * StripRows);
    for (int done = 0; done < height;) {
        const int rows = std::min(StripRows, height - done);
        for (int r = 0; r < rows; ++r)
            ConvertRow(image.constScanLine(height - 1 - done - r), width,
                       strip.data() + std::size_t(stride) * r);
        if (!WriteAll(out, strip.data(), stride * rows))
            return false;
        done += rows;
    }
    return true;
}

bool BmpStripWriter::Start(QSize size, int dotsPerMeterX, int dotsPerMeterY)
{
    unsigned char header[HeaderSize];
    if (!MakeHeader(header, size, dotsPerMeterX, dotsPerMeterY))
        return false;
    m_size = size;
    m_stride = Stride(size.width());
    return m_out.WriteAt(0, reinterpret_cast<const char *>(header), HeaderSize);
}

bool BmpStripWriter::Add(int top, const QImage &strip)
{
    const int rows = strip.height();
    if (m_size.isEmpty() || !Is32Bit(strip) || strip.width() != m_size.width() || top < 0
        || top + rows > m_size.height())
        return false;
    // The strip's rows lie in the file bottom to top, ending at the row above `top`'s.
    // The padding at the end of each row stays zero from here on.
    if (m_buffer.size() != std::size_t(m_stride) * rows)
        m_buffer.assign(std::size_t(m_stride) * rows, 0);
    for (int r = 0; r < rows; ++r)
        ConvertRow(strip.constScanLine(rows - 1 - r), m_size.width(),
                   m_buffer.data() + std::size_t(m_stride) * r);
    const qint64 offset = HeaderSize + m_stride * (m_size.height() - top - rows);
    return m_out.WriteAt(offset, reinterpret_cast<const char *>(m_buffer.data()),
                         qint64(m_buffer.size()));
}
