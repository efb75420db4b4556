// SPDX-License-Identifier: MIT
#include "engine/thumbnails.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>

#include "core/strings.h"
#include "engine/bmpwriter.h"
#include "engine/fit.h"
#include "engine/thumbnailsize.h"
#include "engine/wallpaperdecode.h"
#include "sources/archivemember.h"
#include "sources/logging.h"
#include "sources/thumbnailcachefile.h"

namespace {

// Pictures that differ only in their extension share one cache file: the worker that took
// the lower index decides it before another looks at it, as one picture after another would.
class CacheFileLocks
{
public:
    void lock(const QString &path)
    {
        QMutexLocker guard(&m_mutex);
        while (m_busy.contains(path))
            m_released.wait(&m_mutex);
        m_busy.insert(path);
    }
    void unlock(const QString &path)
    {
        QMutexLocker guard(&m_mutex);
        m_busy.remove(path);
        m_released.wakeAll();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_released;
    QSet<QString> m_busy;
};

// Any thread, guarded by its own mutex. Never destroyed: a thumbnail worker is not waited for
// and may still be finishing a picture while the program exits.
CacheFileLocks &cacheLocks()
{
    static auto *locks = new CacheFileLocks;
    return *locks;
}

struct CacheFileGuard
{
    explicit CacheFileGuard(const QString &path) : path(path) { cacheLocks().lock(path); }
    ~CacheFileGuard() { cacheLocks().unlock(path); }
    QString path;
};

using sources::ThumbnailCacheFile;

} // namespace

QString ThumbnailCachePath(const QString &picturePath)
{
    return ThumbnailCacheFile::ForPicture(picturePath).Path();
}

ThumbnailCacheFile ThumbnailCacheFileOf(const ThumbnailRequest &request)
{
    return request.isArchive ? ThumbnailCacheFile::ForMember(request.folder, request.name)
                             : ThumbnailCacheFile::ForPicture(request.folder + request.name);
}

namespace {

// A cache file holds an 80 x 60 thumbnail; one declaring more than this was not written as one,
// and decoding it could cost hundreds of megabytes for a kilobyte of file.
constexpr int LargestCacheSide = 1024;

QImage MakeThumbnailOf(const QString &path, bool cacheFile)
{
    WallpaperPicture picture;
    if (!picture.Open(path))
        return {};
    if (cacheFile
        && (picture.Size().width() > LargestCacheSide || picture.Size().height() > LargestCacheSide)) {
        qCInfo(lcThumbnails) << "not a cache file, declares" << picture.Size() << ":" << path;
        return {};
    }
    FitResult whole;
    whole.source = QRect(QPoint(0, 0), picture.Size());
    whole.destination = QSize(ThumbnailWidth, ThumbnailHeight);
    QImage image = DecodeWallpaperPicture(picture, whole);
    if (image.isNull() || image.size() != whole.destination) {
        qCDebug(lcThumbnails) << "no thumbnail of" << path;
        return {};
    }
    if (image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    return image;
}

} // namespace

QImage MakeThumbnail(const QString &path)
{
    return MakeThumbnailOf(path, false);
}

QImage ReadThumbnailCache(const ThumbnailCacheFile &cache)
{
    return cache.Usable() ? MakeThumbnailOf(cache.Path(), true) : QImage();
}

bool WriteThumbnailCache(const QImage &thumbnail, const ThumbnailCacheFile &cache)
{
    return cache.Write([&thumbnail](QIODevice &file) {
        return WriteBmp24(file, thumbnail.convertToFormat(QImage::Format_RGB32));
    });
}

QImage LoadThumbnail(const ThumbnailRequest &request)
{
    const QString path = request.folder + request.name;
    if (!request.isArchive && (request.name.isEmpty() || !QFileInfo::exists(path)))
        return {};
    const ThumbnailCacheFile cache = ThumbnailCacheFileOf(request);
    const CacheFileGuard guard(cache.Path());
    if (request.cacheOn) {
        const QString source = request.isArchive ? request.folder + request.archiveName : path;
        if (cache.Usable() && !cache.OlderThan(source))
            return ReadThumbnailCache(cache);
    } else if (cache.Exists()) {
        cache.Remove();
    }

    QImage thumbnail;
    if (request.isArchive) {
        // Each worker extracts into a folder of its own (the library lets one call in at a
        // time); the copy goes with `member`.
        const sources::ExtractedMember member(
            request.folder + request.archiveName, request.name, request.workFolder,
            QStringLiteral("thumbnails-") + QString::number(request.worker));
        if (!member.Path().isEmpty())
            thumbnail = MakeThumbnail(member.Path());
    } else {
        thumbnail = MakeThumbnail(path);
    }
    // A member whose name gives no cache file of the folder is shown, never cached.
    if (request.cacheOn && cache.Refused())
        return thumbnail;
    if (request.cacheOn && (thumbnail.isNull() || !WriteThumbnailCache(thumbnail, cache))) {
        // Nothing half-made stays: neither an old empty file nor a failed write.
        cache.Remove();
        return {};
    }
    return thumbnail;
}
