// SPDX-License-Identifier: MIT
#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

UniqueFd OpenRegularFile(const char *path, std::uint64_t *size)
{
    // Without O_NONBLOCK, opening a FIFO waits until someone writes to it.
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return {};
    struct stat info{};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)
        || ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
        return {};
    if (size)
        *size = std::uint64_t(info.st_size);
    return fd;
}

} // namespace platform
