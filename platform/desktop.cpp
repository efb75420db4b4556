// SPDX-License-Identifier: MIT
#include "platform/desktop.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include "platform/desktopbackends.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "platform/winini.h"

namespace platform {

namespace {

DesktopRunner *g_testRunner = nullptr;

DesktopRunner &Runner()
{
    static DesktopRunner real;
    return g_testRunner ? *g_testRunner : real;
}

QString BackendFromDesktopName(const QString &names)
{
    // XDG_CURRENT_DESKTOP is a ":"-separated list, most specific first.
    for (const QString &name : names.toLower().split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (name.contains(QLatin1String("cinnamon")))
            return QStringLiteral("cinnamon");
        if (name == QLatin1String("mate"))
            return QStringLiteral("mate");
        if (name == QLatin1String("kde") || name.startsWith(QLatin1String("plasma")))
            return QStringLiteral("plasma");
        if (name == QLatin1String("xfce"))
            return QStringLiteral("xfce");
        if (name == QLatin1String("lxqt"))
            return QStringLiteral("lxqt");
        if (name == QLatin1String("gnome") || name == QLatin1String("budgie")
            || name.startsWith(QLatin1String("unity")) || name == QLatin1String("ubuntu")
            || name == QLatin1String("gnome-classic") || name == QLatin1String("gnome-flashback"))
            return QStringLiteral("gnome");
        if (name == QLatin1String("sway") || name == QLatin1String("wlroots")
            || name == QLatin1String("river") || name == QLatin1String("labwc")
            || name == QLatin1String("wayfire"))
            return QStringLiteral("sway");
    }
    return {};
}

// The numbers this program gives stay far below this (one change a minute for a million
// years); a file named with a larger or otherwise written number is not one of ours.
constexpr qint64 MaxDesktopNumber = Q_INT64_C(1000000000000);
const QString DesktopPrefix = QStringLiteral("desktop-");
const QString DesktopSuffix = QStringLiteral(".bmp");

// The n of desktop-<n>.bmp as this program writes it (1 to MaxDesktopNumber, plain digits), or 0.
qint64 DesktopNumber(const QString &name)
{
    const QString digits = name.mid(DesktopPrefix.size(),
                                    name.size() - DesktopPrefix.size() - DesktopSuffix.size());
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok && n >= 1 && n <= MaxDesktopNumber && QString::number(n) == digits ? n : 0;
}

// desktop-<n>.bmp in the work folder: a new name per change for desktops that cache by path.
QString FreshDesktopFile(const QString &source)
{
    QDir folder(WorkFolder());
    QStringList existing;
    qint64 newest = 0;
    QList<qint64> numbers;
    for (const QString &name : folder.entryList({DesktopPrefix + QLatin1Char('*') + DesktopSuffix}, QDir::Files)) {
        const qint64 n = DesktopNumber(name);
        if (n == 0)
            continue;
        existing.append(name);
        numbers.append(n);
        newest = std::max(newest, n);
    }
    // Past the largest number, start again at 1: the two files kept are never 1 and 2 then.
    const qint64 next = newest < MaxDesktopNumber ? newest + 1 : 1;
    const QString target = folder.filePath(DesktopPrefix + QString::number(next) + DesktopSuffix);
    bool made = false;
    if (source.isEmpty()) {
        QImage black(1, 1, QImage::Format_RGB32);
        black.fill(Qt::black);
        made = black.save(target, "BMP");
    } else {
        // A hard link costs nothing; a copy where the picture lies on another file system.
        made = ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0
               || QFile::copy(source, target);
    }
    if (!made) {
        QFile::remove(target);
        return {};
    }
    // Keep the one shown until now (the desktop may still read it) and the new one.
    for (int i = 0; i < existing.size(); ++i) {
        if (numbers[i] != newest)
            folder.remove(existing[i]);
    }
    return target;
}

} // namespace

QString DetectDesktopBackend()
{
    const QString forced = qEnvironmentVariable("VORELT_DESKTOP_BACKEND").trimmed().toLower();
    if (!forced.isEmpty())
        return forced;
    QString name = BackendFromDesktopName(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (name.isEmpty())
        name = BackendFromDesktopName(qEnvironmentVariable("DESKTOP_SESSION"));
    if (!name.isEmpty())
        return name;
    if (qEnvironmentVariableIsSet("SWAYSOCK") && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return QStringLiteral("sway");
    if (!qEnvironmentVariable("DISPLAY").isEmpty())
        return QStringLiteral("x11");
    return QStringLiteral("none");
}

std::unique_ptr<DesktopBackend> CreateDesktopBackend(const QString &name, DesktopRunner &runner)
{
    if (name == QLatin1String("x11"))
        return CreateX11Backend();
    if (name == QLatin1String("gnome") || name == QLatin1String("cinnamon")
        || name == QLatin1String("mate"))
        return CreateGSettingsBackend(name, runner);
    if (name == QLatin1String("plasma"))
        return CreatePlasmaBackend(runner);
    if (name == QLatin1String("xfce"))
        return CreateXfceBackend(runner);
    if (name == QLatin1String("lxqt"))
        return CreateLxqtBackend(runner);
    if (name == QLatin1String("sway"))
        return CreateSwayBackend(runner);
    return nullptr;
}

bool SetDeskWallpaper(const QString &file, const QImage &picture)
{
    if (!RecordWallpaper(file))
        return false;
    ShowDeskWallpaper(file, picture);
    return true;
}

void ShowDeskWallpaper(const QString &file, const QImage &picture)
{
    const auto backend = CreateDesktopBackend(DetectDesktopBackend(), Runner());
    if (!backend)
        return;
    const bool none = file == QLatin1String(" ");
    QString shown = file;
    if (none && backend->ClearsWithPicture())
        shown = FreshDesktopFile(QString());
    else if (!none && backend->CachesByPath())
        shown = FreshDesktopFile(file);
    if (shown.isEmpty())
        return;
    backend->Apply(shown, shown == file ? picture : QImage());
}

void SetDesktopRunnerForTesting(DesktopRunner *runner)
{
    g_testRunner = runner;
}

static const QScreen *PrimaryScreen()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::primaryScreen();
}

QSize ScreenSize()
{
    const QScreen *screen = PrimaryScreen();
    // Pictures are fitted to device pixels, not to the scaled logical size.
    return screen ? DeviceSize(*screen) : QSize();
}

QRect WorkAreaPixels()
{
    const QScreen *screen = PrimaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace platform
