// SPDX-License-Identifier: MIT
#include "platform/winini.h"

#include <algorithm>

#include <QFile>
#include <QList>

#include "platform/checkedfile.h"
#include "platform/paths.h"

namespace platform {

namespace {

const QByteArray WallpaperKey = "WALLPAPER=";

bool IsWallpaperLine(const QByteArray &line)
{
    // Only the line's first bytes are compared, uppercased, so "wallpaper=" matches as well; a
    // line starting with a blank does not.
    return line.left(WallpaperKey.size()).toUpper() == WallpaperKey;
}

QByteArray ReadProfile()
{
    QFile file(WinIniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool CanRecordWallpaper(QStringView file)
{
    return !file.contains(QLatin1Char('\n')) && !file.contains(QLatin1Char('\r'));
}

bool RecordWallpaper(const QString &file)
{
    if (!CanRecordWallpaper(file))
        return false;
    const QByteArray text = ReadProfile();
    // Splitting text that ends in "\n" yields an empty last piece, dropped so the write loop,
    // which adds "\n" after each line, adds no blank line; empty text would split into one empty
    // line.
    QList<QByteArray> lines = text.split('\n');
    if (!text.isEmpty() && text.endsWith('\n'))
        lines.removeLast();
    else if (text.isEmpty())
        lines.clear();
    const QByteArray entry = "Wallpaper=" + file.toUtf8();
    // The line ending is judged from the first line: when it ends in "\r", every new line gets one
    // too.
    const bool crlf = !lines.isEmpty() && lines.first().endsWith('\r');
    auto it = std::find_if(lines.begin(), lines.end(), IsWallpaperLine);
    // The existing line keeps its own "\r", whatever the first line uses.
    if (it != lines.end()) {
        *it = entry + (it->endsWith('\r') ? "\r" : "");
    } else {
        auto section = std::find_if(lines.begin(), lines.end(), [](const QByteArray &line) {
            return line.trimmed().toLower() == "[desktop]";
        });
        if (section != lines.end()) {
            // The entry goes directly below the "[Desktop]" header, found with blanks and case
            // ignored.
            lines.insert(section + 1, entry + (crlf ? "\r" : ""));
        } else {
            // Without such a section, header and entry are appended at the end.
            lines.append(QByteArray("[Desktop]") + (crlf ? "\r" : ""));
            lines.append(entry + (crlf ? "\r" : ""));
        }
    }
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + '\n';
    // The whole text is written in one call, with every line ending in "\n".
    return WriteFileChecked(WinIniPath(), out);
}

QString RecordedWallpaper()
{
    const QByteArray text = ReadProfile();
    // A trailing "\r" is removed so CRLF files read the same as LF files.
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (IsWallpaperLine(line))
            return QString::fromUtf8(line.mid(WallpaperKey.size())).trimmed();
    }
    return {};
}

} // namespace platform
