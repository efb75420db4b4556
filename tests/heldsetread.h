// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>

#include <QString>

#include "jobgate.h"
#include "sources/picturelist.h"

// Holds the set reads named `what` ("list", "cache files" or a picture's name) at a gate, as a
// mount that stopped answering holds them, for at most `limit`; Release lets them go. The
// probe goes, and the gate opens, when the test ends.
class HeldSetRead
{
public:
    explicit HeldSetRead(const QString &what, std::chrono::milliseconds limit = std::chrono::seconds(4))
        : m_gate(std::make_shared<JobGate>(false, limit))
    {
        SetSetReadProbe([gate = m_gate, what](const QString &read) {
            if (read == what)
                gate->Pass();
        });
    }
    ~HeldSetRead()
    {
        SetSetReadProbe({});
        m_gate->Open();
    }
    HeldSetRead(const HeldSetRead &) = delete;
    HeldSetRead &operator=(const HeldSetRead &) = delete;

    void Release() { m_gate->Open(); }
    JobGate &Gate() { return *m_gate; }

private:
    std::shared_ptr<JobGate> m_gate;
};
