// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The text without the blanks (" ") at its start and end; other white space stays, as a set's
// name keeps everything but those blanks.
QString TrimBlanks(const QString &text);

