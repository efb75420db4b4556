// SPDX-License-Identifier: MIT
#include "app/setreader.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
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
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    QEventLoop *loop = nullptr; // the waiting loop, while it waits
};

} // namespace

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
    std::thread([job, shared = m_shared, work = std::move(work)] {
        work();
        const std::lock_guard<std::mutex> guard(job->mutex);
        job->done = true;
        if (job->abandoned) {
            const std::lock_guard<std::mutex> stuckGuard(shared->mutex);
            --shared->stuck;
            qCInfo(lcSession) << "the set's folder answers again";
        }
        if (job->loop)
            QMetaObject::invokeMethod(job->loop, &QEventLoop::quit, Qt::QueuedConnection);
        job->finished.notify_all();
    }).detach();

    const QDeadlineTimer deadline(m_limitMs);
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
                if (job->done || deadline.hasExpired()) {
                    job->loop = nullptr;
                    break;
                }
                job->loop = &loop;
            }
            timer.start(int(std::max<qint64>(1, deadline.remainingTime())));
            // Also left when the program quits: the loop is entered again until the job is
            // done or the time is up.
            loop.exec();
        }
    } else {
        std::unique_lock<std::mutex> guard(job->mutex);
        job->finished.wait_for(guard, std::chrono::milliseconds(m_limitMs),
                               [&job] { return job->done; });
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
