// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "platform/uniquefd.h"

namespace platform {

// Opens `path` read-only when it is a regular file (or a link to one) and gives the
// descriptor (close-on-exec, blocking reads); none for anything else or when it cannot be
// opened. A FIFO or device is refused at once: opening a FIFO for reading would wait until
// someone writes to it. `size`, when given, receives the file's size.
// Plain POSIX, so the archive library builds it in as well.
UniqueFd OpenRegularFile(const char *path, std::uint64_t *size = nullptr);

} // namespace platform
