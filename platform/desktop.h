// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace platform {

// Runs the outside programs and D-Bus calls of the desktop backends. Tests replace it with
// one that records what would have been run.
class DesktopRunner
{
public:
    struct Result
    {
        bool finished = false; // started and ended by itself within the time limit
        int exitCode = -1;
        QByteArray standardOutput;
    };
    virtual ~DesktopRunner() = default;

    // Runs a program to its end; killed after about ten seconds.
    virtual Result Run(const QString &program, const QStringList &arguments);
    // Starts a program that keeps running on its own (swaybg); its process id, 0 on failure.
    virtual qint64 StartDetached(const QString &program, const QStringList &arguments);
    // Ends a process started earlier, only while it still is `programName`.
    virtual bool Terminate(qint64 pid, const QString &programName);
    // A method call on the session bus, waiting about ten seconds for the reply.
    virtual bool CallDBus(const QString &service, const QString &path, const QString &interface,
                          const QString &method, const QVariantList &arguments,
                          QVariantList *reply = nullptr);
};

// One kind of desktop. Every backend shows a picture centred at its own size on black.
class DesktopBackend
{
public:
    virtual ~DesktopBackend() = default;
    virtual QString Name() const = 0;
    // Desktops that do not reload a file under a name they already show get a new name for
    // every change.
    virtual bool CachesByPath() const { return false; }
    // Desktops that cannot show "no picture" are given a black picture instead of " ".
    virtual bool ClearsWithPicture() const { return false; }
    // `file` is a picture or " " (no picture: black). `picture` is the file's content when
    // the caller already decoded it, else null. False when the desktop was left as it was.
    virtual bool Apply(const QString &file, const QImage &picture) = 0;
};

// The backend for this session: VORELT_DESKTOP_BACKEND when set, else from
// XDG_CURRENT_DESKTOP, DESKTOP_SESSION, WAYLAND_DISPLAY/SWAYSOCK and DISPLAY.
// One of x11, gnome, cinnamon, mate, plasma, xfce, lxqt, sway, none.
QString DetectDesktopBackend();
std::unique_ptr<DesktopBackend> CreateDesktopBackend(const QString &name, DesktopRunner &runner);

// Makes `file` (or " " for none) the desktop wallpaper: records it (RecordWallpaper), then
// shows it on the running desktop. False, with the desktop left as it was, when it could not
// be recorded; a failing desktop is not reported.
bool SetDeskWallpaper(const QString &file, const QImage &picture = QImage());
// Only the second half: shows `file` on the running desktop without recording it.
void ShowDeskWallpaper(const QString &file, const QImage &picture = QImage());

// Tests: the runner the desktop service uses (null: the real one).
void SetDesktopRunnerForTesting(DesktopRunner *runner);

// The primary screen's size and work area in pixels; empty without a screen.
QSize ScreenSize();
QRect WorkAreaPixels();

} // namespace platform
