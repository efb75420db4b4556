// SPDX-License-Identifier: MIT
#include <cstdio>

#include <QGuiApplication>

#include "benchcommand.h"

std::map<std::string, BenchCommand> &BenchCommands()
{
    static std::map<std::string, BenchCommand> commands;
    return commands;
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
    QStringList args = app.arguments().mid(1);
    const auto &commands = BenchCommands();
    const auto it = args.isEmpty() ? commands.end() : commands.find(args.first().toStdString());
    if (it == commands.end()) {
        std::fprintf(stderr, "usage: vorelt-bench COMMAND [ARGS...]\ncommands:");
        for (const auto &entry : commands)
            std::fprintf(stderr, " %s", entry.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    args.removeFirst();
    return it->second(args);
}
