// SPDX-License-Identifier: MIT
#include "platform/heap.h"

// Defines __GLIBC__ where glibc is the C library.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void LimitHeapArenas()
{
#if defined(__GLIBC__)
    // Two: the interface thread's and one the workers share. Thumbnail workers, the apply
    // thread and Qt's own threads come and go, and an arena each keeps what that thread's
    // busiest moment needed.
    mallopt(M_ARENA_MAX, 2);
#endif
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform
