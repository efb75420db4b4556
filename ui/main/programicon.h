// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

// The program's icon in every size the resources hold (tray, window caption).
QIcon ProgramIcon();
