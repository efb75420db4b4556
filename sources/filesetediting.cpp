// SPDX-License-Identifier: MIT
#include "sources/filesetediting.h"

QString TrimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Only U+0020 is trimmed, unlike QString::trimmed: "  a\t " gives "a\t".
    while (start < end && text[start] == QLatin1Char(' '))
        ++start;
    while (end > start && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

QString ComposeSetSpec(const QString &folder, const QString &archiveName, const QString &patterns)
{
    QString spec = folder;
    // "/pics" and "/pics/" both give "/pics/" before the archive name and patterns.
    if (!spec.endsWith(QLatin1Char('/')))
        spec += QLatin1Char('/');
    return spec + archiveName + patterns;
}
