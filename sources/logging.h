// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

// Listing and extraction problems nobody sees otherwise (an extraction that failed, a name
// left out). Quiet unless turned on: QT_LOGGING_RULES="vorelt.sources.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcSources)

// The browser's thumbnails and their cache files: a cache name refused, a thumbnail not made.
// Warnings show; the rest with QT_LOGGING_RULES="vorelt.thumbnails.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcThumbnails)
