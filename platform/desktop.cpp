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

// No desktop to set: the profile record is all there is.
class NullBackend : public DesktopBackend
{
public:
    bool Apply(const QString &, const QImage &) override { return false; }
};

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

std::unique_ptr<DesktopBackend> CreateDesktopBackend(DesktopKind kind, DesktopRunner &runner)
{
    switch (kind) {
    case DesktopKind::X11:
        return CreateX11Backend();
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate:
        return CreateGSettingsBackend(kind, runner);
    case DesktopKind::Plasma:
        return CreatePlasmaBackend(runner);
    case DesktopKind::Xfce:
        return CreateXfceBackend(runner);
    case DesktopKind::Lxqt:
        return CreateLxqtBackend(runner);
    case DesktopKind::Sway:
        return CreateSwayBackend(runner);
    case DesktopKind::None:
        break;
    }
    return std::make_unique<NullBackend>();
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

DesktopService::DesktopService(DesktopKind kind, std::unique_ptr<DesktopRunner> runner)
    : m_kind(kind),
      m_runner(runner ? std::move(runner) : std::make_unique<DesktopRunner>()),
      m_backend(CreateDesktopBackend(kind, *m_runner))
{
}

std::unique_ptr<DesktopService> DesktopService::ForSession()
{
    return std::make_unique<DesktopService>(DetectDesktop().kind, std::make_unique<DesktopRunner>());
}

void DesktopService::SetDeskWallpaper(const QString &file, const QImage &picture)
{
    if (!RecordWallpaper(file))
        qCWarning(lcDesktop) << "could not record the wallpaper in" << WinIniPath();
    const bool none = file == QLatin1String(" ");
    QString shown = file;
    if (m_kind != DesktopKind::None) {
        if (none && m_backend->ClearsWithPicture())
            shown = FreshDesktopFile(QString());
        else if (!none && m_backend->CachesByPath())
            shown = FreshDesktopFile(file);
    }
    if (shown.isEmpty()) {
        qCInfo(lcDesktop) << "no copy of" << file << "could be made in" << WorkFolder()
                          << "- the desktop is left as it was";
        return;
    }
    const QString name = DesktopKindName(m_kind);
    qCDebug(lcDesktop) << "showing" << shown << "through" << name;
    if (m_backend->Apply(shown, shown == file ? picture : QImage()))
        qCDebug(lcDesktop) << name << "shows" << shown;
    else if (m_kind == DesktopKind::None)
        qCDebug(lcDesktop) << "no desktop to show" << shown << "on";
    else
        qCInfo(lcDesktop) << "the" << name << "desktop did not take" << shown;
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
