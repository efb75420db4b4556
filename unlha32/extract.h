// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include <QStringList>

namespace unlha {

// Extracts every file member that one of names matches (its whole path or its file name,
// case-insensitive, "*" and "?") into targetFolder under the member's own file name. No names
// means every file member. With `literal` a name is a member path, compared exactly, and
// only the first member of each name is written. Returns 0 when every name matched and every
// matching member was written whole, else an UNLHA32_ERROR_* code.
int ExtractMembers(const std::string &archive, const std::string &targetFolder,
                   const QStringList &names, bool literal = false);

} // namespace unlha
