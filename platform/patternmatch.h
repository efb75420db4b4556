// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

// Matches a file name against a pattern as the file search does: case-insensitive, "*" for
// any run of characters (also none), "?" for exactly one character.
bool MatchFilePattern(QStringView pattern, QStringView name);

} // namespace platform
