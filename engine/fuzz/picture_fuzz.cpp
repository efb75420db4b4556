// SPDX-License-Identifier: MIT
// libFuzzer target: every input is opened as a wallpaper picture from memory and, when taken,
// decoded at its own size and fitted both ways to a small screen. Refusing is fine;
// crashing, hanging or reading out of bounds is not.
#include <cstdint>
#include <optional>

#include <QBuffer>
#include <QCoreApplication>

#include "engine/fit.h"
#include "engine/wallpaperdecode.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The JPEG and GIF readers are plugins; the application object finds them.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    WallpaperPicture picture;
    if (!picture.Open(buffer))
        return 0;
    // A few header bytes can ask for up to the 256 MB limit, which the sanitizers take many
    // seconds to fill; the limit itself is the unit tests' business. Decoding stays with
    // pictures of up to 16 megapixels (64 MB).
    if (qint64(picture.Size().width()) * picture.Size().height() > 16 * 1024 * 1024)
        return 0;
    // At its own size the decoder may give another size than the header said (a GIF frame
    // outside its screen); that is drawn as it comes. Fitted, the size is the screen's part.
    DecodeWallpaperPicture(picture, std::nullopt);
    const QSize screen(64, 48);
    for (FitMode fitMode : {FitMode::WholePicture, FitMode::Cover}) {
        const FitResult fit = ComputeFit(picture.Size(), screen, true, fitMode);
        const QImage fitted = DecodeWallpaperPicture(picture, fit);
        if (!fitted.isNull() && fitted.size() != fit.destination)
            __builtin_trap();
    }
    return 0;
}
