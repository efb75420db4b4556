// SPDX-License-Identifier: MIT
#include "engine/thumbnaildecode.h"

#include <QPainter>

#include "engine/browsergeometry.h"

// Tries M from 1 to 7 and returns the first size covering the thumbnail. For example, 400x300
// gives 50x38 at M=1 and 100x75 at M=2, which is returned. If no M fits, the size at 8/8 is
// returned; an invalid or empty size comes back unchanged.
QSize ThumbnailDecodeSize(QSize pictureSize)
{
    if (!pictureSize.isValid() || pictureSize.isEmpty())
        return pictureSize;
    const auto reduced = [&](int m) {
        // Adding 7 rounds the division up: 401×1 gives 51, not 50.
        return QSize((pictureSize.width() * m + 7) / 8, (pictureSize.height() * m + 7) / 8);
    };
    for (int m = 1; m < 8; ++m) {
        const QSize size = reduced(m);
        if (size.width() >= ThumbnailWidth && size.height() >= ThumbnailHeight)
            return size;
    }
    return pictureSize;
}

QImage StretchToThumbnail(const QImage &picture)
{
    // A picture already at the exact size is kept as it is, not rescaled.
    QImage image = picture.size() == QSize(ThumbnailWidth, ThumbnailHeight)
                       ? picture
                       : picture.scaled(ThumbnailWidth, ThumbnailHeight, Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
    // Transparent parts show the white window behind them.
    if (image.hasAlphaChannel()) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        return opaque;
    }
    // Converts only when the format differs, so RGB32 input is returned without a copy.
    return image.format() == QImage::Format_RGB32 ? image
                                                  : image.convertToFormat(QImage::Format_RGB32);
}
