// SPDX-License-Identifier: MIT
#include "engine/thumbnailloader.h"

#include <algorithm>

#include <QThread>

ThumbnailLoader::ThumbnailLoader(int workers, QObject *parent)
    : QObject(parent), m_workers(workers > 0 ? workers : std::max(1, QThread::idealThreadCount()))
{
    m_pool.setMaxThreadCount(m_workers);
    m_queue.workerBusy.assign(std::size_t(m_workers), false);
}

ThumbnailLoader::~ThumbnailLoader()
{
    Cancel();
    m_pool.waitForDone();
}

void ThumbnailLoader::Load(std::vector<Job> jobs)
{
    std::vector<int> idle;
    {
        const std::lock_guard<std::mutex> guard(m_queue.mutex);
        m_queue.jobs.clear();
        m_queue.queued.clear();
        for (Job &job : jobs) {
            if (m_queue.running.count(job.index) || !m_queue.queued.insert(job.index).second)
                continue;
            m_queue.jobs.push_back(std::move(job));
        }
        for (int worker = 0; worker < m_workers && idle.size() < m_queue.jobs.size(); ++worker) {
            if (!m_queue.workerBusy[std::size_t(worker)]) {
                m_queue.workerBusy[std::size_t(worker)] = true;
                idle.push_back(worker);
            }
        }
    }
    for (int worker : idle)
        m_pool.start([this, worker] { RunWorker(worker); });
    if (!Busy())
        QMetaObject::invokeMethod(this, [this] { Deliver(-1, {}); }, Qt::QueuedConnection);
}

void ThumbnailLoader::Cancel()
{
    {
        const std::lock_guard<std::mutex> guard(m_queue.mutex);
        m_queue.jobs.clear();
        m_queue.queued.clear();
    }
    // With nothing in hand no worker will report the end: report it here.
    QMetaObject::invokeMethod(this, [this] { Deliver(-1, {}); }, Qt::QueuedConnection);
}

bool ThumbnailLoader::Busy() const
{
    const std::lock_guard<std::mutex> guard(m_queue.mutex);
    return !m_queue.jobs.empty() || !m_queue.running.empty();
}

bool ThumbnailLoader::Pending(int index) const
{
    const std::lock_guard<std::mutex> guard(m_queue.mutex);
    return m_queue.queued.count(index) || m_queue.running.count(index);
}

void ThumbnailLoader::RunWorker(int worker)
{
    for (;;) {
        Job job;
        {
            const std::lock_guard<std::mutex> guard(m_queue.mutex);
            if (m_queue.jobs.empty()) {
                m_queue.workerBusy[std::size_t(worker)] = false;
                return;
            }
            job = std::move(m_queue.jobs.front());
            m_queue.jobs.pop_front();
            m_queue.queued.erase(job.index);
            m_queue.running.insert(job.index);
        }
        job.request.worker = worker;
        const QImage thumbnail = LoadThumbnail(job.request);
        const int index = job.index;
        // Posted before the index leaves `running`, so the owner never sees it neither
        // pending nor delivered.
        QMetaObject::invokeMethod(
            this, [this, index, thumbnail] { Deliver(index, thumbnail); }, Qt::QueuedConnection);
        bool idle = false;
        {
            const std::lock_guard<std::mutex> guard(m_queue.mutex);
            m_queue.running.erase(index);
            idle = m_queue.jobs.empty() && m_queue.running.empty();
        }
        // The delivery above may have found this job still running: tell the end again.
        if (idle)
            QMetaObject::invokeMethod(this, [this] { Deliver(-1, {}); }, Qt::QueuedConnection);
    }
}

void ThumbnailLoader::Deliver(int index, const QImage &thumbnail)
{
    if (index >= 0)
        Q_EMIT Loaded(index, thumbnail);
    if (!Busy())
        Q_EMIT Finished();
}
