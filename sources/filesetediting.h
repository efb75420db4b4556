// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The text without the blanks (" ") at its start and end; other white space stays, as a set's
// name keeps everything but those blanks.
QString TrimBlanks(const QString &text);

// A SetSpec from what the file set editor holds: the folder ("/" added unless it ends with
// one), the archive's file name for an archive set (empty otherwise), and the patterns joined
// by single blanks.
QString ComposeSetSpec(const QString &folder, const QString &archiveName, const QString &patterns);
