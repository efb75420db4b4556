// SPDX-License-Identifier: MIT
#include "ui/main/programicon.h"

#include <QString>

QIcon ProgramIcon()
{
    // Bitmaps only: the tray never needs the SVG renderer loaded for its 16-24 px icon.
    QIcon icon;
    for (int size : {16, 22, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/resources/vorelt-%1.png").arg(size), QSize(size, size));
    return icon;
}
