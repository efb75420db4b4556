// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Limits the whole program keeps to, in one place.

// The most memory one picture may take while it is decoded: the image reader's allocation
// limit, libjpeg's working memory and a decoded band all stay below it. A larger picture is
// refused rather than allowed to take the machine's memory.
inline constexpr int DecodeLimitMB = 256;
inline constexpr std::int64_t DecodeLimitBytes = std::int64_t(DecodeLimitMB) * 1024 * 1024;
