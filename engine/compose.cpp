// SPDX-License-Identifier: MIT
#include "engine/compose.h"

#include <QPainter>

QImage ComposeMonitors(const QList<QImage> &pictures, const QList<QRect> &monitors)
{
    QRect box;
    for (const QRect &monitor : monitors)
        box = box.united(monitor);
    if (box.isEmpty())
        return {};
    QImage composed(box.right() + 1, box.bottom() + 1, QImage::Format_RGB32);
    composed.fill(Qt::black);
    QPainter painter(&composed);
    // Pixels are copied, never blended or smoothed: each monitor shows its picture as fitted.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (qsizetype i = 0; i < monitors.size() && i < pictures.size(); ++i) {
        const QImage &picture = pictures[i];
        const QRect &monitor = monitors[i];
        if (picture.isNull() || monitor.isEmpty())
            continue;
        const QPoint origin = monitor.topLeft()
            + QPoint((monitor.width() - picture.width()) / 2,
                     (monitor.height() - picture.height()) / 2);
        painter.setClipRect(monitor);
        painter.drawImage(origin, picture);
    }
    return composed;
}
