// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

class QIODevice;

// Writes a 32-bit image (RGB32, ARGB32 without transparency) as an uncompressed 24-bit BMP,
// the bytes Qt's BMP writer makes for it, converting and writing a strip of rows at a time
// so no second copy of the picture is made. False when the image has another format or a
// write failed or fell short.
bool WriteBmp24(QIODevice &out, const QImage &image);
