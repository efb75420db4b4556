// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QLoggingCategory>

#include "platform/desktop.h"

// The backends, one per file; CreateDesktopBackend picks one.
namespace platform {

// "vorelt.desktop": the backend chosen and why, each command and bus call, what failed.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

std::unique_ptr<DesktopBackend> CreateX11Backend();
// Gnome (also Budgie and Unity), Cinnamon or Mate.
std::unique_ptr<DesktopBackend> CreateGSettingsBackend(DesktopKind flavour, DesktopRunner &runner);
std::unique_ptr<DesktopBackend> CreatePlasmaBackend(DesktopRunner &runner);
std::unique_ptr<DesktopBackend> CreateXfceBackend(DesktopRunner &runner);
std::unique_ptr<DesktopBackend> CreateLxqtBackend(DesktopRunner &runner);
std::unique_ptr<DesktopBackend> CreateLxdeBackend(DesktopRunner &runner);
std::unique_ptr<DesktopBackend> CreateSwayBackend(DesktopRunner &runner);

} // namespace platform
