// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>

#include "benchcommand.h"
#include "engine/wallpaperdecode.h"
#include "platform/heap.h"

std::map<std::string, BenchEntry> &BenchCommands()
{
    // A function-local static, so the BenchRegistration constructors of other files can fill it
    // during static initialisation, whatever order those files are initialised in.
    static std::map<std::string, BenchEntry> commands;
    return commands;
}

long ProcStatusKb(const char *name)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    const std::size_t length = std::strlen(name);
    // A line counts only when the name is followed directly by ":", so "VmRSS" never matches a
    // longer key; atol skips the blanks and stops at " kB", and a later match overwrites an
    // earlier one.
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
            kb = std::atol(line + length + 1);
    std::fclose(status);
    return kb;
}

int main(int argc, char *argv[])
{
    // As the program does.
    platform::LimitHeapArenas();
    const auto &commands = BenchCommands();
    const auto it = argc < 2 ? commands.end() : commands.find(argv[1]);
    // An unknown or missing command still gets a QApplication.
    const bool gui = it == commands.end() || it->second.needsGui;
    const std::unique_ptr<QCoreApplication> app =
        gui ? std::make_unique<QApplication>(argc, argv)
            : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
    InstallDecodeLimits();
    QStringList args = QCoreApplication::arguments().mid(1);
    if (it == commands.end()) {
        std::fprintf(stderr, "usage: vorelt-bench COMMAND [ARGS...]\ncommands:");
        for (const auto &entry : commands)
            std::fprintf(stderr, " %s", entry.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // arguments() starts with the program, which mid(1) dropped; this drops the command name,
    // leaving the command's own arguments.
    args.removeFirst();
    return it->second.run(args);
}
