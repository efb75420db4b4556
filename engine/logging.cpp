// SPDX-License-Identifier: MIT
#include "engine/logging.h"

// Only critical messages show by default; warnings and info need a logging rule.
Q_LOGGING_CATEGORY(lcEngine, "vorelt.engine", QtCriticalMsg)
