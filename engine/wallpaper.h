// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QRect>
#include <QHash>
#include <QString>
#include <QStringList>

#include "core/state.h"
#include "engine/fit.h"
#include "platform/desktop.h"

class WallpaperPicture;
namespace platform {
class CheckedSaveFile;
}

// What the wallpaper engine tells the main window.
class WallpaperListener
{
public:
    virtual ~WallpaperListener() = default;
    // lbName's caption (ampersands already doubled; "" when no wallpaper is shown) and the
    // tray tip (WallpaperTip(caption), or the application title).
    virtual void WallpaperShown(const QString &caption, const QString &trayTip) = 0;
    // Every application switches the periodic timer (Timer1) on.
    virtual void EnableTimer() = 0;
};

// Turns pictures into the desktop wallpaper: extraction of archive members, conversion to a
// BMP in WorkFolder, fitting to the screen, and the desktop service. Used on the interface
// thread only (its desktop service applies on a thread of its own).
class WallpaperEngine
{
public:
    // Without a desktop service, the one detected from this session.
    WallpaperEngine(SharedState &state, WallpaperListener &listener,
                    std::unique_ptr<platform::DesktopService> desktop = nullptr);

    // A picture of the current set: SetFolder + name (for an archive set a member name),
    // fitted as `fit` says (the caller reads the settings).
    void SetWallpaper(const QString &path, const FitOptions &fit);
    // A real file, or "" for no picture at all.
    void ApplyWallpaper(const QString &path, const FitOptions &fit);
    // Pictures of the current set (as SetWallpaper takes them), the primary monitor's first,
    // then one for each other monitor in MonitorPixels' order: each fitted to its own monitor,
    // all in one conversion file covering every monitor (and a file per monitor for desktops
    // that set one per output). Where there is one monitor, or the desktop can neither lay a
    // picture over them all nor set one per output, the first picture as SetWallpaper shows it.
    void SetWallpapers(const QStringList &paths, const FitOptions &fit);
    // How long SetWallpapers waits for the other monitors' pictures once the primary's is
    // ready; one that is not ready by then gives up the change (the desktop, the profile and
    // the conversion file stay as they were).
    void SetOtherMonitorsWait(std::chrono::milliseconds bound) { m_othersWait = bound; }
    // As SetWallpapers, for real files copied (or extracted) out of the current set beforehand,
    // with the set's own file names: a set's folder that may stop answering is read elsewhere,
    // and Refit fits these copies again instead of reading the set.
    // `originals`: for a folder set, the set's own file of each copy: a BMP shown as it is
    // is handed to the desktop (and recorded) by that name, the copy is only what is read.
    void SetCopiedWallpapers(const QStringList &files, const FitOptions &fit,
                             const QStringList &originals = {});
    // The files the desktop shows now as they were read (copies out of the set included).
    QStringList ShownFiles() const { return m_shown.paths; }
    // How many pictures SetWallpapers shows now: one per monitor where the desktop can show
    // them, else one.
    int MonitorCount() const;
    // The monitors changed: the pictures shown last are fitted again to the new layout, with
    // `perMonitor` one for each monitor (the extra monitors of a larger layout take them again
    // from the first), else the primary's alone.
    void Refit(const FitOptions &fit, bool perMonitor);
    // The desktop may take the picture after ApplyWallpaper returned (it is applied on the
    // desktop service's own thread): waits at most `ms` until it has; false when time ran out.
    bool WaitForDesktop(int ms) { return m_desktop->WaitForIdle(ms); }
    // At start: shows on the desktop the file the profile names, so that a run killed between
    // recording a wallpaper and showing it leaves them disagreeing only until the next start.
    // Nothing when that is no file (" " or a missing one).
    void ShowRecordedWallpaper();

private:
    // Fits a JPEG while it is decoded, writing the conversion file into `bmp` (finished, not
    // yet in place) and handing the rows to the desktop's `strips` where it takes them. False,
    // with nothing left behind, when the picture is refused or the file cannot be written.
    bool WriteStreamed(WallpaperPicture &source, const std::optional<FitResult> &fit,
                       platform::CheckedSaveFile &bmp,
                       std::unique_ptr<platform::PictureStrips> &strips);
    // Tells the main window the name of `path`, or that no picture is shown ("").
    void ShowName(const QString &path);

    // ApplyWallpaper without remembering the file for Refit.
    void ApplyFile(const QString &path, const FitOptions &fit);
    // Composes and shows `files` (real files), one per monitor; false when it showed nothing.
    bool ApplyComposed(const QStringList &files, const QString &primaryPath,
                       const QList<QRect> &monitors, const FitOptions &fit);

    // What was asked to be shown last, for Refit.
    struct Shown
    {
        QStringList paths;
        bool ofSet = false; // paths of the current set (archive members extracted again)
        bool copies = false; // copies out of the set: real files, never extracted
    };
    Shown m_shown;
    // A decode that takes this long hangs on its file (a dead network share, say).
    std::chrono::milliseconds m_othersWait{10000};
    bool m_copies = false; // the paths being shown are copies out of the set
    // Copy -> the set's own file, for the copies shown now (folder sets only).
    QHash<QString, QString> m_originals;
    SharedState &m_state;
    WallpaperListener &m_listener;
    std::unique_ptr<platform::DesktopService> m_desktop;
};

// For tests: `hook` runs on each other monitor's decode thread before it opens its file
// (nothing to clear it); and how many of those threads are still running (ones given up on
// end by themselves).
void SetMonitorDecodeHook(std::function<void(const QString &file)> hook);
int MonitorDecodesRunning();

// An archive set's picture path (SetFolder + member, as the list names it) as the member name
// the archive knows, its folders inside the archive kept: "a/sea.jpg" and "b/sea.jpg" are two.
QString ArchiveMemberOf(const SharedState &state, const QString &path);
// The name an extracted member is shown under: a BMP member takes "BM~" for its last three
// characters, so it is always converted and never used in place (it is deleted after).
QString ShownMemberName(const QString &extracted);

// The file name (no folder) of the current wallpaper as the profile file records it, or ""
// when it records none or that file no longer exists.
QString ReadCurrentWallpaper();
