// SPDX-License-Identifier: MIT
#include "sources/thumbnailcache.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include "platform/patternmatch.h"

Q_LOGGING_CATEGORY(lcThumbnailCache, "vorelt.sources.thumbnailcache", QtWarningMsg)

namespace {

// The cache files of folder: regular files (or links to them) whose name matches "*.TMN" with the
// picture list's matcher; hidden names count too, as any file the pattern matches.
QStringList CacheFiles(const QString &folder)
{
    QStringList found;
    if (folder.isEmpty())
        return found;
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : names) {
        if (platform::MatchFilePattern(u"*.TMN", name))
            found.append(name);
    }
    return found;
}

} // namespace

bool DeleteThumbnailCache(const QString &folder, const std::function<bool(const QString &question)> &ask)
{
    const QStringList files = CacheFiles(folder);
    if (files.isEmpty())
        return false;
    if (!ask(QStringLiteral("一覧イメージを ") + folder + QStringLiteral(" から削除しますか？")))
        return false;
    for (const QString &name : files) {
        if (!QFile::remove(folder + name))
            qCWarning(lcThumbnailCache) << "could not delete" << folder + name;
    }
    return true;
}
