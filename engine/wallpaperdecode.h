// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

// Decodes a wallpaper picture (format taken from the contents), fitted to `screen` when `fit`
// is set and its size differs, shrinking inside the decoder where it can. Null when the
// picture cannot be decoded completely. `pictureSize` gets the picture's own size.
QImage DecodeWallpaperPicture(const QString &path, bool fit, QSize screen, QSize *pictureSize);

// False for picture data that ends too early: a JPEG before its end-of-image marker, a GIF
// before the end of its first frame, an uncompressed BMP before its last pixel row. The
// decoders fill such pictures up with grey or black and call that a success. `format` is
// QImageReader's name for it; other formats count as complete.
bool PictureIsComplete(QIODevice &device, const QByteArray &format);
