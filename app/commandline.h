// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/instancechannel.h"

// What the command line asks for. At most one option is ours; the options of Qt itself that a
// session manager or a user may add (-session id, -display name...) are left to Qt.
struct CommandLine
{
    enum class Action { Run, Help, Version, Invalid };
    Action action = Action::Run;
    // The request for the running instance (or for this start); none: a plain start.
    std::optional<platform::InstanceRequest> request;
    // For Invalid: the message, in the user's words.
    QString error;
};

// arguments: the command line without the program's name.
CommandLine ParseCommandLine(const QStringList &arguments);

QString UsageText();
QString VersionText();
