// SPDX-License-Identifier: MIT
#include <QFileInfo>

#include "core/strings.h"
#include "engine/wallpaper.h"
#include "platform/winini.h"

QString ReadCurrentWallpaper()
{
    const QString value = platform::RecordedWallpaper();
    // The result is empty when nothing is recorded or the recorded path is not an existing file.
    // Otherwise it is the file-name part only.
    return !value.isEmpty() && QFileInfo(value).isFile() ? FileNamePart(value) : QString();
}
