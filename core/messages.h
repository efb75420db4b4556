// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// How code below the windows shows the user a modal message: the windows implement it with
// message boxes (application title as title, the icon named by the function, an OK button),
// tests with a recorder. Lines are separated by "\n".
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void Critical(const QString &text) = 0;
    virtual void Warning(const QString &text) = 0;
};

// Shows nothing; for callers that have no windows (the benchmark tool, tests).
class SilentMessages final : public MessageSink
{
public:
    void Critical(const QString &) override {}
    void Warning(const QString &) override {}
};
