// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The user's own program, run after every change of wallpaper:
// <configuration folder>/<application name>/hook ($XDG_CONFIG_HOME/Vorelt/hook), with the
// file the desktop was given (the conversion file) and the picture's own path as its two
// arguments (for an archive member: the archive's path, "/", the member's name).
QString ChangeHookPath();

// Whether the hook at `path` may run: a regular executable file owned by this user that
// nobody else may write to (another user could otherwise make this program run anything).
// Why not is logged.
bool ChangeHookUsable(const QString &path);

// Starts the hook, if there is a usable one, and returns at once: nobody waits for it. A hook
// that cannot start or ends with a non-zero status is logged. True when it started.
bool StartChangeHook(const QString &conversion, const QString &picture);
