// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The application name for the command the program was started as (argv[0]): its file name
// without the extension, which addresses the lock, the socket and the settings. The lowercase
// command `vorelt` installed beside `Vorelt` is the same program and shares its name; any
// other name (a renamed copy) stays its own.
QString ProgramNameFor(const QString &command);
