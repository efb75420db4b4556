// SPDX-License-Identifier: MIT
#include "platform/paths.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/appinfo.h"

namespace platform {

namespace {

// Without a session runtime folder: a folder of the user's own under the cache folder, never a
// shared one, where another user could take the lock's or the socket's name first. One that
// someone else owns, or that others may write in, is not used.
QString PrivateRuntimeFolder()
{
    // When Qt reports no cache folder, "~/.cache" under the home folder is used instead.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    const QString folder = WithTrailingSlash(base) + ApplicationName() + QStringLiteral("-runtime");
    const QByteArray name = QFile::encodeName(folder);
    // The parent is made first so that the mkdir below can succeed; mode 0700 gives a new folder
    // to the owner alone, and EEXIST is accepted because the existing entry is checked next.
    QDir().mkpath(base);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info{};
    // lstat does not follow a symbolic link, so a link at this name fails S_ISDIR and is refused;
    // any group or other bit fails too: mode 0755 leaves 0055 after the mask.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 0077) != 0) {
        qWarning("vorelt: %s is not a folder of this user's alone; not used", name.constData());
        return {};
    }
    return folder;
}

} // namespace

QString RuntimeFile(const QString &ending)
{
    QString folder;
    // Qt's runtime location is asked only when XDG_RUNTIME_DIR is set; otherwise, or when Qt gives
    // nothing, the private folder below the cache folder is used.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = PrivateRuntimeFolder();
    // No usable folder at all: the caller gets "" rather than a name in a shared place.
    if (folder.isEmpty())
        return {};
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
    // Only a missing folder is made; an existing one keeps its permissions, and the path is
    // returned whether or not it could be made.
    if (!QFileInfo::exists(folder))
        MakePrivateFolder(folder);
    return folder + QLatin1Char('/');
}

bool MakePrivateFolder(const QString &folder)
{
    // A real folder counts as done and its permissions are left alone; a symbolic link, even to a
    // folder, goes on through mkpath and setPermissions.
    if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
        return true;
    // The permissions are set on the last folder only, giving it mode 0700; parents made by mkpath
    // keep the default mode.
    return QDir().mkpath(folder)
           && QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner);
}

QString WinIniPath()
{
    // WorkFolder already ends in "/", so the name is appended directly.
    return WorkFolder() + QStringLiteral("WIN.INI");
}

} // namespace platform
