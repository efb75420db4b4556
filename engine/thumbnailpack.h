// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

// A thumbnail kept small while it is out of view: a browser that has shown 20,000 pictures
// holds about 3 kB for each instead of the 19 kB of its pixels, and shows it again without
// going back to the picture. JPEG at a high quality without chroma subsampling: the 80 x 60
// thumbnail looks the same, and its colours' edges stay as sharp as the original's.
// Any thread; the functions share nothing.

// Empty when the image is null or the encoder fails.
QByteArray PackThumbnail(const QImage &thumbnail);

// The thumbnail again, RGB32; null for bytes that are not a packed thumbnail.
QImage UnpackThumbnail(const QByteArray &packed);
