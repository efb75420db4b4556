// SPDX-License-Identifier: MIT
#include "engine/compose.h"

#include <algorithm>
#include <cstring>

// The canvas reaches from 0, 0 to the union's bottom right, not from the union's top left. When
// the union is empty or the image cannot be made, it stays null with no monitors recorded.
MonitorCanvas::MonitorCanvas(const QList<QRect> &monitors)
{
    QRect box;
    for (const QRect &monitor : monitors)
        box = box.united(monitor);
    if (box.isEmpty())
        return;
    m_image = QImage(box.right() + 1, box.bottom() + 1, QImage::Format_RGB32);
    if (m_image.isNull())
        return;
    m_image.fill(Qt::black);
    m_bits = m_image.bits();
    m_stride = m_image.bytesPerLine();
    for (const QRect &monitor : monitors)
        m_monitors.push_back({monitor, monitor.topLeft(), monitor.top()});
}

void MonitorCanvas::Begin(int index, QSize size)
{
    const std::lock_guard lock(m_mutex);
    Monitor &monitor = m_monitors[std::size_t(index)];
    // Integer halves centre the picture. For a 1920x1080 place, a 1600x900 picture gives an offset
    // of (160, 90). A 2000x1200 one gives (-40, -60), so only its middle lands on the monitor.
    monitor.origin = monitor.place.topLeft()
        + QPoint((monitor.place.width() - size.width()) / 2,
                 (monitor.place.height() - size.height()) / 2);
    // The black band above a smaller picture is ready at once.
    monitor.drawnTo = std::max(monitor.place.top(), monitor.origin.y());
    m_drawn.notify_all();
}

bool MonitorCanvas::Draw(int index, int top, const QImage &strip)
{
    const std::lock_guard lock(m_mutex);
    if (m_abandoned)
        return false;
    Monitor &monitor = m_monitors[std::size_t(index)];
    // Pixels are copied, never blended or smoothed: each monitor shows its picture as fitted.
    const QRect part = QRect(monitor.origin + QPoint(0, top), strip.size()).intersected(monitor.place);
    if (!part.isEmpty()) {
        const int fromX = part.x() - monitor.origin.x();
        // This is the row inside the strip where the visible part starts, above zero when the
        // strip begins above the monitor.
        const int fromY = part.y() - monitor.origin.y() - top;
        for (int row = 0; row < part.height(); ++row)
            std::memcpy(m_bits + (part.y() + row) * m_stride + std::size_t(part.x()) * 4,
                        strip.constScanLine(fromY + row) + std::size_t(fromX) * 4,
                        std::size_t(part.width()) * 4);
    }
    // drawnTo only moves down and stops at bottom + 1, which also marks the monitor as fully
    // drawn.
    monitor.drawnTo = std::clamp(monitor.origin.y() + top + strip.height(), monitor.drawnTo,
                                 monitor.place.bottom() + 1);
    m_drawn.notify_all();
    return true;
}

void MonitorCanvas::Finish(int index)
{
    const std::lock_guard lock(m_mutex);
    Monitor &monitor = m_monitors[std::size_t(index)];
    // Past its bottom, ReadyLocked ignores this monitor, so a monitor whose picture failed no
    // longer holds rows back.
    monitor.drawnTo = monitor.place.bottom() + 1;
    m_drawn.notify_all();
}

void MonitorCanvas::Abandon()
{
    const std::lock_guard lock(m_mutex);
    // No waiter is woken here. Only later Draw calls see the flag and return false.
    m_abandoned = true;
}

int MonitorCanvas::ReadyLocked() const
{
    // A row is ready once every monitor over it has drawn it.
    int ready = m_image.height();
    for (const Monitor &monitor : m_monitors) {
        // Only unfinished monitors count. If one has finished and another's drawnTo is 500, 500
        // rows are ready. With every monitor finished, the whole height is ready.
        if (monitor.drawnTo <= monitor.place.bottom())
            ready = std::min(ready, monitor.drawnTo);
    }
    return ready;
}

int MonitorCanvas::ReadyRows() const
{
    const std::lock_guard lock(m_mutex);
    return ReadyLocked();
}

int MonitorCanvas::WaitForRows(int rows, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    // At the deadline this returns what is ready even if it is not more than `rows`.
    m_drawn.wait_until(lock, deadline, [&] { return ReadyLocked() > rows; });
    return ReadyLocked();
}

QImage MonitorCanvas::Rows(int top, int count) const
{
    // Ready rows are drawn no more: they are read without the lock.
    return QImage(m_bits + top * m_stride, m_image.width(), count, m_stride, QImage::Format_RGB32);
}
