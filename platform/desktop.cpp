// SPDX-License-Identifier: MIT
#include "platform/desktop.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>

#include "platform/desktopbackends.h"
#include "platform/paths.h"
#include "platform/screen.h"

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

// desktop-<n>.bmp in the work folder: a new name per change for desktops that cache by path.
QString FreshDesktopFile(const QString &source)
{
    QDir folder(WorkFolder());
    const QStringList existing = folder.entryList({QStringLiteral("desktop-*.bmp")}, QDir::Files);
    qint64 newest = 0;
    QList<qint64> numbers;
    for (const QString &name : existing) {
        const qint64 n = name.mid(8, name.size() - 12).toLongLong();
        numbers.append(n);
        newest = std::max(newest, n);
    }
    const QString target = folder.filePath(QStringLiteral("desktop-%1.bmp").arg(newest + 1));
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

bool RecordWallpaper(const QString &file)
{
    const QString path = WinIniPath();
    QByteArray text;
    {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly))
            text = old.readAll();
    }
    QList<QByteArray> lines = text.split('\n');
    if (!text.isEmpty() && text.endsWith('\n'))
        lines.removeLast();
    else if (text.isEmpty())
        lines.clear();
    const QByteArray entry = "Wallpaper=" + file.toUtf8();
    const bool crlf = !lines.isEmpty() && lines.first().endsWith('\r');
    auto matches = [](const QByteArray &line) {
        return line.left(10).toUpper() == "WALLPAPER=";
    };
    auto it = std::find_if(lines.begin(), lines.end(), matches);
    if (it != lines.end()) {
        *it = entry + (it->endsWith('\r') ? "\r" : "");
    } else {
        auto section = std::find_if(lines.begin(), lines.end(), [](const QByteArray &line) {
            return line.trimmed().toLower() == "[desktop]";
        });
        if (section != lines.end()) {
            lines.insert(section + 1, entry + (crlf ? "\r" : ""));
        } else {
            lines.append(QByteArray("[Desktop]") + (crlf ? "\r" : ""));
            lines.append(entry + (crlf ? "\r" : ""));
        }
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &line : lines)
        out.write(line + '\n');
    return out.commit();
}

void SetDeskWallpaper(const QString &file, const QImage &picture)
{
    RecordWallpaper(file);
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
