// SPDX-License-Identifier: MIT
#pragma once

#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QPointer>

// Runs work on a thread of its own and hands its result to done on the interface thread, as
// long as receiver still exists. The thread is detached: a listing stuck on a dead network
// mount costs that thread only, never the window, and never holds up the program's exit.
template<typename Work, typename Done>
void RunOffThread(QObject *receiver, Work work, Done done)
{
    QPointer<QObject> guard(receiver);
    std::thread([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    }).detach();
}
