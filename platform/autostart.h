// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

// Start at login through the user's XDG autostart folder. The entry is the user's file as much
// as ours: what is in the folder is the state, read anew each time, so an entry the user made,
// hid or removed with the desktop's own tools shows as it is.

// $XDG_CONFIG_HOME/autostart/vorelt.desktop
QString AutostartEntryPath();

// True when the entry exists and the session would start it: not Hidden=true, and not
// switched off with GNOME's X-GNOME-Autostart-enabled=false.
bool AutostartEnabled();

// The entry's text, starting `program` (an absolute path) with no arguments.
QByteArray AutostartEntryText(const QString &program);

// Writes the entry whole (or leaves the earlier one), or removes it. False when the file could
// not be written or removed.
bool SetAutostart(bool enabled, const QString &program);

} // namespace platform
