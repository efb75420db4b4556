// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

// The profile file (WinIniPath) that records the current wallpaper: a "[Desktop]" section
// with "Wallpaper=<file>". Both sides of that format live here.

// False for a name with a line break: it could not stand on one "Wallpaper=" line and be
// read back. Lists of pictures leave such names out for that reason.
bool CanRecordWallpaper(QStringView file);

// Records `file`, keeping every other line. The first "WALLPAPER=" line (any case), in
// whatever section, is the one replaced, since that is the one read back. The old file stays
// whole unless the new one was written completely. False when it could not be written, or
// when `file` cannot be recorded (CanRecordWallpaper).
bool RecordWallpaper(const QString &file);

// The value of the first "WALLPAPER=" line (any case, any section), surrounding blanks
// removed; "" when there is none or the file cannot be read.
QString RecordedWallpaper();

} // namespace platform
