// SPDX-License-Identifier: MIT
#pragma once

#include <utility>

#include <unistd.h>

namespace platform {

// Owns one file descriptor and closes it once, on every path out. Move-only; plain POSIX and
// header-only, so the archive library uses it as well. A descriptor belongs to whichever
// thread holds its owner.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : m_fd(other.Release()) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const noexcept { return m_fd; }
    bool IsValid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return IsValid(); }

    // Gives the descriptor up to a new owner (a QFile, say) without closing it.
    [[nodiscard]] int Release() noexcept { return std::exchange(m_fd, -1); }
    // Closes the descriptor held (if any) and takes `fd`.
    void Reset(int fd = -1) noexcept
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now, for a writer that must know: a failed close can mean lost data. True when
    // nothing was held.
    bool Close() noexcept
    {
        const int fd = Release();
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

} // namespace platform
