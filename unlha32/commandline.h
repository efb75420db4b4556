// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace unlha {

// Splits a command line at blanks. Double quotes group blanks into an argument and are removed;
// inside quotes a doubled quote stands for one quote character. Empty when a quote is left open.
std::optional<std::vector<std::string>> SplitCommandLine(const std::string &line);

} // namespace unlha
