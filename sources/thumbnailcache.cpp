// SPDX-License-Identifier: MIT
#include "sources/thumbnailcache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include "sources/archivelibrary.h"
#include "sources/thumbnailcachefile.h"
#include "unlha32/unlha32.h"

// Only warnings and above show by default.
Q_LOGGING_CATEGORY(lcThumbnailCache, "vorelt.sources.thumbnailcache", QtWarningMsg)

namespace {

// The suffix test ignores case, so "A.JPEG" counts as a picture.
bool IsPictureName(const QString &name)
{
    static const QStringList extensions{QStringLiteral(".bmp"), QStringLiteral(".jpg"),
                                        QStringLiteral(".jpeg"), QStringLiteral(".gif"),
                                        QStringLiteral(".png")};
    for (const QString &extension : extensions) {
        if (name.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The cache file names (as written, ".TMN") the pictures and members give.
QSet<QString> OwnedNames(const QString &folder, const QString &archiveName)
{
    QSet<QString> owned;
    // Hidden and system files count too. The order does not matter, because only membership is
    // asked.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : files) {
        if (IsPictureName(name))
            owned.insert(QFileInfo(sources::ThumbnailCacheFile::ForPicture(folder + name).Path()).fileName());
    }
    if (archiveName.isEmpty() || !QFileInfo(folder + archiveName).isFile())
        return owned;
    sources::ArchiveLibrary &library = sources::ArchiveLibrary::Instance();
    void *archive = library.OpenArchive(folder + archiveName, UNLHA32_OPEN_MODE);
    // An archive that cannot be opened adds no names and reports nothing; the folder's pictures
    // still count.
    if (!archive) {
        library.CloseArchive(nullptr);
        return owned;
    }
    sources::MemberRecord record;
    // The pattern "*" walks every member, and a nonzero low 16 bits of the result ends the walk.
    for (int result = library.FindFirst(archive, QStringLiteral("*"), record); (result & 0xFFFF) == 0;
         result = library.FindNext(archive, record)) {
        // Blanks are trimmed from both ends of the member name, and a member that ForMember
        // refuses adds no name.
        const auto cache = sources::ThumbnailCacheFile::ForMember(folder, record.Name().trimmed());
        if (!cache.Refused())
            owned.insert(QFileInfo(cache.Path()).fileName());
    }
    library.CloseArchive(archive);
    return owned;
}

} // namespace

QStringList ThumbnailCacheNames(const QString &folder, const QString &archiveName)
{
    QStringList names = sources::ThumbnailCacheFile::NamesIn(folder);
    // With no cache file at all, neither the folder nor the archive is scanned.
    if (names.isEmpty())
        return names;
    const QSet<QString> owned = OwnedNames(folder, archiveName);
    // "a.tmn" belongs to a.jpg as well: the extension in any case, the name exactly.
    names.removeIf([&owned](const QString &name) {
        // chopped(4) drops the extension whatever its case, so "a.tmn" becomes "a.TMN" and is kept
        // when a.jpg exists. "notes.tmn" is dropped unless a picture or member named notes exists.
        return !owned.contains(name.chopped(4) + QStringLiteral(".TMN"));
    });
    return names;
}

bool DeleteThumbnailCache(const QString &folder, const std::function<bool(const QString &question)> &ask,
                          const QString &archiveName)
{
    const QStringList files = ThumbnailCacheNames(folder, archiveName);
    if (files.isEmpty())
        return false;
    // The question is asked only when something would be deleted.
    if (!ask(DeleteThumbnailCacheQuestion(folder)))
        return false;
    DeleteThumbnailCacheFiles(folder, files);
    return true;
}

QString DeleteThumbnailCacheQuestion(const QString &folder)
{
    return QStringLiteral("一覧イメージを ") + folder + QStringLiteral(" から削除しますか？");
}

void DeleteThumbnailCacheFiles(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        // A failed removal is logged, and the remaining files are still tried.
        if (!QFile::remove(folder + name))
            qCWarning(lcThumbnailCache) << "could not delete" << folder + name;
    }
}
