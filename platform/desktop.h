// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace platform {

// Runs the outside programs and D-Bus calls of the desktop backends. Tests replace it with
// one that records what would have been run. Used only by the thread that applies the desktop
// (the desktop service's own thread, or the caller's for bare X11).
class DesktopRunner
{
public:
    // Why a program did not finish.
    enum class Stop { NotStarted, TimedOut, Crashed };
    struct Result
    {
        bool finished = false; // started and ended by itself within the time limit
        int exitCode = -1;
        QByteArray standardOutput;
        Stop stop = Stop::NotStarted; // when not finished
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

// The desktops the program knows how to set a wallpaper on. `None` sets nothing (no
// display, or a desktop that is switched off on purpose).
enum class DesktopKind { None, X11, Gnome, Cinnamon, Mate, Plasma, Xfce, Lxqt, Lxde, Sway };

// The lower-case name used in VORELT_DESKTOP_BACKEND and in the log ("x11", "gnome", ...).
QString DesktopKindName(DesktopKind kind);
// The kind of a name as DesktopKindName writes it (any case); nothing for an unknown name.
std::optional<DesktopKind> DesktopKindNamed(const QString &name);

// Why the desktop did not take a picture: the first command of the apply that failed, or the
// backend's own refusal when every command it ran went well (or it runs none).
struct DesktopFailure
{
    enum class Kind { NotStarted, ExitCode, TimedOut, Crashed, BusCall, Refused };
    DesktopKind desktop = DesktopKind::None;
    Kind kind = Kind::Refused;
    QString what;     // the program or bus service; empty for Refused
    int exitCode = 0; // for ExitCode
    // The same desktop, kind and program: the user has been told of it already. The exit code
    // does not count (a program that fails once fails with whatever code it has).
    bool SameKindAs(const DesktopFailure &other) const
    {
        return desktop == other.desktop && kind == other.kind && what == other.what;
    }
};
// What the user reads of a failure, in one sentence.
QString DesktopFailureMessage(const DesktopFailure &failure);

struct DesktopChoice
{
    DesktopKind kind = DesktopKind::None;
    QString reason; // for the log: which variable decided
};
// Whether this session's Wayland compositor offers layer-shell surfaces (zwlr_layer_shell_v1,
// what swaybg draws on); false without an answer within `timeoutMs`.
bool WaylandOffersLayerShell(int timeoutMs = 1000);
// The desktop of this session: VORELT_DESKTOP_BACKEND when it names a known backend (an
// unknown name is warned about and ignored), else XDG_CURRENT_DESKTOP, DESKTOP_SESSION, then in
// a Wayland session SWAYSOCK or a compositor that offers layer-shell (asked through
// `offersLayerShell`, by default WaylandOffersLayerShell), and outside one DISPLAY, in that
// order. A Wayland session never gets the X11 root window: no compositor shows it.
DesktopChoice DetectDesktop(const std::function<bool()> &offersLayerShell = {});

// A picture handed to the desktop strip by strip while it is still being made. Dropped
// without being shown, it leaves the desktop as it was.
class PictureStrips
{
public:
    virtual ~PictureStrips() = default;
    // Rows [top, top + strip.height()) of the picture: RGB32, as wide as the picture.
    virtual bool Add(int top, const QImage &strip) = 0;
};

// One kind of desktop. Every backend shows a picture centred at its own size on black.
class DesktopBackend
{
public:
    virtual ~DesktopBackend() = default;
    // Desktops that do not reload a file under a name they already show get a new name for
    // every change.
    virtual bool CachesByPath() const { return false; }
    // Desktops that cannot show "no picture" are given a black picture instead of " ".
    virtual bool ClearsWithPicture() const { return false; }
    // `file` is a picture or " " (no picture: black). `picture` is the file's content when
    // the caller already decoded it, else null. False when the desktop was left as it was.
    virtual bool Apply(const QString &file, const QImage &picture) = 0;
    // Backends that draw the pixels themselves take them strip by strip while the picture is
    // still being made (`size` is the whole picture's); the others read the file, and give
    // nothing here.
    virtual std::unique_ptr<PictureStrips> StartStrips(QSize) { return nullptr; }
    // Shows `file`, whose every row went to `strips` (made by this backend's StartStrips).
    virtual bool ApplyStrips(const QString &file, PictureStrips &) { return Apply(file, QImage()); }
    // Desktops that can lay one picture over all their monitors as one (its top left at the
    // top left of the monitors' bounding box, no centring per monitor) show a picture of its
    // own on each monitor through one file made of them all.
    virtual bool ShowsSpanned() const { return false; }
    virtual bool ApplySpanned(const QString &file, const QImage &picture)
    {
        return Apply(file, picture);
    }
    // The same strip by strip for a spanned picture of `size` (shown through ApplyStrips).
    virtual std::unique_ptr<PictureStrips> StartSpannedStrips(QSize) { return nullptr; }
    // Desktops that set a picture on each output by the output's name (swaybg) show a
    // picture of its own on each monitor: `files[i]` on `outputs[i]`, black elsewhere.
    virtual bool ShowsPerOutput() const { return false; }
    virtual bool ApplyPerOutput(const QStringList &, const QStringList &) { return false; }
};

// The backend of a kind (for `None` one that changes nothing and reports so).
std::unique_ptr<DesktopBackend> CreateDesktopBackend(DesktopKind kind, DesktopRunner &runner);

// The desktop wallpaper of one session: the profile record and one backend, chosen once.
// Owned by the interface thread. Desktops set through other programs or the bus (every one
// but bare X11, which draws without waiting on anyone) are applied on the service's own
// thread, which alone uses the backend and the runner: the windows never wait for a desktop
// command. Applies keep their order; one asked for while another runs replaces any that has
// not started yet (the latest wins).
class DesktopService
{
public:
    // Tests hand in the kind and a runner that records instead of running.
    DesktopService(DesktopKind kind, std::unique_ptr<DesktopRunner> runner);
    // Lets the apply under way and the one waiting finish (each command has its own time
    // limit), then ends the thread: a program that exits right after a change still shows it.
    ~DesktopService();
    // The desktop detected from this session, with the real programs and bus.
    static std::unique_ptr<DesktopService> ForSession();

