// SPDX-License-Identifier: MIT
#include "sources/thumbnailcachefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/strings.h"
#include "platform/checkedfile.h"
#include "platform/patternmatch.h"

namespace sources {

ThumbnailCacheFile ThumbnailCacheFile::ForPicture(const QString &picturePath)
{
    return ThumbnailCacheFile(StripExtension(picturePath) + QStringLiteral(".TMN"));
}

ThumbnailCacheFile ThumbnailCacheFile::ForMember(const QString &folder, const QString &memberName)
{
    return ForPicture(folder + memberName);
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
    return QFileInfo::exists(m_path);
}

bool ThumbnailCacheFile::Usable() const
{
    const QFileInfo info(m_path);
    return info.isFile() && info.size() > 0;
}

bool ThumbnailCacheFile::Write(const std::function<bool(QIODevice &)> &contents) const
{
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
    return QFile::remove(m_path);
}

} // namespace sources
