// SPDX-License-Identifier: MIT
#include <cstdio>

#include <QElapsedTimer>
#include <QFileInfo>

#include "benchcommand.h"
#include "core/state.h"
#include "engine/wallpaper.h"
#include "platform/desktop.h"
#include "platform/paths.h"

namespace {

struct QuietListener : WallpaperListener
{
    QString caption;
    void WallpaperShown(const QString &c, const QString &) override { caption = c; }
    void EnableTimer() override { }
};

// vorelt-bench monitors PICTURE...: one change as the session makes it with a picture per
// monitor on this display: one picture per monitor (the pictures given, in turn) fitted and
// composed when there are several monitors, the first picture alone on one. The desktop has
// the picture when the change returns (the X11 backend draws on this thread).
int Monitors(const QStringList &args)
{
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: vorelt-bench monitors PICTURE...\n");
        return 2;
    }
    SharedState state;
    state.WindowsDir = platform::WindowsDir();
    state.WorkFolder = platform::WorkFolder();
    QuietListener listener;
    WallpaperEngine engine(state, listener);
    const int count = engine.MonitorCount();
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(QFileInfo(args[i % args.size()]).absoluteFilePath());
    const FitOptions fit = FitOptionsSetting();
    QElapsedTimer timer;
    timer.start();
    if (count > 1)
        engine.SetWallpapers(paths, fit);
    else
        engine.ApplyWallpaper(paths.first(), fit);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("monitors=%d\n", count);
    std::printf("shown=%s\n", listener.caption.isEmpty() ? "no" : "yes");
    std::printf("change_ms=%.1f\n", ms);
    return listener.caption.isEmpty() ? 1 : 0;
}

BenchRegistration registration("monitors", Monitors);

} // namespace