    // Makes `file` (or " " for none) the desktop wallpaper: records it (RecordWallpaper),
    // then shows it on the running desktop. False, with the desktop left as it was, when it
    // could not be recorded; a failing desktop is only logged.
    bool SetDeskWallpaper(const QString &file);
    // Only the second half: shows `file` on the running desktop without recording it.
    void ShowDeskWallpaper(const QString &file, const QImage &picture = QImage());
    // The same for a picture whose rows went to `strips` (from StartStrips) as it was made.
    void ShowDeskWallpaper(const QString &file, PictureStrips &strips);
    // Where the desktop takes a picture strip by strip while it is made: strips for a `size`
    // picture; nullptr where the desktop reads the file.
    std::unique_ptr<PictureStrips> StartStrips(QSize size);
    // Whether the desktop can show a picture laid over all the monitors
    // (ShowSpannedWallpaper); the others show one picture, centred on each monitor.
    bool ShowsSpanned() const { return m_spans; }
    // Shows `file` (recorded already), a picture covering the bounding box of every monitor.
    void ShowSpannedWallpaper(const QString &file, const QImage &picture);
    // Whether the desktop shows a picture of its own on each monitor by name (ShowPerOutput):
    // only where this program's screens are the compositor's outputs (on Wayland itself).
    bool ShowsPerOutput() const;
    // Shows `pictures[i]` (exactly its monitor's size) on the output MonitorNames names
    // `outputs[i]`, each through a file of its own; the conversion file is recorded already.
    void ShowPerOutput(const QStringList &outputs, const QList<QImage> &pictures);
    // Where the desktop takes a spanned picture strip by strip while it is made: strips for
    // a `size` picture (shown through ShowDeskWallpaper); nullptr where it reads the file.
    std::unique_ptr<PictureStrips> StartSpannedStrips(QSize size);

    // Waits at most `ms` until every apply asked for so far has been done; false when the
    // time ran out first.
    bool WaitForIdle(int ms);

    // Told of a desktop that did not take a picture, once per kind of failure for the life of
    // the service (the run of the program), on the thread that applied: the service's own,
    // or the caller's for bare X11. Every failure is logged besides. Set before the first apply.
    using FailureReport = std::function<void(const DesktopFailure &)>;
    void SetFailureReport(FailureReport report) { m_report = std::move(report); }

private:
    class FailureWatch;
    // Tells the report of `failure` unless a failure of its kind was told before.
    void Report(const DesktopFailure &failure);

    // Shows `file` on the desktop now, on the thread that owns the backend.
    void ShowNow(const QString &file, const QImage &picture, bool spanned = false);

    DesktopKind m_kind;
    std::unique_ptr<DesktopRunner> m_runner;
    // Between the backend and the runner: notes the first command of an apply that failed.
    std::unique_ptr<FailureWatch> m_watch;
    std::unique_ptr<DesktopBackend> m_backend;
    FailureReport m_report;
    // The kinds told so far; used only by the thread that applies.
    QList<DesktopFailure> m_told;
    bool m_spans = false;
    class ApplyThread;
    std::unique_ptr<ApplyThread> m_thread; // null where applies run on the caller's thread
};

// The primary screen's size and work area in pixels; empty without a screen.
QSize ScreenSize();
QRect WorkAreaPixels();
// Every monitor in device pixels, the primary first, placed as on the virtual screen with the
// top left of their bounding box at 0, 0; empty without a screen.
QList<QRect> MonitorPixels();
// The names of those monitors (the outputs' names on Wayland), in the same order.
QStringList MonitorNames();

} // namespace platform
