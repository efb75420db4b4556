// SPDX-License-Identifier: MIT
#include "unlha32/commandline.h"

namespace unlha {

// Traced: a "b c" d""e gives a, then b c, then de, because the quotes around nothing in d""e open
// and close without adding a character.
std::optional<std::vector<std::string>> SplitCommandLine(const std::string &line)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                current += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inArgument)
                args.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            // An opening quote alone starts an argument, so "" yields an empty argument.
            if (c == '"')
                quoted = true;
            else
                current += c;
        }
    }
    // A quote still open at the end rejects the whole line.
    if (quoted)
        return std::nullopt;
    if (inArgument)
        args.push_back(std::move(current));
    return args;
}

} // namespace unlha
