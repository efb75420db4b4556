// SPDX-License-Identifier: MIT
#include "platform/appinfo.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

QString ApplicationName()
{
    // Qt derives applicationName from the executable's file name unless someone set it.
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("Vorelt");
    return name;
}

QString ApplicationTitle()
{
    return QStringLiteral("Vorelt 壁紙チェンジャー");
}

} // namespace platform
