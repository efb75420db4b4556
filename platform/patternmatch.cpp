// SPDX-License-Identifier: MIT
#include "platform/patternmatch.h"

namespace platform {

bool MatchFilePattern(QStringView pattern, QStringView name)
{
    // Iterative wildcard match with one backtrack point: linear in practice, no recursion.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    // Example: pattern "a*c" against "abbc": "*" records starP 1 and starN 1; "c" fails on "b", so
    // n resumes at 2, then 3, where "c" matches.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
                   && (pattern[p] == QLatin1Char('?')
                       || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end match nothing, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace platform
