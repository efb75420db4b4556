// SPDX-License-Identifier: MIT
#include "app/programname.h"

#include <QFileInfo>

QString ProgramNameFor(const QString &command)
{
    // Drops the folders and the last suffix only: "/usr/bin/vorelt.bin" gives "vorelt", and so
    // "Vorelt".
    const QString name = QFileInfo(command).completeBaseName();
    // Case-sensitive, so "VORELT" keeps its own name.
    if (name == QLatin1String("vorelt"))
        return QStringLiteral("Vorelt");
    return name;
}
