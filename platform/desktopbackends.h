// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "platform/desktop.h"

// The backends, one per file; CreateDesktopBackend picks one.
namespace platform {

std::unique_ptr<DesktopBackend> CreateX11Backend();
// "gnome" (also Budgie and Unity), "cinnamon" or "mate".
std::unique_ptr<DesktopBackend> CreateGSettingsBackend(const QString &flavour, DesktopRunner &runner);
std::unique_ptr<DesktopBackend> CreatePlasmaBackend(DesktopRunner &runner);
std::unique_ptr<DesktopBackend> CreateXfceBackend(DesktopRunner &runner);
std::unique_ptr<DesktopBackend> CreateLxqtBackend(DesktopRunner &runner);
std::unique_ptr<DesktopBackend> CreateSwayBackend(DesktopRunner &runner);

} // namespace platform
