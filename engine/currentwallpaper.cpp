// SPDX-License-Identifier: MIT
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "core/strings.h"
#include "engine/wallpaper.h"
#include "platform/paths.h"

QString ReadCurrentWallpaper()
{
    QFile file(platform::WinIniPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    // The first "WALLPAPER=" line counts, whatever section it is in.
    QString line;
    while (in.readLineInto(&line)) {
        if (line.left(10).toUpper() != QLatin1String("WALLPAPER="))
            continue;
        const QString value = line.mid(10).trimmed();
        return QFileInfo(value).isFile() ? FileNamePart(value) : QString();
    }
    return {};
}
