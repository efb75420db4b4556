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
    void EnableTimer() override {}
};

// vorelt-bench apply PICTURE: applies PICTURE with the settings store and the desktop of
// this environment. The desktop has the picture when ApplyWallpaper returns (the X11
// backend waits for the server), so the time covers decoding, fitting, writing and showing.
int Apply(const QStringList &args)
{
    if (args.size() != 1 || !QFileInfo(args.first()).isFile()) {
        std::fprintf(stderr, "usage: vorelt-bench apply PICTURE\n");
        return 2;
    }
    SharedState state;
    state.WindowsDir = platform::WindowsDir();
    state.WorkFolder = platform::WorkFolder();
    QuietListener listener;
    WallpaperEngine engine(state, listener);
    QElapsedTimer timer;
    timer.start();
    engine.ApplyWallpaper(QFileInfo(args.first()).absoluteFilePath());
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("backend=%s\n", qPrintable(platform::DesktopKindName(platform::DetectDesktop().kind)));
    std::printf("shown=%s\n", listener.caption.isEmpty() ? "no" : "yes");
    std::printf("apply_ms=%.1f\n", ms);
    return listener.caption.isEmpty() ? 1 : 0;
}

BenchRegistration registration("apply", Apply);

} // namespace
