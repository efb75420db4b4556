// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include "engine/thumbnails.h"

// Makes thumbnails on worker threads, in the order they were asked for, and hands each one
// to the thread that owns the loader as it arrives. Whatever is still queued can be dropped
// at any time; a picture already being made is finished first. Destroying the loader waits
// for those, so nothing arrives after it is gone.
class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        int index = 0;
        ThumbnailRequest request;
    };

    // `workers` 0: one per core.
    explicit ThumbnailLoader(int workers = 0, QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    // Replaces what is queued by these jobs, taken first to last.
    void Load(std::vector<Job> jobs);
    // Drops everything queued.
    void Cancel();
    // True while a job is queued or being made.
    bool Busy() const;
    // True while thumbnail `index` is queued or being made.
    bool Pending(int index) const;
    int Workers() const { return m_workers; }

Q_SIGNALS:
    // A null image: the picture could not be shown.
    void Loaded(int index, const QImage &thumbnail);
    // Nothing is queued or being made any more.
    void Finished();

private:
    void RunWorker(int worker);
    void Deliver(int index, const QImage &thumbnail);

    struct Queue
    {
        mutable std::mutex mutex;
        std::deque<Job> jobs;
        std::unordered_set<int> queued;
        std::unordered_set<int> running;
        std::vector<bool> workerBusy;
    };
    Queue m_queue;
    int m_workers = 1;
    QThreadPool m_pool;
};
