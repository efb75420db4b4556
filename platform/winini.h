// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

// The profile file (WinIniPath) that records the current wallpaper: a "[Desktop]" section
// with "Wallpaper=<file>". Both sides of that format live here.

// Records `file`, keeping every other line. The first "WALLPAPER=" line (any case), in
// whatever section, is the one replaced, since that is the one read back. The old file stays
// whole unless the new one was written completely. False when it could not be written, or
// when `file` holds a line break (it could not be read back).
bool RecordWallpaper(const QString &file);

// The value of the first "WALLPAPER=" line (any case, any section), surrounding blanks
// removed; "" when there is none or the file cannot be read.
QString RecordedWallpaper();

} // namespace platform
