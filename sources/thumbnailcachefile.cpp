// SPDX-License-Identifier: MIT
#include "sources/thumbnailcachefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>

#include "core/strings.h"
#include "sources/logging.h"
#include "platform/checkedfile.h"
#include "platform/patternmatch.h"
#include "platform/temporaryname.h"

Q_LOGGING_CATEGORY(lcThumbnails, "vorelt.thumbnails", QtWarningMsg)

namespace sources {

// The cache file sits beside the picture, named by the path StripExtension leaves plus ".TMN".
ThumbnailCacheFile ThumbnailCacheFile::ForPicture(const QString &picturePath)
{
    return ThumbnailCacheFile(StripExtension(picturePath) + QStringLiteral(".TMN"));
}

ThumbnailCacheFile ThumbnailCacheFile::ForMember(const QString &folder, const QString &memberName)
{
    // Either separator counts. With none, lastIndexOf gives -1 and cut + 1 is 0. So "sub\pic.jpg"
    // gives base "pic.jpg" and the path folder + "pic.TMN".
    const qsizetype cut =
        qMax(memberName.lastIndexOf(QLatin1Char('/')), memberName.lastIndexOf(QLatin1Char('\\')));
    const QString base = memberName.mid(cut + 1);
    // Only the last dot is cut: "a.b.jpg" gives "a.b.TMN", and a name without a dot is kept whole.
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    const QString path = folder + (dot < 0 ? base : base.left(dot)) + QStringLiteral(".TMN");
    // The last check is belt and braces: whatever the name, the file sits directly in the
    // folder.
    const bool inside = !folder.isEmpty() && !base.isEmpty() && base != QLatin1String(".")
                        && base != QLatin1String("..") && !base.contains(QChar(0))
                        && QFileInfo(path).absolutePath()
                               == QFileInfo(folder + QLatin1Char('x')).absolutePath();
    // A refused member gets a file object with an empty path. Exists, Usable, OlderThan, Write and
    // Remove all check Refused() first.
    if (!inside) {
        qCWarning(lcThumbnails) << "no cache file for the archive member" << memberName << "in" << folder;
        return ThumbnailCacheFile(QString());
    }
    return ThumbnailCacheFile(path);
}

bool ThumbnailCacheFile::IsCacheFileName(const QString &fileName)
{
    return platform::MatchFilePattern(u"*.TMN", fileName);
}

QStringList ThumbnailCacheFile::NamesIn(const QString &folder)
{
    QStringList found;
    // An empty folder lists nothing, where QDir would read the current directory.
    if (folder.isEmpty())
        return found;
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : names) {
        if (IsCacheFileName(name))
            found.append(name);
    }
    return found;
}

int ThumbnailCacheFile::RemoveStaleTemporaries(const QString &folder, int age)
{
    if (folder.isEmpty())
        return 0;
    // Exactly the names platform::TemporaryName gives; this process's own (same id and salt)
    // may be in use right now.
    static const QRegularExpression made(QStringLiteral("^%1([0-9a-f]+-[0-9a-f]{8})-[0-9a-f]+\\.tmp$")
                                             .arg(QRegularExpression::escape(
                                                 QLatin1String(platform::TemporaryPrefix))));
    // A name made now by this process carries its own id and salt, which are captured so its own
    // files are spared.
    const QString ownName = QString::fromStdString(platform::TemporaryName(platform::TemporaryPrefix));
    const QString own = made.match(ownName).captured(1);
    const QDir dir(folder);
    const QStringList names = dir.entryList({QLatin1String(platform::TemporaryPrefix) + QStringLiteral("*.tmp")},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const QString &name : names) {
        const QRegularExpressionMatch match = made.match(name);
        if (!match.hasMatch() || match.captured(1) == own)
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat info {};
        // lstat does not follow links, so only regular files owned by the effective user and at
        // least age seconds old are removed.
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || now - info.st_mtime < age)
            continue;
        // A failed unlink is skipped and not counted.
        if (::unlink(path.constData()) == 0) {
            qCInfo(lcThumbnails) << "removed a leftover temporary file" << dir.filePath(name);
            ++removed;
        }
    }
    return removed;
}

bool ThumbnailCacheFile::Exists() const
{
    return !Refused() && QFileInfo::exists(m_path);
}

bool ThumbnailCacheFile::Usable() const
{
    if (Refused())
        return false;
    const QFileInfo info(m_path);
    // A zero-length file counts as unusable, as does anything that is not a regular file.
    return info.isFile() && info.size() > 0;
}

bool ThumbnailCacheFile::OlderThan(const QString &source) const
{
    const QFileInfo cache(m_path), picture(source);
    // A missing source gives false; otherwise the two modification times decide.
    return !Refused() && picture.exists()
           && cache.lastModified() < picture.lastModified();
}

bool ThumbnailCacheFile::Write(const std::function<bool(QIODevice &)> &contents) const
{
    if (Refused())
        return false;
    // The contents go through a CheckedSaveFile with an unnamed temporary, and only Commit's
    // result says the file was written.
    platform::CheckedSaveFile file(m_path, platform::CheckedSaveFile::Access::Shared,
                                   platform::CheckedSaveFile::Temporary::Unnamed);
    if (!file.Open())
        return false;
    // A contents callback that fails cancels the save, and the result is false.
    if (!contents(file)) {
        file.Cancel();
        return false;
    }
    return file.Commit();
}

bool ThumbnailCacheFile::Remove() const
{
    // A refused file removes nothing and gives false.
    return !Refused() && QFile::remove(m_path);
}

} // namespace sources
