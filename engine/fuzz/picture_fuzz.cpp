// SPDX-License-Identifier: MIT
// libFuzzer target: every input is opened as a wallpaper picture from memory and, when taken,
// decoded at its own size and fitted both ways to a small screen. Refusing is fine;
// crashing, hanging or reading out of bounds is not.
#include <cstdint>
#include <optional>

#include <QBuffer>
#include <QCoreApplication>

#include "engine/fit.h"
#include "engine/fittedstream.h"
#include "engine/jpegband.h"
#include "engine/wallpaperdecode.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The JPEG and GIF readers are plugins; the application object finds them.
    static QCoreApplication app(*argc, *argv);
    InstallDecodeLimits();
    return 0;
}

namespace {

// Opens the input afresh (a JPEG's band decoder decodes once per opening).
bool Open(QBuffer &buffer, WallpaperPicture &picture)
{
    buffer.open(QIODevice::ReadOnly);
    if (!picture.Open(buffer))
        return false;
    // A few header bytes can ask for up to the 256 MB limit, which the sanitizers take many
    // seconds to fill; the limit itself is the unit tests' business. Decoding stays with
    // pictures of up to 16 megapixels (64 MB).
    return qint64(picture.Size().width()) * picture.Size().height() <= 16 * 1024 * 1024;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QBuffer buffer(&bytes);
        WallpaperPicture picture;
        if (!Open(buffer, picture))
            return 0;
        // At its own size the decoder may give another size than the header said (a GIF
        // frame outside its screen); that is drawn as it comes.
        DecodeWallpaperPicture(picture, std::nullopt);
    }
    // Fitted, the size is the screen's part; JPEGs also go through the decoding thread and
    // the strips, which must cover the picture top to bottom.
    const QSize screen(64, 48);
    for (FitMode fitMode : {FitMode::WholePicture, FitMode::Cover}) {
        QBuffer buffer(&bytes);
        WallpaperPicture picture;
        if (!Open(buffer, picture))
            return 0;
        const FitResult fit = ComputeFit(picture.Size(), screen, true, fitMode);
        if (JpegBandDecoder *jpeg = picture.BandDecoder()) {
            FittedJpegStream stream;
            if (!stream.Start(*jpeg, picture.Size(), fit))
                continue;
            int next = 0;
            const bool whole = stream.Deliver([&](int top, const QImage &strip) {
                if (top != next || strip.width() != fit.destination.width())
                    __builtin_trap();
                next += strip.height();
                return true;
            });
            if (whole && next != fit.destination.height())
                __builtin_trap();
            continue;
        }
        const QImage fitted = DecodeWallpaperPicture(picture, fit);
        if (!fitted.isNull() && fitted.size() != fit.destination)
            __builtin_trap();
    }
    return 0;
}
