// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include "core/messages.h"

// Records the messages that would have been shown, for tests to check text and count.
class RecordingMessages final : public MessageSink
{
public:
    void Critical(const QString &text) override { critical << text; }
    void Warning(const QString &text) override { warning << text; }
    QStringList critical, warning;
};
