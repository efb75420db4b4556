// SPDX-License-Identifier: MIT
#include "app/setreader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

struct SetReader::Shared
{
    std::mutex mutex;
    int stuck = 0; // jobs given up on that have not returned yet
};

namespace {

// What a job and the thread waiting for it share.
struct Job
{
    // When the read last got further (monotonic milliseconds).
    std::atomic<qint64> progressAt{0};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    QEventLoop *loop = nullptr; // the waiting loop, while it waits
};

qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The job the current thread runs, on a job's thread only.
thread_local Job *CurrentJob = nullptr;

} // namespace

void NoteSetReadProgress()
{
    if (CurrentJob)
        CurrentJob->progressAt = Now();
}

SetReader::SetReader(int limitMs) : m_limitMs(limitMs), m_shared(std::make_shared<Shared>()) {}

SetReader::~SetReader() = default;

bool SetReader::Stuck() const
{
    const std::lock_guard<std::mutex> guard(m_shared->mutex);
    return m_shared->stuck > 0;
}

bool SetReader::Run(std::function<void()> work, const QString &what)
{
    if (Stuck()) {
        qCWarning(lcSession).noquote()
            << "the set's folder does not answer (an earlier read still waits): given up" << what;
        return false;
    }
    auto job = std::make_shared<Job>();
    job->progressAt = Now();
    std::thread([job, shared = m_shared, work = std::move(work)] {
        CurrentJob = job.get();
        work();
        CurrentJob = nullptr;
        const std::lock_guard<std::mutex> guard(job->mutex);
        job->done = true;
        if (job->abandoned) {
            const std::lock_guard<std::mutex> stuckGuard(shared->mutex);
            --shared->stuck;
            qCInfo(lcSession) << "the set's folder answers again";
        }
        if (job->loop)
            // By name: the event carries nothing this thread wrote (see ThumbnailLoader).
            QMetaObject::invokeMethod(job->loop, "quit", Qt::QueuedConnection);
        job->finished.notify_all();
    }).detach();

    // Left without progress for the whole bound: the read is taken as hung.
    const auto remaining = [this, &job] { return job->progressAt + m_limitMs - Now(); };
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // The interface thread goes on with its events: tray clicks and requests of later
        // starts are answered (as busy) while the read runs.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        for (;;) {
            {
                const std::lock_guard<std::mutex> guard(job->mutex);
                if (job->done || remaining() <= 0) {
                    job->loop = nullptr;
                    break;
                }
                job->loop = &loop;
            }
            timer.start(int(std::max<qint64>(1, remaining())));
            // Also left when the program quits: the loop is entered again until the job is
            // done or the time is up.
            loop.exec();
        }
    } else {
        std::unique_lock<std::mutex> guard(job->mutex);
        for (qint64 left = remaining(); !job->done && left > 0; left = remaining())
            job->finished.wait_for(guard, std::chrono::milliseconds(left), [&job] { return job->done; });
    }

    const std::lock_guard<std::mutex> guard(job->mutex);
    if (job->done)
        return true;
    job->abandoned = true;
    {
        const std::lock_guard<std::mutex> stuckGuard(m_shared->mutex);
        ++m_shared->stuck;
    }
    qCWarning(lcSession).noquote() << "the set's folder does not answer within" << m_limitMs
                                   << "ms: given up" << what;
    return false;
}
