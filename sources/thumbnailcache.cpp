// SPDX-License-Identifier: MIT
#include "sources/thumbnailcache.h"

#include <QFile>
#include <QLoggingCategory>

#include "sources/thumbnailcachefile.h"

Q_LOGGING_CATEGORY(lcThumbnailCache, "vorelt.sources.thumbnailcache", QtWarningMsg)

bool DeleteThumbnailCache(const QString &folder, const std::function<bool(const QString &question)> &ask)
{
    const QStringList files = sources::ThumbnailCacheFile::NamesIn(folder);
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
