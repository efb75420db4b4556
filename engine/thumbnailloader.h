// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QObject>

#include "engine/thumbnails.h"

// Makes thumbnails on worker threads, in the order they were asked for, and hands each one
// to the thread that owns the loader as it arrives. Whatever is still queued can be dropped
// at any time; a picture already being made cannot be stopped.
//
// Threads: the loader itself belongs to the interface thread (every member function, every
// signal). Its workers are detached threads that share the queue with it; destroying the
// loader only cancels: a worker still reading a picture that does not answer (a hung network
// mount) keeps the shared queue alive until it returns, then delivers nothing and ends. So
// neither closing the browser nor leaving the program ever waits for a picture.
class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        int index = 0;
        // `cacheOn` and `worker` are filled in when the job starts.
        ThumbnailRequest request;
    };
    // Makes one thumbnail; called on a worker thread. Tests pass their own to hold a worker.
    using MakeFunction = std::function<QImage(const ThumbnailRequest &)>;

    // `workers` 0: one per core. `make` empty: LoadThumbnail.
    explicit ThumbnailLoader(int workers = 0, QObject *parent = nullptr, MakeFunction make = {});
    ~ThumbnailLoader() override;

    // Replaces what is queued by these jobs, taken first to last. A job for a picture being
    // made, or made and not handed over yet, is left out: its result is on its way.
    void Load(std::vector<Job> jobs);
    // Drops everything queued; the pictures in hand are still handed over.
    void Cancel();
    // The thumbnail cache switch as jobs see it when they start. A job that wrote its cache
    // file while the switch went off removes that file again.
    void SetCacheOn(bool on);
    // True while a job is queued, being made, or made and not yet handed over.
    bool Busy() const;
    // True while thumbnail `index` is queued, being made, or not yet handed over.
    bool Pending(int index) const;
    int Workers() const { return m_workers; }

Q_SIGNALS:
    // A null image: the picture could not be shown.
    void Loaded(int index, const QImage &thumbnail);
    // Everything asked for since the last Load or Cancel was handed over or dropped.
    void Finished();

private:
    struct Shared;
    static void RunWorker(std::shared_ptr<Shared> shared);
    // Posted by the workers by name: the event carries nothing of theirs, so all they hand over
    // crosses under the shared mutex, where ThreadSanitizer sees it.
    Q_INVOKABLE void Deliver();

    // Shared with the workers; see the type for its rules.
    std::shared_ptr<Shared> m_shared;
    int m_workers = 1;
    // Interface thread only: a Finished is owed for the last Load or Cancel.
    bool m_finishOwed = false;
};
