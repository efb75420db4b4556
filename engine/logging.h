// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

// Why a picture was not shown (refused, too large, not written). Quiet unless turned on:
// QT_LOGGING_RULES="vorelt.engine.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
