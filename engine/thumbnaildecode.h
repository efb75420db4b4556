// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>

// The size a JPEG of `pictureSize` is decoded at for a thumbnail: M/8 of it with the smallest
// M (1 to 8) that still leaves at least 80 x 60, rounded up as the decoder rounds. A picture
// already smaller than that decodes at its own size.
QSize ThumbnailDecodeSize(QSize pictureSize);

// The whole picture stretched to 80 x 60 (its proportions are not kept), 32-bit without alpha.
QImage StretchToThumbnail(const QImage &picture);
