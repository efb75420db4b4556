// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdio>
#include <random>
#include <string>

#include <unistd.h>

namespace platform {

// A fresh temporary file name `<prefix><pid>-<salt>-<n>.tmp`, safe to call from any thread:
// the number comes from an atomic counter, the process id keeps two running programs apart,
// and a salt drawn once per process keeps a leftover of an earlier process with the same id
// (and anyone guessing) from meeting the name often; whoever creates the file still does so
// exclusively and draws again on EEXIST. Header-only, so the archive library (a separate
// shared object) has the same names without linking this layer.
inline std::string TemporaryName(const char *prefix)
{
    // Initialised once, thread-safely; only read afterwards.
    static const unsigned salt = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    char name[96];
    std::snprintf(name, sizeof name, "%s%x-%08x-%x.tmp", prefix, unsigned(::getpid()), salt,
                  counter.fetch_add(1, std::memory_order_relaxed));
    return name;
}

} // namespace platform
