// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <string>

#include <QStringList>

// A command of vorelt-bench: gets its arguments (after the command name), returns the exit
// status. Prints its figures as "name=value" lines, the main figure last.
using BenchCommand = std::function<int(const QStringList &args)>;

std::map<std::string, BenchCommand> &BenchCommands();

struct BenchRegistration
{
    BenchRegistration(const char *name, BenchCommand command)
    {
        BenchCommands()[name] = std::move(command);
    }
};
