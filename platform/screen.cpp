// SPDX-License-Identifier: MIT
#include "platform/screen.h"

#include <QScreen>
// Qt's platform screen is the one place that holds the native geometry.
#include <qpa/qplatformscreen.h>

namespace platform {

QSize DeviceSize(const QScreen &screen)
{
    if (const QPlatformScreen *native = screen.handle())
        return native->geometry().size();
    return (QSizeF(screen.geometry().size()) * screen.devicePixelRatio()).toSize();
}

QRect DeviceGeometry(const QScreen &screen)
{
    if (const QPlatformScreen *native = screen.handle())
        return native->geometry();
    return QRect(screen.geometry().topLeft() * screen.devicePixelRatio(), DeviceSize(screen));
}

} // namespace platform
