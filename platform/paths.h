// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

// The user's pictures folder with a trailing "/": the built-in file set, the start folder of
// the file dialogs.
QString WindowsDir();

// The per-user data folder ($XDG_DATA_HOME/<name>/), created with owner-only permissions.
// Conversion files and extracted archive members live here.
QString WorkFolder();

// The profile file in which the current wallpaper is recorded ("[Desktop]" / "Wallpaper=").
QString WinIniPath();

// Makes `folder` (and its parents) when missing and gives it owner-only permissions; false
// when it cannot be made.
bool MakePrivateFolder(const QString &folder);

// The program's own file in the session's runtime folder (without one, a folder of this
// user's alone under the cache folder: "~/.cache/Vorelt-runtime", mode 0700; "" when that is
// someone else's or open to others), named after the program: RuntimeFile(".lock") gives "$XDG_RUNTIME_DIR/vorelt.lock".
// Files that live as long as the session: the instance lock, its socket, a helper's process id.
QString RuntimeFile(const QString &ending);

// Appends "/" unless the text already ends with one.
QString WithTrailingSlash(const QString &folder);

} // namespace platform
