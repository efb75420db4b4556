// SPDX-License-Identifier: MIT
#pragma once

// The size of a thumbnail in pixels: the cache files hold it and the browser's grid is made of it.
inline constexpr int ThumbnailWidth = 80;
inline constexpr int ThumbnailHeight = 60;
