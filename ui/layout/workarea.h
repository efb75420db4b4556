// SPDX-License-Identifier: MIT
#pragma once

// The desktop work area of the primary screen in twips, where the main window places itself.
struct WorkArea
{
    double left = 0, right = 0, top = 0, bottom = 0;
};
WorkArea GetWorkArea();
