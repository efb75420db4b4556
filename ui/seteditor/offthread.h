// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace offthread {

// The interface-thread end of one piece of work: a child of the receiver, so it goes with it.
// The result crosses threads in `Slot`, under its own mutex, and the event posted to wake the
// interface thread carries nothing: no object that the worker built is read on the other side
// (the event queue's own lock lives inside Qt).
template<typename Result, typename Done>
class Delivery : public QObject
{
public:
    struct Slot
    {
        std::mutex mutex;
        // Null once the receiver is gone; events are posted to it only under `mutex`.
        Delivery *target = nullptr;
        std::optional<Result> result;
    };

    Delivery(QObject *receiver, Done done)
        : QObject(receiver), m_done(std::move(done)), m_slot(std::make_shared<Slot>())
    {
        m_slot->target = this;
    }
    ~Delivery() override
    {
        const std::lock_guard<std::mutex> guard(m_slot->mutex);
        m_slot->target = nullptr;
    }
    std::shared_ptr<Slot> SharedSlot() const { return m_slot; }

    // On the worker.
    static void Hand(Slot &slot, Result result)
    {
        const std::lock_guard<std::mutex> guard(slot.mutex);
        if (!slot.target)
            return;
        slot.result = std::move(result);
        QCoreApplication::postEvent(slot.target, new QEvent(QEvent::User));
    }

protected:
    void customEvent(QEvent *) override
    {
        std::optional<Result> result;
        {
            const std::lock_guard<std::mutex> guard(m_slot->mutex);
            result.swap(m_slot->result);
        }
        Done done = std::move(m_done);
        deleteLater();
        // Last: done may delete the receiver, and this with it.
        if (result)
            done(std::move(*result));
    }

private:
    Done m_done;
    std::shared_ptr<Slot> m_slot;
};

} // namespace offthread

// Runs work on a thread of its own and hands its result to done on the interface thread, as
// long as receiver still exists. The thread is detached: a listing stuck on a dead network
// mount costs that thread only, never the window, and never holds up the program's exit.
// Called on the interface thread, receiver's thread.
template<typename Work, typename Done>
void RunOffThread(QObject *receiver, Work work, Done done)
{
    using Result = std::decay_t<decltype(work())>;
    using Delivery = offthread::Delivery<Result, Done>;
    auto *delivery = new Delivery(receiver, std::move(done));
    std::thread([slot = delivery->SharedSlot(), work = std::move(work)]() mutable {
        Delivery::Hand(*slot, work());
    }).detach();
}
