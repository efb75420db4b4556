// SPDX-License-Identifier: MIT
#pragma once

#include "platform/instancechannel.h"

// A change asked for on the command line while no instance runs: the next picture of the
// current set (or the panic wallpaper), as a start-up would choose it, with no window and no
// tray icon. The caller holds the instance lock. Returns the exit status: 0 when a picture
// (or the panic file) was handed to the desktop, 1 when the set had no picture.
int RunOneShotChange(platform::InstanceRequest request);
