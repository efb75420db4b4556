// SPDX-License-Identifier: MIT
#include "engine/wallpaperdecode.h"

#include <cstdlib>
#include <cstring>

#include <QFile>
#include <QImageReader>

#include "engine/fit.h"
#include "engine/jpegband.h"

namespace {

// A header may claim any size; pictures that would need more than this are refused instead
// of being allocated (the reader's own limit, made explicit).
constexpr int DecodeLimitMB = 256;

// Reads a JPEG file a chunk at a time.
class ByteSource
{
public:
    explicit ByteSource(QIODevice &device) : m_device(device) {}
    int Next()
    {
        if (m_pos == m_buffer.size()) {
            m_buffer = m_device.read(64 * 1024);
            m_pos = 0;
            if (m_buffer.isEmpty())
                return -1;
        }
        return static_cast<unsigned char>(m_buffer[m_pos++]);
    }
    // Moves past the next 0xFF byte; false at the end. The entropy-coded data between
    // markers is most of the file, so it is searched a buffer at a time.
    bool PastNextFF()
    {
        for (;;) {
            if (m_pos == m_buffer.size()) {
                m_buffer = m_device.read(256 * 1024);
                m_pos = 0;
                if (m_buffer.isEmpty())
                    return false;
            }
            const char *start = m_buffer.constData() + m_pos;
            const void *hit = std::memchr(start, 0xff, std::size_t(m_buffer.size() - m_pos));
            if (hit) {
                m_pos += static_cast<const char *>(hit) - start + 1;
                return true;
            }
            m_pos = m_buffer.size();
        }
    }
    bool Skip(qint64 count)
    {
        while (count-- > 0)
            if (Next() < 0)
                return false;
        return true;
    }

private:
    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

} // namespace

namespace {

bool JpegIsComplete(QIODevice &device)
{
    ByteSource in(device);
    if (in.Next() != 0xff || in.Next() != 0xd8)
        return false;
    for (;;) {
        // Entropy-coded data, or padding between segments, up to the next marker.
        if (!in.PastNextFF())
            return false;
        int marker = in.Next();
        while (marker == 0xff)
            marker = in.Next();
        if (marker < 0)
            return false;
        if (marker == 0xd9)
            return true;
        // Stuffed zero bytes and restart markers belong to the scan.
        if (marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
            continue;
        // Any other marker starts a segment with its length; an embedded thumbnail in an
        // APPn segment is skipped whole, so its end marker does not count.
        const int high = in.Next();
        const int low = in.Next();
        if (high < 0 || low < 0)
            return false;
        const int length = (high << 8) | low;
        if (length < 2 || !in.Skip(length - 2))
            return false;
    }
}

quint32 Little(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Uncompressed pixel rows must all be there; the BMP reader fills missing rows with black.
bool BmpIsComplete(QIODevice &device)
{
    const QByteArray header = device.read(54);
    if (header.size() < 26 || !header.startsWith("BM"))
        return false;
    const quint32 offset = Little(header, 10, 4);
    const quint32 infoSize = Little(header, 14, 4);
    qint64 width = 0, height = 0, bits = 0, compression = 0;
    if (infoSize == 12) {
        width = Little(header, 18, 2);
        height = Little(header, 20, 2);
        bits = Little(header, 24, 2);
    } else if (infoSize >= 40 && header.size() >= 34) {
        width = qint32(Little(header, 18, 4));
        height = qint32(Little(header, 22, 4));
        bits = Little(header, 28, 2);
        compression = Little(header, 30, 4);
    } else {
        return false;
    }
    // Run-length data has no fixed size; the decoder checks it as it goes.
    if (compression != 0 && compression != 3 && compression != 6)
        return true;
    const qint64 stride = ((std::abs(width) * bits + 31) / 32) * 4;
    return device.size() >= qint64(offset) + stride * std::abs(height);
}

bool SkipSubBlocks(QIODevice &device)
{
    char length = 0;
    while (device.getChar(&length)) {
        if (length == 0)
            return true;
        if (device.skip(static_cast<unsigned char>(length)) != static_cast<unsigned char>(length))
            return false;
    }
    return false;
}

// The first frame, the only one shown, must be there whole.
bool GifIsComplete(QIODevice &device)
{
    const QByteArray header = device.read(13);
    if (header.size() < 13 || !header.startsWith("GIF"))
        return false;
    const int flags = static_cast<unsigned char>(header[10]);
    if ((flags & 0x80) && device.skip(3 << ((flags & 7) + 1)) != (3 << ((flags & 7) + 1)))
        return false;
    char block = 0;
    while (device.getChar(&block)) {
        if (block == 0x21) {
            char label = 0;
            if (!device.getChar(&label) || !SkipSubBlocks(device))
                return false;
        } else if (block == 0x2c) {
            const QByteArray descriptor = device.read(9);
            if (descriptor.size() < 9)
                return false;
            const int local = static_cast<unsigned char>(descriptor[8]);
            if ((local & 0x80) && device.skip(3 << ((local & 7) + 1)) != (3 << ((local & 7) + 1)))
                return false;
            char codeSize = 0;
            return device.getChar(&codeSize) && SkipSubBlocks(device);
        } else {
            return false;
        }
    }
    return false;
}

} // namespace

bool PictureIsComplete(QIODevice &device, const QByteArray &format)
{
    if (format == "jpeg" || format == "jpg")
        return JpegIsComplete(device);
    if (format == "gif")
        return GifIsComplete(device);
    if (format == "bmp" || format == "dib")
        return BmpIsComplete(device);
    return true;
}

namespace {

// Only the band of the picture that the fit shows is decoded, at the smallest scale that
// still covers the screen, then drawn to the screen's size once.
QImage DecodeJpegBand(JpegBandDecoder &jpeg, bool fit, QSize screen, QSize *pictureSize)
{
    const QSize size = jpeg.PictureSize();
    QRectF source;
    if (!fit || size == screen || screen.isEmpty()) {
        const QRect whole(QPoint(0, 0), size);
        QImage image = jpeg.DecodeBand(whole, size, &source);
        if (!image.isNull() && pictureSize)
            *pictureSize = size;
        return image;
    }
    const FitResult fitting = ComputeFitFromSettings(size, screen);
    const QImage band = jpeg.DecodeBand(fitting.source, fitting.destination, &source);
    if (band.isNull())
        return {};
    if (pictureSize)
        *pictureSize = size;
    return DrawFit(band, source, fitting.destination);
}

} // namespace

QImage DecodeWallpaperPicture(const QString &path, bool fit, QSize screen, QSize *pictureSize)
{
    // JPEGs in colours libjpeg gives as 32-bit pixels; CMYK ones and other formats are read
    // by Qt's readers below.
    JpegBandDecoder band;
    switch (band.Open(path)) {
    case JpegBandDecoder::Status::Ok:
        return DecodeJpegBand(band, fit, screen, pictureSize);
    case JpegBandDecoder::Status::Refused:
        return {};
    case JpegBandDecoder::Status::NotHandled:
        break;
    }
    QImageReader::setAllocationLimit(DecodeLimitMB);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (!file.seek(0) || !PictureIsComplete(file, format) || !file.seek(0))
        return {};
    reader.setDevice(&file);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    bool fitted = false;
    FitResult fitting;
    if (fit && size.isValid() && !size.isEmpty() && size != screen && !screen.isEmpty()) {
        fitting = ComputeFitFromSettings(size, screen);
        // Shrinking: let the decoder produce a smaller picture itself, so the full picture
        // is never held in memory.
        fitted = fitting.destination.width() <= fitting.source.width()
                 && fitting.destination.height() <= fitting.source.height();
    }
    const bool jpeg = format == "jpeg" || format == "jpg";
    if (fitted && jpeg) {
        // A JPEG decodes fastest at M/8 of its size: the smallest M that still leaves the
        // band at least as large as the screen, then one smooth scaling of the band.
        const int m = JpegScaleFor(fitting.source.size(), fitting.destination);
        const QSize reduced((size.width() * m + 7) / 8, (size.height() * m + 7) / 8);
        reader.setScaledSize(reduced);
        const QImage decoded = reader.read();
        if (decoded.isNull())
            return {};
        const double sx = double(decoded.width()) / size.width();
        const double sy = double(decoded.height()) / size.height();
        if (pictureSize)
            *pictureSize = size;
        return DrawFit(decoded,
                       QRectF(fitting.source.x() * sx, fitting.source.y() * sy,
                              fitting.source.width() * sx, fitting.source.height() * sy),
                       fitting.destination);
    }
    if (fitted) {
        if (fitting.source != QRect(QPoint(0, 0), size)) {
            // Cover: scale the whole picture so that the band becomes the screen's size,
            // then keep the band.
            const double sx = double(fitting.destination.width()) / fitting.source.width();
            const double sy = double(fitting.destination.height()) / fitting.source.height();
            const QSize scaled(std::max(fitting.destination.width(), qRound(size.width() * sx)),
                               std::max(fitting.destination.height(), qRound(size.height() * sy)));
            const QPoint origin(
                std::min(qRound(fitting.source.x() * sx), scaled.width() - fitting.destination.width()),
                std::min(qRound(fitting.source.y() * sy), scaled.height() - fitting.destination.height()));
            reader.setScaledSize(scaled);
            reader.setScaledClipRect(QRect(origin, fitting.destination));
        } else {
            reader.setScaledSize(fitting.destination);
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (pictureSize)
        *pictureSize = fitted ? size : image.size();
    if (fit && !fitted && image.size() != screen)
        image = FitPictureToScreen(image, screen);
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_Indexed8
               ? image
               : image.convertToFormat(QImage::Format_RGB32);
}
