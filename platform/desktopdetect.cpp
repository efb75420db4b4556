// SPDX-License-Identifier: MIT
#include <array>

#include "platform/desktopbackends.h"
#include "platform/patternmatch.h"

namespace platform {

Q_LOGGING_CATEGORY(lcDesktop, "vorelt.desktop", QtWarningMsg)

namespace {

struct KindName
{
    DesktopKind kind;
    const char *name;
};
constexpr std::array<KindName, 10> KindNames{{
    {DesktopKind::None, "none"},
    {DesktopKind::X11, "x11"},
    {DesktopKind::Gnome, "gnome"},
    {DesktopKind::Cinnamon, "cinnamon"},
    {DesktopKind::Mate, "mate"},
    {DesktopKind::Plasma, "plasma"},
    {DesktopKind::Xfce, "xfce"},
    {DesktopKind::Lxqt, "lxqt"},
    {DesktopKind::Lxde, "lxde"},
    {DesktopKind::Sway, "sway"},
}};

// Names a session puts into XDG_CURRENT_DESKTOP or DESKTOP_SESSION, as file patterns: "*"
// matches any rest ("plasma*": plasma, plasmawayland); Cinnamon's names vary ("X-Cinnamon",
// "cinnamon2d") and are matched anywhere.
struct SessionName
{
    const char16_t *pattern;
    DesktopKind kind;
};
constexpr std::array<SessionName, 19> SessionNames{{
    {u"*cinnamon*", DesktopKind::Cinnamon},
    {u"mate", DesktopKind::Mate},
    {u"kde", DesktopKind::Plasma},
    {u"plasma*", DesktopKind::Plasma},
    {u"xfce", DesktopKind::Xfce},
    {u"lxqt", DesktopKind::Lxqt},
    // LXDE, and Raspberry Pi OS's LXDE-pi sessions: pcmanfm draws the desktop.
    {u"lxde*", DesktopKind::Lxde},
    {u"gnome", DesktopKind::Gnome},
    {u"gnome-classic", DesktopKind::Gnome},
    {u"gnome-flashback", DesktopKind::Gnome},
    {u"budgie", DesktopKind::Gnome},
    {u"unity*", DesktopKind::Gnome},
    {u"ubuntu", DesktopKind::Gnome},
    // Pantheon's shell draws the picture GNOME's background keys name.
    {u"pantheon", DesktopKind::Gnome},
    {u"sway", DesktopKind::Sway},
    {u"wlroots", DesktopKind::Sway},
    {u"river", DesktopKind::Sway},
    {u"labwc", DesktopKind::Sway},
    {u"wayfire", DesktopKind::Sway},
}};

std::optional<DesktopKind> KindFromSessionNames(const QString &names)
{
    // XDG_CURRENT_DESKTOP is a ":"-separated list, most specific first.
    for (const QString &name : names.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const SessionName &known : SessionNames) {
            if (MatchFilePattern(known.pattern, name))
                return known.kind;
        }
    }
    return std::nullopt;
}

// XDG_SESSION_TYPE says so, or it is not set and a compositor's socket is named.
bool IsWaylandSession()
{
    const QString type = qEnvironmentVariable("XDG_SESSION_TYPE").trimmed().toLower();
    if (!type.isEmpty())
        return type == QLatin1String("wayland");
    return !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
}

DesktopChoice Chosen(DesktopKind kind, const QString &reason)
{
    qCDebug(lcDesktop) << "desktop backend" << DesktopKindName(kind) << "chosen:" << reason;
    return {kind, reason};
}

} // namespace

QString DesktopKindName(DesktopKind kind)
{
    for (const KindName &known : KindNames) {
        if (known.kind == kind)
            return QString::fromLatin1(known.name);
    }
    return QStringLiteral("none");
}

std::optional<DesktopKind> DesktopKindNamed(const QString &name)
{
    const QString wanted = name.trimmed().toLower();
    for (const KindName &known : KindNames) {
        if (wanted == QLatin1String(known.name))
            return known.kind;
    }
    return std::nullopt;
}

DesktopChoice DetectDesktop(const std::function<bool()> &offersLayerShell)
{
    const QString forced = qEnvironmentVariable("VORELT_DESKTOP_BACKEND").trimmed();
    if (!forced.isEmpty()) {
        if (const auto kind = DesktopKindNamed(forced))
            return Chosen(*kind, QStringLiteral("VORELT_DESKTOP_BACKEND=") + forced);
        QStringList known;
        for (const KindName &each : KindNames)
            known.append(QString::fromLatin1(each.name));
        qCWarning(lcDesktop).noquote() << "VORELT_DESKTOP_BACKEND names no known desktop backend:"
                                       << forced << "- known are" << known.join(QLatin1String(", "))
                                       << "- detecting the desktop instead";
    }
    for (const char *variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"}) {
        const QString value = qEnvironmentVariable(variable);
        if (const auto kind = KindFromSessionNames(value))
            return Chosen(*kind, QString::fromLatin1(variable) + QLatin1Char('=') + value);
    }
    if (IsWaylandSession()) {
        // DISPLAY may be set here too (XWayland), but the root window it offers is never
        // what the compositor shows.
        if (qEnvironmentVariableIsSet("SWAYSOCK"))
            return Chosen(DesktopKind::Sway, QStringLiteral("a Wayland session with SWAYSOCK"));
        // Hyprland, niri, wayfire, labwc, river, COSMIC... take a swaybg as any wlroots
        // compositor does.
        if (offersLayerShell ? offersLayerShell() : WaylandOffersLayerShell())
            return Chosen(DesktopKind::Sway, QStringLiteral("the Wayland compositor offers zwlr_layer_shell_v1"));
        return Chosen(DesktopKind::None,
                      QStringLiteral("a Wayland session whose compositor offers no layer-shell background"));
    }
    if (!qEnvironmentVariable("DISPLAY").isEmpty())
        return Chosen(DesktopKind::X11, QStringLiteral("no known desktop named, DISPLAY is set"));
    return Chosen(DesktopKind::None, QStringLiteral("no known desktop and no X display"));
}

} // namespace platform
