// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// The C library's heap as a program that stays resident all day wants it: few arenas, and
// freed pages handed back after the moments that grow it (a change, the browser, the menu).

// Before any thread starts: every thread that allocates would otherwise get an arena of its
// own (glibc: up to 8 per core), each keeping the pages its peak needed.
void LimitHeapArenas();

// Gives the pages of freed memory back to the system. Any thread; a few milliseconds at most.
void ReturnFreedMemory();

} // namespace platform
