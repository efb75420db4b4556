// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcSession)

// How long the interface thread waits for a read of a set's folder or archive to move on: a
// mount that has not answered by then is taken as one that stopped answering. A read that
// says it moves on (NoteSetReadProgress) is waited for as long as it does: a large picture on
// a slow but working share is copied whole.
inline constexpr int SetAnswerLimitMs = 5000;

// Called by a read on its own thread each time it got further (a block of a file copied): the
// wait for it starts again. Does nothing on any other thread.
void NoteSetReadProgress();

// Reads a set's folder or archive where a read that never returns (a network or FUSE mount
// whose server went away) blocks only that read: each job runs on a thread of its own, and the
// caller waits for it at most a bound, with its event loop running, so the tray, the windows
// and the socket keep answering meanwhile. A job that has not finished by then is given up:
// its thread is left behind, and what it returns later is thrown away (the bound counts from
// the read's last progress). Until it has returned,
// further jobs are given up at once instead of piling up behind it.
//
// Threads: the reader belongs to the interface thread (every member function). Its job threads
// are detached; they share only the job's own state with it, so a job still stuck when the
// reader (or the program) ends keeps that state alive by itself and touches nothing else. A
// job must therefore own everything it reads and writes (copies, never references).
class SetReader
{
public:
    explicit SetReader(int limitMs = SetAnswerLimitMs);
    ~SetReader();
    SetReader(const SetReader &) = delete;
    SetReader &operator=(const SetReader &) = delete;

    int LimitMs() const { return m_limitMs; }

    // `read` on a thread of its own; its result once it has finished within the bound, nothing
    // (with a log line naming `what`) when it did not, or when an earlier read still hangs.
    template <class T>
    std::optional<T> Read(std::function<T()> read, const QString &what)
    {
        auto result = std::make_shared<std::optional<T>>();
        if (!Run([read = std::move(read), result] { *result = read(); }, what))
            return std::nullopt;
        return std::move(*result);
    }

    // True while a read given up on has not returned yet.
    bool Stuck() const;

private:
    struct Shared;
    bool Run(std::function<void()> job, const QString &what);

    int m_limitMs;
    std::shared_ptr<Shared> m_shared;
};
