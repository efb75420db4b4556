// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

// Listing and extraction problems nobody sees otherwise (an extraction that failed, a name
// left out). Quiet unless turned on: QT_LOGGING_RULES="vorelt.sources.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcSources)
