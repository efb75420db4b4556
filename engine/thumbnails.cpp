// SPDX-License-Identifier: MIT
#include "engine/thumbnails.h"

#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QWaitCondition>

#include "core/strings.h"
#include "engine/browsergeometry.h"
#include "engine/thumbnaildecode.h"
#include "engine/wallpaperdecode.h"
#include "sources/archivelibrary.h"

Q_LOGGING_CATEGORY(lcThumbnails, "vorelt.thumbnails", QtWarningMsg)

namespace {

const QString CacheSuffix = QStringLiteral(".TMN");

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

CacheFileLocks &cacheLocks()
{
    static CacheFileLocks locks;
    return locks;
}

struct CacheFileGuard
{
    explicit CacheFileGuard(const QString &path) : path(path) { cacheLocks().lock(path); }
    ~CacheFileGuard() { cacheLocks().unlock(path); }
    QString path;
};

bool UsableCacheFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// Extracts one member into the worker's own folder; the path of the copy, "" on failure.
QString ExtractForThumbnail(const ThumbnailRequest &request)
{
    // The library is one loaded object with one set of state behind it: one call at a time.
    static std::mutex libraryMutex;
    const QString folder = ThumbnailExtractFolder(request.workFolder, request.worker);
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
    const QString member = FileNamePart(request.name);
    const QString target = folder + member;
    QFile::remove(target);
    const QString command = QStringLiteral("e -n ")
                            + sources::QuoteArgument(request.folder + request.archiveName)
                            + QLatin1Char(' ') + sources::QuoteArgument(folder) + QLatin1Char(' ')
                            + sources::QuoteArgument(request.name);
    int result = 0;
    {
        const std::lock_guard<std::mutex> guard(libraryMutex);
        result = sources::ArchiveLibrary::Instance().Unlha(command);
    }
    if (result != 0 || !QFileInfo(target).isFile()) {
        qCDebug(lcThumbnails) << "member not extracted:" << request.name << result;
        QFile::remove(target);
        return {};
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

} // namespace

QString ThumbnailCachePath(const QString &picturePath)
{
    return StripExtension(picturePath) + CacheSuffix;
}

QString ThumbnailExtractFolder(const QString &workFolder, int worker)
{
    return workFolder + QStringLiteral("thumbnail-") + QString::number(worker) + QLatin1Char('/');
}

QImage MakeThumbnail(const QString &source)
{
    if (!QFileInfo(source).isFile())
        return {};
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !file.seek(0) || !PictureIsComplete(file, format) || !file.seek(0))
        return {};
    reader.setDevice(&file);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (format == "jpeg" || format == "jpg") {
        // The decoder's own M/8 scaling does most of the shrinking.
        const QSize reduced = ThumbnailDecodeSize(size);
        if (reduced.isValid() && reduced != size)
            reader.setScaledSize(reduced);
    }
    const QImage picture = reader.read();
    if (picture.isNull()) {
        qCDebug(lcThumbnails) << "picture not decoded:" << source << reader.errorString();
        return {};
    }
    return StretchToThumbnail(picture);
}

QImage ReadThumbnailCache(const QString &path)
{
    if (!UsableCacheFile(path))
        return {};
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        qCDebug(lcThumbnails) << "cache file not readable:" << path;
        return {};
    }
    return StretchToThumbnail(picture);
}

bool WriteThumbnailCache(const QImage &thumbnail, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!thumbnail.convertToFormat(QImage::Format_RGB888).save(&file, "BMP")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QImage LoadThumbnail(const ThumbnailRequest &request)
{
    const QString path = request.folder + request.name;
    if (!request.isArchive && (request.name.isEmpty() || !QFileInfo::exists(path)))
        return {};
    const QString cache = ThumbnailCachePath(path);
    const CacheFileGuard guard(cache);
    if (request.cacheOn) {
        if (UsableCacheFile(cache))
            return ReadThumbnailCache(cache);
    } else if (QFileInfo::exists(cache)) {
        QFile::remove(cache);
    }

    QImage thumbnail;
    if (request.isArchive) {
        const QString extracted = ExtractForThumbnail(request);
        if (!extracted.isEmpty()) {
            thumbnail = MakeThumbnail(extracted);
            QFile::remove(extracted);
        }
        QDir().rmdir(ThumbnailExtractFolder(request.workFolder, request.worker));
    } else {
        thumbnail = MakeThumbnail(path);
    }
    if (request.cacheOn && (thumbnail.isNull() || !WriteThumbnailCache(thumbnail, cache))) {
        // Nothing half-made stays: neither an old empty file nor a failed write.
        QFile::remove(cache);
        return {};
    }
    return thumbnail;
}
