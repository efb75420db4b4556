// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds thumbnail jobs on their worker threads until the test lets them go, and counts how
// many have come in and gone out. Every wait is bounded: a job held longer than `limit` goes on
// by itself, so a test of a loader that waits for its workers ends instead of hanging.
class JobGate
{
public:
    explicit JobGate(bool open = true, std::chrono::milliseconds limit = std::chrono::seconds(5))
        : m_open(open), m_limit(limit)
    {
    }

    void Close()
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_open = false;
    }
    void Open()
    {
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Worker side: waits while the gate is closed.
    void Pass()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait_for(guard, m_limit, [this] { return m_open; });
    }
    // Worker side: the job's own work is done.
    void Left()
    {
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            ++m_left;
        }
        m_changed.notify_all();
    }
    // Test side: false when `count` jobs have not arrived (or left) within `wait`.
    bool WaitArrived(int count, std::chrono::milliseconds wait = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_changed.wait_for(guard, wait, [&] { return m_arrived >= count; });
    }
    bool WaitLeft(int count, std::chrono::milliseconds wait = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        return m_changed.wait_for(guard, wait, [&] { return m_left >= count; });
    }
    int Arrived() const
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_arrived;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open;
    std::chrono::milliseconds m_limit;
    int m_arrived = 0;
    int m_left = 0;
};
