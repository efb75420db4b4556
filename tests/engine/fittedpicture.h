// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QImage>
#include <QString>

#include "core/settings.h"
#include "engine/fit.h"
#include "engine/wallpaperdecode.h"
#include "engine/wallpaperpictures.h"

namespace wallpaperpictures {

// The picture as one monitor of `size` shows it: decoded fitted as the stored settings say,
// centred on black; null when it cannot be read.
inline QImage FittedOn(const QString &path, QSize size)
{
    WallpaperPicture source;
    if (!source.Open(path))
        return {};
    const FitOptions fit = FitOptionsSetting();
    std::optional<FitResult> fitted;
    if (fit.fitToScreen && source.Size() != size)
        fitted = ComputeFit(source.Size(), size, fit.proportional, fit.mode);
    return Centred(DecodeWallpaperPicture(source, fitted).convertToFormat(QImage::Format_RGB32), size);
}

} // namespace wallpaperpictures
