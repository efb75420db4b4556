// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "platform/instancechannel.h"

// A change asked for on the command line while no instance runs: the next picture of the
// current set (or the panic wallpaper, the one shown before, or the next after excluding the
// one shown now), as a start-up would choose it, with no window and no tray icon. The caller holds the instance lock. Nobody may be there to answer a window
// (cron, a hotkey), so every message goes to standard error. Returns the exit status: 0 when
// the desktop got the picture (or the panic file), 1 when the set had no picture, its folder
// did not answer within `setAnswerMs` (without one, as long as a running program waits) or
// the change failed.
int RunOneShotChange(platform::InstanceRequest request, std::optional<int> setAnswerMs = {});
