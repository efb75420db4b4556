// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QSize>

class QScreen;

namespace platform {

// The screen's size in device pixels, as the windowing system reports it. Under fractional
// scaling the logical size times the ratio is off by a pixel (1024 at 1.5 is 682.67 logical,
// rounded to 683, times 1.5 gives 1025), so it is not derived from the logical size.
QSize DeviceSize(const QScreen &screen);
// The screen's place in device pixels on the windowing system's virtual screen.
QRect DeviceGeometry(const QScreen &screen);

} // namespace platform
