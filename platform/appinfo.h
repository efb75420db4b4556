// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

// The application name: the executable's file name without its extension ("Vorelt").
// It addresses the settings store and names the per-user data folder, so a renamed
// executable starts from empty settings. Tests set QCoreApplication::applicationName.
QString ApplicationName();

// The display name shown as window caption, tray tip and message box title.
QString ApplicationTitle();

} // namespace platform
