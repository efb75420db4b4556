// SPDX-License-Identifier: MIT
#include "sources/thumbnailcachefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/strings.h"
#include "sources/logging.h"
#include "platform/checkedfile.h"
#include "platform/patternmatch.h"

Q_LOGGING_CATEGORY(lcThumbnails, "vorelt.thumbnails", QtWarningMsg)

namespace sources {

ThumbnailCacheFile ThumbnailCacheFile::ForPicture(const QString &picturePath)
{
    return ThumbnailCacheFile(StripExtension(picturePath) + QStringLiteral(".TMN"));
}

ThumbnailCacheFile ThumbnailCacheFile::ForMember(const QString &folder, const QString &memberName)
{
    const qsizetype cut =
        qMax(memberName.lastIndexOf(QLatin1Char('/')), memberName.lastIndexOf(QLatin1Char('\\')));
    const QString base = memberName.mid(cut + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    const QString path = folder + (dot < 0 ? base : base.left(dot)) + QStringLiteral(".TMN");
    // The last check is belt and braces: whatever the name, the file sits directly in the
    // folder.
    const bool inside = !folder.isEmpty() && !base.isEmpty() && base != QLatin1String(".")
                        && base != QLatin1String("..") && !base.contains(QChar(0))
                        && QFileInfo(path).absolutePath()
                               == QFileInfo(folder + QLatin1Char('x')).absolutePath();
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

bool ThumbnailCacheFile::Exists() const
{
    return !Refused() && QFileInfo::exists(m_path);
}

bool ThumbnailCacheFile::Usable() const
{
    if (Refused())
        return false;
    const QFileInfo info(m_path);
    return info.isFile() && info.size() > 0;
}

bool ThumbnailCacheFile::OlderThan(const QString &source) const
{
    const QFileInfo cache(m_path), picture(source);
    return !Refused() && picture.exists()
           && cache.lastModified() < picture.lastModified();
}

bool ThumbnailCacheFile::Write(const std::function<bool(QIODevice &)> &contents) const
{
    if (Refused())
        return false;
    platform::CheckedSaveFile file(m_path, platform::CheckedSaveFile::Access::Shared);
    if (!file.Open())
        return false;
    if (!contents(file)) {
        file.Cancel();
        return false;
    }
    return file.Commit();
}

bool ThumbnailCacheFile::Remove() const
{
    return !Refused() && QFile::remove(m_path);
}

} // namespace sources
