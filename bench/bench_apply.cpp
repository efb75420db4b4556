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

// Starts the peak resident size afresh at the current size, so the peak measured afterwards
// belongs to the apply alone and not to the start-up.
void ResetPeakMemory()
{
    if (FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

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
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    const FitOptions fit = FitOptionsSetting();
    ResetPeakMemory();
    const long startKb = ProcStatusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    engine.ApplyWallpaper(path, fit);
    const double ms = timer.nsecsElapsed() / 1e6;
    const long peakKb = ProcStatusKb("VmHWM");
    std::printf("backend=%s\n", qPrintable(platform::DesktopKindName(platform::DetectDesktop().kind)));
    std::printf("shown=%s\n", listener.caption.isEmpty() ? "no" : "yes");
    std::printf("start_kb=%ld\npeak_kb=%ld\npeak_above_start_kb=%ld\n", startKb, peakKb,
                peakKb - startKb);
    std::printf("apply_ms=%.1f\n", ms);
    return listener.caption.isEmpty() ? 1 : 0;
}

BenchRegistration registration("apply", Apply);

} // namespace
