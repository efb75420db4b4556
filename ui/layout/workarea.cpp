// SPDX-License-Identifier: MIT
#include "ui/layout/workarea.h"

#include <QRect>

#include "platform/desktop.h"
#include "platform/twips.h"

WorkArea GetWorkArea()
{
    // Each edge is scaled from pixels to twips by its own axis's factor, since the horizontal and
    // vertical factors may differ.
    const QRect area = platform::WorkAreaPixels();
    const double tx = platform::TwipsPerPixelX();
    const double ty = platform::TwipsPerPixelY();
    WorkArea result;
    result.left = area.x() * tx;
    // Right and bottom lie just past the last pixel: x 0 and width 1920 at 15 twips per pixel give
    // right 28800.
    result.right = (area.x() + area.width()) * tx;
    result.top = area.y() * ty;
    result.bottom = (area.y() + area.height()) * ty;
    return result;
}
