// SPDX-License-Identifier: MIT
#include <cstdio>

#include <QElapsedTimer>

#include "benchcommand.h"
#include "core/messages.h"
#include "core/state.h"
#include "platform/paths.h"
#include "sources/picturelist.h"

// list FOLDER PATTERNS ORDER: lists FOLDER as the current folder set with PATTERNS (blank
// separated, one argument) in ORDER (0 as listed, 1 by name, 2 by date), prints the names one
// per line and then the time BuildPictureList took.
static int ListCommand(const QStringList &args)
{
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: vorelt-bench list FOLDER PATTERNS ORDER\n");
        return 2;
    }
    SharedState state;
    state.SetFolder = platform::WithTrailingSlash(args[0]);
    state.SetPatterns = args[1];
    state.SetIsArchive = false;
    const int order = args[2].toInt();

    SilentMessages messages;
    QElapsedTimer timer;
    timer.start();
    BuildPictureList(state, order, messages);
    const double ms = double(timer.nsecsElapsed()) / 1e6;

    QByteArray out;
    for (const PictureEntry &entry : state.PictureList) {
        out += entry.name.toUtf8();
        out += '\n';
    }
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::printf("list_ms=%.2f\n", ms);
    return 0;
}

static BenchRegistration registration("list", ListCommand, BenchGui::NotNeeded);
