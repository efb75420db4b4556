// SPDX-License-Identifier: MIT
#include "engine/thumbnailloader.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include <QFile>
#include <QPointer>
#include <QThread>

// The queue between the loader and its workers. Any thread, guarded by `mutex`, except the
// two noted otherwise. Owned jointly by the loader and every worker still running: it lives
// until the last of them lets go.
struct ThumbnailLoader::Shared
{
    // Set before the first worker starts, read-only afterwards.
    MakeFunction make;
    // Any thread, lock-free: read by each job as it starts.
    std::atomic<bool> cacheOn{false};

    mutable std::mutex mutex;
    std::deque<Job> jobs;
    std::unordered_set<int> queued;
    std::unordered_set<int> running;
    // Made and waiting for the interface thread, oldest first.
    std::deque<std::pair<int, QImage>> done;
    std::unordered_set<int> doneIndexes;
    int workersRunning = 0;
    // The loader, until it is destroyed; events are posted to it only under `mutex`, so none
    // is posted once it is gone (and Qt drops those posted before).
    ThumbnailLoader *owner = nullptr;
    // A Deliver is posted and has not run yet.
    bool deliverPosted = false;

    // With `mutex` held.
    void PostDeliver()
    {
        if (!owner || deliverPosted)
            return;
        deliverPosted = true;
        ThumbnailLoader *loader = owner;
        QMetaObject::invokeMethod(loader, "Deliver", Qt::QueuedConnection);
    }
};

namespace {

// Numbers naming each running worker's private extraction folder, unique in the process: a
// worker of a closed browser may still be running when the next browser's workers start.
// Never destroyed, so a worker ending while the program exits finds it still there.
class WorkerNumbers
{
public:
    static WorkerNumbers &Instance()
    {
        static auto *numbers = new WorkerNumbers;
        return *numbers;
    }
    int Take()
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        int number = 0;
        while (m_used.count(number))
            ++number;
        m_used.insert(number);
        return number;
    }
    void Give(int number)
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_used.erase(number);
    }

private:
    std::mutex m_mutex;
    std::set<int> m_used;
};

} // namespace

ThumbnailLoader::ThumbnailLoader(int workers, QObject *parent, MakeFunction make)
    : QObject(parent), m_shared(std::make_shared<Shared>()),
      m_workers(workers > 0 ? workers : std::max(1, QThread::idealThreadCount()))
{
    m_shared->make = make ? std::move(make) : MakeFunction(LoadThumbnail);
    m_shared->owner = this;
}

ThumbnailLoader::~ThumbnailLoader()
{
    // No wait: the workers finish their pictures on their own and find nobody to tell.
    const std::lock_guard<std::mutex> guard(m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->jobs.clear();
    m_shared->queued.clear();
    m_shared->done.clear();
    m_shared->doneIndexes.clear();
}

void ThumbnailLoader::Load(std::vector<Job> jobs)
{
    int start = 0;
    {
        const std::lock_guard<std::mutex> guard(m_shared->mutex);
        Shared &shared = *m_shared;
        shared.jobs.clear();
        shared.queued.clear();
        for (Job &job : jobs) {
            if (shared.running.count(job.index) || shared.doneIndexes.count(job.index)
                || !shared.queued.insert(job.index).second)
                continue;
            shared.jobs.push_back(std::move(job));
        }
        start = std::min(m_workers - shared.workersRunning, int(shared.jobs.size()));
        start = std::max(start, 0);
        shared.workersRunning += start;
        m_finishOwed = true;
        // With nothing to make the end is reported from here.
        shared.PostDeliver();
    }
    // Detached threads rather than a pool: a pool would have to be waited for by somebody,
    // and Qt's global pool is waited for when the application object goes, so one picture
    // that does not answer would hold up the exit.
    for (int i = 0; i < start; ++i) {
        try {
            std::thread(&ThumbnailLoader::RunWorker, m_shared).detach();
        } catch (const std::system_error &) {
            const std::lock_guard<std::mutex> guard(m_shared->mutex);
            --m_shared->workersRunning;
        }
    }
    bool none = false;
    {
        const std::lock_guard<std::mutex> guard(m_shared->mutex);
        none = m_shared->workersRunning == 0 && !m_shared->jobs.empty();
    }
    if (none) {
        // Not one thread could be had: what is queued would never be made.
        Cancel();
    }
}

void ThumbnailLoader::Cancel()
{
    const std::lock_guard<std::mutex> guard(m_shared->mutex);
    m_shared->jobs.clear();
    m_shared->queued.clear();
    m_finishOwed = true;
    m_shared->PostDeliver();
}

void ThumbnailLoader::SetCacheOn(bool on)
{
    m_shared->cacheOn.store(on);
}

bool ThumbnailLoader::Busy() const
{
    const std::lock_guard<std::mutex> guard(m_shared->mutex);
    return !m_shared->jobs.empty() || !m_shared->running.empty() || !m_shared->done.empty();
}

bool ThumbnailLoader::Pending(int index) const
{
    const std::lock_guard<std::mutex> guard(m_shared->mutex);
    return m_shared->queued.count(index) || m_shared->running.count(index)
           || m_shared->doneIndexes.count(index);
}

void ThumbnailLoader::RunWorker(std::shared_ptr<Shared> shared)
{
    const int number = WorkerNumbers::Instance().Take();
    for (;;) {
        Job job;
        {
            const std::lock_guard<std::mutex> guard(shared->mutex);
            if (shared->jobs.empty() || !shared->owner) {
                --shared->workersRunning;
                break;
            }
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
            shared->queued.erase(job.index);
            shared->running.insert(job.index);
        }
        job.request.worker = number;
        job.request.cacheOn = shared->cacheOn.load();
        QImage thumbnail = shared->make(job.request);
        if (job.request.cacheOn && !shared->cacheOn.load()) {
            // The switch went off while this picture was made: the user's deletion may
            // have come before this write.
            ThumbnailCacheFileOf(job.request).Remove();
        }
        const std::lock_guard<std::mutex> guard(shared->mutex);
        // From `running` to `done` in one step: the owner never sees it in neither.
        shared->running.erase(job.index);
        if (shared->owner) {
            shared->done.emplace_back(job.index, std::move(thumbnail));
            shared->doneIndexes.insert(job.index);
            shared->PostDeliver();
        }
    }
    WorkerNumbers::Instance().Give(number);
}

void ThumbnailLoader::Deliver()
{
    {
        const std::lock_guard<std::mutex> guard(m_shared->mutex);
        m_shared->deliverPosted = false;
    }
    const QPointer<ThumbnailLoader> self(this);
    for (;;) {
        std::pair<int, QImage> result;
        {
            const std::lock_guard<std::mutex> guard(m_shared->mutex);
            if (m_shared->done.empty()) {
                if (!m_shared->jobs.empty() || !m_shared->running.empty())
                    return;
                break;
            }
            result = std::move(m_shared->done.front());
            m_shared->done.pop_front();
            m_shared->doneIndexes.erase(result.first);
        }
        // One at a time, nothing held back here: a receiver that lets events run meets a
        // nested Deliver, which goes on with the next result.
        Q_EMIT Loaded(result.first, result.second);
        if (!self)
            return;
    }
    if (m_finishOwed) {
        m_finishOwed = false;
        Q_EMIT Finished();
    }
}
