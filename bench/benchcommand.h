// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <string>

#include <QStringList>

// A command of vorelt-bench: gets its arguments (after the command name), returns the exit
// status. Prints its figures as "name=value" lines, the main figure last.
using BenchCommand = std::function<int(const QStringList &args)>;

// Commands that draw or ask the screen run under a QGuiApplication; the others under a
// QCoreApplication, so their process time holds no GUI start-up.
struct BenchEntry
{
    BenchCommand run;
    bool needsGui = true;
};
std::map<std::string, BenchEntry> &BenchCommands();

enum class BenchGui { Needed, NotNeeded };

struct BenchRegistration
{
    BenchRegistration(const char *name, BenchCommand command, BenchGui gui = BenchGui::Needed)
    {
        BenchCommands()[name] = {std::move(command), gui == BenchGui::Needed};
    }
};

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when missing.
long ProcStatusKb(const char *name);
