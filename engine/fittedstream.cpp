// SPDX-License-Identifier: MIT
#include "engine/fittedstream.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QPainter>

#include "engine/jpegband.h"
#include "engine/logging.h"

namespace {

// Rows the worker decodes at a time, and how many such blocks exist: the worker runs ahead
// of the drawing by at most that much, enough to go on while the desktop gets ready.
constexpr int BlockRows = 32;
constexpr int BlockCount = 8;
// Rows of the fitted picture drawn and handed on at a time.
constexpr int StripRows = 32;
// Decoded rows kept beyond those the smooth scaling reads for a row, so a strip never reads
// the edge of the rows at hand (where the scaling would repeat the last row).
constexpr int Slack = 2;

} // namespace

struct FittedJpegStream::Shared
{
    struct Filled
    {
        int block = 0;
        int top = 0; // first decoded row of the band it holds
        int rows = 0;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QImage> blocks;
    std::deque<int> free;      // blocks the worker may fill
    std::deque<Filled> filled; // in the order of their rows
    bool finished = false;     // the worker has ended...
    bool complete = false;     // ...with every row of a whole picture
    bool stop = false;         // nobody wants the rest
    JpegBandDecoder::Band band;
    std::thread worker;
};

FittedJpegStream::FittedJpegStream() = default;

FittedJpegStream::~FittedJpegStream()
{
    if (!m_shared || !m_shared->worker.joinable())
        return;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->changed.notify_all();
    m_shared->worker.join();
}

bool FittedJpegStream::Start(JpegBandDecoder &jpeg, QSize size, const std::optional<FitResult> &fit)
{
    if (m_shared)
        return false;
    m_shared = std::make_unique<Shared>();
    Shared &s = *m_shared;
    const QRect band = fit ? fit->source : QRect(QPoint(0, 0), size);
    const QSize target = fit ? fit->destination : size;
    if (target.isEmpty() || !jpeg.StartBand(band, target, &s.band))
        return false;
    m_size = target;
    // A picture drawn anew carries Qt's own resolution; one decoded as it is, the file's
    // where it states one.
    const QImage drawn(1, 1, QImage::Format_RGB32);
    const bool stated = !fit && s.band.dotsPerMeterX > 0;
    m_dotsPerMeterX = stated ? s.band.dotsPerMeterX : drawn.dotsPerMeterX();
    m_dotsPerMeterY = stated ? s.band.dotsPerMeterY : drawn.dotsPerMeterY();
    for (int i = 0; i < BlockCount; ++i) {
        s.blocks.emplace_back(s.band.size.width(), std::min(BlockRows, s.band.size.height()),
                              QImage::Format_RGB32);
        if (s.blocks.back().isNull())
            return false;
        s.free.push_back(i);
    }
    s.worker = std::thread([this, &jpeg] { Decode(jpeg); });
    return true;
}

void FittedJpegStream::Decode(JpegBandDecoder &jpeg)
{
    Shared &s = *m_shared;
    const auto end = [&s](bool complete) {
        {
            const std::lock_guard lock(s.mutex);
            s.finished = true;
            s.complete = complete;
        }
        s.changed.notify_all();
    };
    const int total = s.band.size.height();
    std::vector<uchar *> rows(BlockRows);
    // For the log: where the time goes when a change is slow.
    QElapsedTimer clock;
    clock.start();
    qint64 waited = 0;
    bool stopped = false;
    for (int top = 0; top < total;) {
        int block = 0;
        {
            std::unique_lock lock(s.mutex);
            const qint64 before = clock.nsecsElapsed();
            s.changed.wait(lock, [&s] { return s.stop || !s.free.empty(); });
            waited += clock.nsecsElapsed() - before;
            stopped = s.stop;
            if (stopped)
                break;
            block = s.free.front();
            s.free.pop_front();
        }
        const int count = std::min(BlockRows, total - top);
        for (int r = 0; r < count; ++r)
            rows[std::size_t(r)] = s.blocks[std::size_t(block)].scanLine(r);
        if (!jpeg.ReadRows(rows.data(), count)) {
            end(false);
            return;
        }
        {
            const std::lock_guard lock(s.mutex);
            s.filled.push_back({block, top, count});
        }
        s.changed.notify_all();
        top += count;
    }
    // Stopped from outside: nothing is delivered any more.
    const bool complete = !stopped && jpeg.FinishBand();
    qCDebug(lcEngine, "decoded %d rows in %.1f ms, %.1f ms of it waiting for the drawing", total,
            clock.nsecsElapsed() / 1e6, waited / 1e6);
    end(complete);
}

bool FittedJpegStream::Deliver(const StripTaker &take)
{
    if (!m_shared || !m_shared->worker.joinable())
        return false;
    Shared &s = *m_shared;
    const QRectF source = s.band.source;
    const int width = m_size.width(), height = m_size.height();
    const int bandRows = s.band.size.height(), bandWidth = s.band.size.width();
    // A band decoded at the screen's size on whole pixels is copied, not drawn.
    const bool copy = source.size() == QSizeF(m_size) && source.x() == std::floor(source.x())
                      && source.y() == std::floor(source.y());
    const double perRow = source.height() / height;
    // Fitted row j is drawn from decoded rows needFrom(j) up to (not including)
    // needUntil(j + 1), smooth-scaling neighbours and Slack included.
    const auto needFrom = [&](int j) {
        return std::clamp(int(std::floor(source.y() + j * perRow)) - Slack, 0, bandRows);
    };
    const auto needUntil = [&](int j) {
        return std::clamp(int(std::ceil(source.y() + j * perRow)) + Slack, 0, bandRows);
    };
    const auto giveUp = [&s] {
        {
            const std::lock_guard lock(s.mutex);
            s.stop = true;
        }
        s.changed.notify_all();
        return false;
    };

    // The decoded rows at hand: [windowTop, windowTop + windowRows) of the band.
    QImage window(bandWidth, BlockRows + 2 * (int(std::ceil(perRow)) + Slack + 1),
                  QImage::Format_RGB32);
    QImage strip(width, std::min(StripRows, height), QImage::Format_RGB32);
    if (window.isNull() || strip.isNull())
        return giveUp();
    int windowTop = 0, windowRows = 0;
    int next = 0; // the first fitted row not handed on yet

    // Draws and hands on the fitted rows whose decoded rows are all at hand.
    const auto drawReady = [&]() {
        const int available = windowTop + windowRows;
        while (next < height) {
            int until = std::min(next + StripRows, height);
            while (until > next && needUntil(until) > available && available < bandRows)
                --until;
            if (until == next)
                return true;
            const int rows = until - next;
            QImage part(strip.bits(), width, rows, strip.bytesPerLine(), QImage::Format_RGB32);
            part.fill(Qt::black);
            const QImage atHand(window.constBits(), bandWidth, windowRows, window.bytesPerLine(),
                                QImage::Format_RGB32);
            QPainter painter(&part);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(0, -next, width, height), atHand,
                              QRectF(source.x(), source.y() - windowTop, source.width(),
                                     source.height()));
            painter.end();
            if (!take(next, part))
                return false;
            next = until;
        }
        return true;
    };

