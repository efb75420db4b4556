// SPDX-License-Identifier: MIT
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/appinfo.h"

namespace platform {

QString RuntimeFile(const QString &ending)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + ApplicationName() + ending;
}

QString WithTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString WindowsDir()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    return WithTrailingSlash(pictures);
}

QString WorkFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = WithTrailingSlash(base) + ApplicationName();
    if (!QFileInfo::exists(folder))
        MakePrivateFolder(folder);
    return folder + QLatin1Char('/');
}

bool MakePrivateFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
        return true;
    return QDir().mkpath(folder)
           && QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner);
}

QString WinIniPath()
{
    return WorkFolder() + QStringLiteral("WIN.INI");
}

} // namespace platform
