// SPDX-License-Identifier: MIT
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/checkedfile.h"

namespace platform {

namespace {

// The value of `key` in the [Desktop Entry] group, trimmed; empty when it is not there.
QByteArray DesktopEntryValue(const QByteArray &text, const QByteArray &key)
{
    bool inEntry = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

// An Exec argument as the desktop entry format wants it: quoted when it holds a reserved
// character, and the quoting's backslashes escaped once more as a string value.
QByteArray ExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool plain = !argument.isEmpty();
    for (const QChar c : argument)
        plain = plain && !reserved.contains(c);
    if (plain)
        return argument.toUtf8();
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The string-value level: every backslash, the quoting's included, is written doubled.
    return quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).toUtf8();
}

} // namespace

QString AutostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/vorelt.desktop");
}

bool AutostartEnabled()
{
    QFile file(AutostartEntryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A desktop entry is a few hundred bytes; anything far larger is not one.
    const QByteArray text = file.read(64 * 1024);
    if (DesktopEntryValue(text, "Hidden") == "true")
        return false;
    return DesktopEntryValue(text, "X-GNOME-Autostart-enabled") != "false";
}

QByteArray AutostartEntryText(const QString &program)
{
    return QByteArray("[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Vorelt\n"
                      "Name[ja]=Vorelt 壁紙チェンジャー\n"
                      "Comment=Changes the desktop wallpaper from sets of pictures\n"
                      "Comment[ja]=画像のセットからデスクトップの壁紙を変更します\n"
                      "Exec=")
           + ExecArgument(program)
           + QByteArray("\n"
                        "Icon=vorelt\n"
                        "Terminal=false\n"
                        "X-GNOME-Autostart-enabled=true\n");
}

bool SetAutostart(bool enabled, const QString &program)
{
    const QString path = AutostartEntryPath();
    if (!enabled) {
        // A link the user made counts as an entry, also when it leads nowhere.
        const QFileInfo entry(path);
        return (!entry.exists() && !entry.isSymLink()) || QFile::remove(path);
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return WriteFileChecked(path, AutostartEntryText(program));
}

} // namespace platform
