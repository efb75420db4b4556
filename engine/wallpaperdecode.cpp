// SPDX-License-Identifier: MIT
#include "engine/wallpaperdecode.h"

#include <cstdlib>

#include <unistd.h>

#include <QFile>
#include <QImageReader>

#include "core/limits.h"
#include "engine/jpegband.h"
#include "engine/logging.h"
#include "platform/regularfile.h"

namespace {

bool IsJpeg(const QByteArray &format)
{
    return format == "jpeg" || format == "jpg";
}

bool IsRasterPhotoFormat(const QByteArray &format)
{
    return IsJpeg(format) || format == "bmp" || format == "gif" || format == "png"
           || format == "webp";
}

// Four bytes a pixel: what the decoders allocate for every format taken here.
bool WithinDecodeLimit(QSize size)
{
    return qint64(size.width()) * size.height() * 4 <= DecodeLimitBytes;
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

// Every chunk must lie inside the file, and only the image data may be large: the PNG
// library allocates (and clears) a whole chunk of any other kind before it reads it, so a few
// hundred bytes could ask for gigabytes. Text, colour profiles and the like stay far below
// the cap in pictures of any size.
bool PngIsComplete(QIODevice &device)
{
    constexpr quint32 MaxSideChunk = 16 * 1024 * 1024;
    const QByteArray signature = device.read(8);
    if (signature != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return false;
    qint64 at = 8;
    const qint64 size = device.size();
    while (at + 12 <= size) {
        if (!device.seek(at))
            return false;
        const QByteArray head = device.read(8);
        if (head.size() < 8)
            return false;
        const quint32 length = (quint32(quint8(head[0])) << 24) | (quint32(quint8(head[1])) << 16)
                               | (quint32(quint8(head[2])) << 8) | quint8(head[3]);
        const QByteArray type = head.mid(4, 4);
        if (at + 12 + qint64(length) > size || (type != "IDAT" && length > MaxSideChunk))
            return false;
        if (type == "IEND")
            return true;
        at += 12 + qint64(length);
    }
    // Without its end chunk the picture is whole when the last chunk ended with the file.
    return at == size;
}

} // namespace

bool PictureIsComplete(QIODevice &device, const QByteArray &format)
{
    if (IsJpeg(format))
        return JpegHasEveryScanline(device);
    if (format == "gif")
        return GifIsComplete(device);
    if (format == "bmp" || format == "dib")
        return BmpIsComplete(device);
    if (format == "png")
        return PngIsComplete(device);
    return true;
}

WallpaperPicture::WallpaperPicture() = default;
WallpaperPicture::~WallpaperPicture() = default;

bool WallpaperPicture::Open(const QString &path)
{
    platform::UniqueFd fd = platform::OpenRegularFile(QFile::encodeName(path).constData());
    if (!fd) {
        qCDebug(lcEngine) << "not a regular file:" << path;
        return false;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    (void)fd.Release(); // the QFile closes it now
    m_file = std::move(file);
    if (Open(*m_file))
        return true;
    qCDebug(lcEngine) << "refused" << path;
    return false;
}

bool WallpaperPicture::Open(QIODevice &device)
{
    m_device = nullptr;
    m_jpeg.reset();
    // JPEGs are told by their first bytes; asking the image plugins would load them all.
    if (device.peek(3) == QByteArray("\xff\xd8\xff", 3)) {
        m_jpeg = std::make_unique<JpegBandDecoder>();
        switch (m_jpeg->Open(device)) {
        case JpegBandDecoder::Status::Ok:
            m_format = "jpeg";
            m_size = m_jpeg->PictureSize();
            m_device = &device;
            // Its completeness is checked while it is decoded.
            return !m_size.isEmpty();
        case JpegBandDecoder::Status::Refused:
            m_jpeg.reset();
            qCDebug(lcEngine) << "the JPEG decoder refused the header";
            return false;
        case JpegBandDecoder::Status::NotHandled: // CMYK: Qt's reader
            m_jpeg.reset();
            break;
        }
        if (!device.seek(0))
            return false;
    }
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    m_format = reader.format();
    if (!IsRasterPhotoFormat(m_format)) {
        qCDebug(lcEngine) << "not a raster photo format:" << m_format;
        return false;
    }
    m_size = reader.size();
    if (!m_size.isValid() || m_size.isEmpty()) {
        qCDebug(lcEngine) << "no picture size in the header";
        return false;
    }
    if (!device.seek(0) || !PictureIsComplete(device, m_format) || !device.seek(0)) {
        qCDebug(lcEngine) << "the picture data ends too early";
        return false;
    }
    m_device = &device;
    return true;
}

namespace {

// Only the band of the picture that the fit shows is decoded, at the smallest scale that
// still covers the screen, then drawn to the screen's size once.
QImage DecodeJpegBand(JpegBandDecoder &jpeg, QSize size, const std::optional<FitResult> &fit)
{
    QRectF source;
    if (!fit)
        return jpeg.DecodeBand(QRect(QPoint(0, 0), size), size, &source);
    const QImage band = jpeg.DecodeBand(fit->source, fit->destination, &source);
    if (band.isNull()) {
        qCDebug(lcEngine) << "the JPEG band could not be decoded whole";
        return {};
    }
    return DrawFit(band, source, fit->destination);
}

} // namespace

void InstallDecodeLimits()
{
    QImageReader::setAllocationLimit(DecodeLimitMB);
}

QImage DecodeWallpaperPicture(WallpaperPicture &picture, const std::optional<FitResult> &fit)
{
    if (picture.m_jpeg)
        return DecodeJpegBand(*picture.m_jpeg, picture.m_size, fit);
    if (!picture.m_device || !picture.m_device->seek(0))
        return {};
    QImageReader reader(picture.m_device, picture.m_format);
    const QSize size = picture.m_size;
    // Shrinking: let the decoder produce a smaller picture itself, so the full picture is
    // never held in memory.
    const bool shrinking = fit && !fit->destination.isEmpty() && !fit->source.isEmpty()
                           && fit->destination.width() <= fit->source.width()
                           && fit->destination.height() <= fit->source.height();
    const bool jpeg = IsJpeg(picture.m_format);
    QSize decoded = size;
    if (shrinking && jpeg) {
        const int m = JpegScaleEighths(fit->source.size(), fit->destination);
        decoded = QSize((size.width() * m + 7) / 8, (size.height() * m + 7) / 8);
    }
    // Palette and 1-bit pictures are fitted in true colour: scaled at their own depth they
    // keep only black and white (or grey). That takes a 32-bit copy of the whole picture, and
    // every copy alive at once counts against the limit, not the decoder's output alone.
    const QImage::Format sourceFormat = reader.imageFormat();
    const bool trueColour = sourceFormat == QImage::Format_RGB32
                            || sourceFormat == QImage::Format_ARGB32
                            || sourceFormat == QImage::Format_ARGB32_Premultiplied
                            || (jpeg && sourceFormat != QImage::Format_Invalid);
    const bool widen = fit && !trueColour && !jpeg;
    const qint64 area = qint64(decoded.width()) * decoded.height();
    const int depth = sourceFormat == QImage::Format_Invalid
                          ? 32
                          : std::max(8, int(QImage::toPixelFormat(sourceFormat).bitsPerPixel()));
    // Cover: the whole picture is scaled so that the band becomes the screen's size, then
    // the band is kept.
    QSize scaled;
    QPoint origin;
    if (shrinking && fit->source != QRect(QPoint(0, 0), size)) {
        const double sx = double(fit->destination.width()) / fit->source.width();
        const double sy = double(fit->destination.height()) / fit->source.height();
        scaled = QSize(std::max(fit->destination.width(), qRound(size.width() * sx)),
                       std::max(fit->destination.height(), qRound(size.height() * sy)));
        origin = QPoint(
            std::min(qRound(fit->source.x() * sx), scaled.width() - fit->destination.width()),
            std::min(qRound(fit->source.y() * sy), scaled.height() - fit->destination.height()));
    } else if (shrinking) {
        scaled = fit->destination;
    }
    qint64 cost = area * depth / 8 + qint64(scaled.width()) * scaled.height() * 4;
    if (widen)
        cost += area * 4;
    if (fit)
        cost += qint64(fit->destination.width()) * fit->destination.height() * 4;
    if (!WithinDecodeLimit(decoded) || cost > DecodeLimitBytes) {
        qCDebug(lcEngine) << "too large to decode:" << decoded << "needing" << cost << "bytes";
        return {};
    }
    QImage image;
    if (widen) {
        image = reader.read();
        if (image.isNull()) {
            qCDebug(lcEngine) << "the decoder failed:" << reader.errorString();
            return {};
        }
        image.convertTo(QImage::Format_RGB32);
        if (!shrinking)
            return DrawFit(image, *fit);
        image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return scaled == fit->destination ? image : image.copy(QRect(origin, fit->destination));
    }
    if (shrinking && jpeg) {
        reader.setScaledSize(decoded);
        const QImage band = reader.read();
        if (band.isNull())
            return {};
        const double sx = double(band.width()) / size.width();
        const double sy = double(band.height()) / size.height();
        const QRectF source(fit->source.x() * sx, fit->source.y() * sy,
                            fit->source.width() * sx, fit->source.height() * sy);
        return DrawFit(band, source, fit->destination);
    }
    if (shrinking) {
        reader.setScaledSize(scaled);
        if (scaled != fit->destination)
            reader.setScaledClipRect(QRect(origin, fit->destination));
    }
    image = reader.read();
    if (image.isNull()) {
        qCDebug(lcEngine) << "the decoder failed:" << reader.errorString();
        return {};
    }
    if (fit && !shrinking)
        image = DrawFit(image, *fit);
    // In place where the depth allows it: no second copy of a large picture.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_Indexed8)
        image.convertTo(QImage::Format_RGB32);
    return image;
}
