// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <QImage>
#include <QList>
#include <QRect>

// One picture per monitor laid out as the monitors are, drawn by a thread per monitor while
// the pictures are still being decoded: each centred on its own monitor at its own size (its
// middle part where it is larger), black where no monitor is. `monitors` are in the result's
// pixels, which reaches from 0, 0 to the bottom right of the lowest, rightmost one. Rows are
// ready for the file and the desktop, top to bottom, as soon as every monitor over them has
// drawn them, so the writing overlaps the decoding. Shared by its threads (held through a
// shared_ptr): a thread that outlives the change draws into memory it still owns.
class MonitorCanvas
{
public:
    explicit MonitorCanvas(const QList<QRect> &monitors);

    bool IsNull() const { return m_image.isNull(); }
    QSize Size() const { return m_image.size(); }
    int DotsPerMeterX() const { return m_image.dotsPerMeterX(); }
    int DotsPerMeterY() const { return m_image.dotsPerMeterY(); }

    // Monitor `index` shows a picture of `size` (before its first Draw).
    void Begin(int index, QSize size);
    // Rows [top, top + strip.height()) of monitor `index`'s picture (RGB32, as wide as the
    // picture), top to bottom. False once the canvas was abandoned: the drawing should stop.
    bool Draw(int index, int top, const QImage &strip);
    // Monitor `index` has drawn all it will (a monitor whose picture failed stays black).
    void Finish(int index);
    // Nobody will read the canvas any more.
    void Abandon();

    // Waits until more than `rows` rows are ready, or `deadline`; how many rows are ready
    // (all of them once every monitor finished).
    int WaitForRows(int rows, std::chrono::steady_clock::time_point deadline);
    // How many rows are ready now.
    int ReadyRows() const;
    // Rows [top, top + count) when they are ready; valid while the canvas lives.
    QImage Rows(int top, int count) const;
    // The whole picture, once every monitor finished.
    const QImage &Image() const { return m_image; }

private:
    int ReadyLocked() const;

    struct Monitor
    {
        QRect place;
        QPoint origin; // of its picture, which may reach beyond the monitor
        int drawnTo = 0; // the first row of the canvas this monitor has not drawn yet
    };
    QImage m_image;
    uchar *m_bits = nullptr; // taken once: a copy of the image never makes Draw detach it
    qsizetype m_stride = 0;
    std::vector<Monitor> m_monitors;
    mutable std::mutex m_mutex;
    std::condition_variable m_drawn;
    bool m_abandoned = false;
};