    QElapsedTimer clock;
    clock.start();
    qint64 waited = 0;
    for (;;) {
        Shared::Filled filled;
        bool complete = false, finished = false;
        {
            std::unique_lock lock(s.mutex);
            const qint64 before = clock.nsecsElapsed();
            s.changed.wait(lock, [&s] { return s.finished || !s.filled.empty(); });
            waited += clock.nsecsElapsed() - before;
            if (!s.filled.empty()) {
                filled = s.filled.front();
                s.filled.pop_front();
            } else {
                finished = true;
                complete = s.complete;
            }
        }
        if (finished) {
            if (!complete) {
                qCInfo(lcEngine) << "the picture broke off while it was decoded";
                return false;
            }
            break;
        }
        const QImage &block = s.blocks[std::size_t(filled.block)];
        bool handed = true;
        if (copy) {
            // Fitted row j is decoded row source.y() + j.
            const int first = std::max(filled.top, int(source.y()));
            const int end = std::min(filled.top + filled.rows, int(source.y()) + height);
            if (first < end) {
                const QImage part(block.constScanLine(first - filled.top) + int(source.x()) * 4,
                                  width, end - first, block.bytesPerLine(), QImage::Format_RGB32);
                handed = take(first - int(source.y()), part);
                next = end - int(source.y());
            }
        } else {
            // Rows no fitted row still needs go; the block's rows join the rest.
            const int keep = std::clamp(needFrom(next), windowTop, windowTop + windowRows);
            const int dropped = keep - windowTop;
            const qsizetype line = window.bytesPerLine();
            if (dropped > 0 && windowRows > dropped)
                std::memmove(window.bits(), window.bits() + line * dropped,
                             std::size_t(line) * std::size_t(windowRows - dropped));
            windowRows -= dropped;
            windowTop = keep;
            if (windowRows + filled.rows > window.height()) {
                // Far fewer rows than expected went: keep them all.
                QImage larger(bandWidth, windowRows + filled.rows + BlockRows, QImage::Format_RGB32);
                if (larger.isNull())
                    return giveUp();
                std::memcpy(larger.bits(), window.constBits(), std::size_t(line) * std::size_t(windowRows));
                window = std::move(larger);
            }
            for (int r = 0; r < filled.rows; ++r)
                std::memcpy(window.scanLine(windowRows + r), block.constScanLine(r),
                            std::size_t(bandWidth) * 4);
            windowRows += filled.rows;
        }
        {
            const std::lock_guard lock(s.mutex);
            s.free.push_back(filled.block);
        }
        s.changed.notify_all();
        if (!handed || (!copy && !drawReady()))
            return giveUp();
    }
    s.worker.join();
    // The last block brought the last rows, and with them the last fitted rows were drawn.
    qCDebug(lcEngine, "%s and handed on %d rows in %.1f ms, %.1f ms of it waiting for rows",
            copy ? "copied" : "drew", height, clock.nsecsElapsed() / 1e6, waited / 1e6);
    return next == height;
}
