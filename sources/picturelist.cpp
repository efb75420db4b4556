// SPDX-License-Identifier: MIT
#include "sources/picturelist.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <utility>

#include <QFileInfo>
#include <QUtf8StringView>

#include "core/messages.h"
#include "platform/patternmatch.h"
#include "platform/winini.h"
#include "sources/archivelibrary.h"
#include "sources/exclusions.h"
#include "sources/setsource.h"
#include "sources/logging.h"
#include "unlha32/unlha32.h"

namespace {

constexpr qsizetype MaxMemberNameLength = 260;

// 100 ns units since 1601-01-01 UTC, at the full resolution the file system keeps.
std::uint64_t FileTimeFrom(const struct timespec &time)
{
    constexpr std::int64_t EpochDifferenceSeconds = 11644473600LL;
    const std::int64_t seconds = static_cast<std::int64_t>(time.tv_sec) + EpochDifferenceSeconds;
    if (seconds < 0)
        return 0;
    return static_cast<std::uint64_t>(seconds) * 10000000ULL
           + static_cast<std::uint64_t>(time.tv_nsec / 100);
}

QStringList SplitPatterns(const QString &patterns)
{
    // Single blanks separate the patterns; an empty one (two blanks in a row) lists nothing.
    return patterns.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

// One pass over the folder serves every pattern: each file is looked at (and stat'ed) once,
// and each pattern keeps its own listing, so the result is one listing per pattern in
// pattern order, as if the folder had been searched once per pattern.
void ListFolder(SharedState &state)
{
    const QStringList patterns = SplitPatterns(state.SetPatterns);
    bool anyPattern = false;
    for (const QString &pattern : patterns)
        anyPattern = anyPattern || !pattern.isEmpty();
    if (!anyPattern || state.SetFolder.isEmpty())
        return;

    const QByteArray folder = QFile::encodeName(state.SetFolder);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);

    std::vector<std::vector<PictureEntry>> listings(static_cast<std::size_t>(patterns.size()));
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *rawName = entry->d_name;
        // Names starting with "." are hidden (and "." and ".." are folders anyway).
        if (rawName[0] == '.' || entry->d_type == DT_DIR)
            continue;
        const QUtf8StringView rawView(rawName, qsizetype(std::strlen(rawName)));
        // A name that is not valid UTF-8 could not be opened again by its decoded name.
        if (!rawView.isValidUtf8())
            continue;
        QString name = rawView.toString();
        if (!platform::CanRecordWallpaper(name))
            continue;
        std::vector<std::size_t> matching;
        for (qsizetype p = 0; p < patterns.size(); ++p) {
            if (!patterns[p].isEmpty() && platform::MatchFilePattern(patterns[p], name))
                matching.push_back(std::size_t(p));
        }
        if (matching.empty())
            continue;
        struct stat info;
        // Follows links: a link to a regular file counts as that file.
        if (::fstatat(dirFd, rawName, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        PictureEntry picture;
        picture.lastWriteTime = FileTimeFrom(info.st_mtim);
        picture.size = static_cast<std::uint64_t>(info.st_size);
        picture.name = std::move(name);
        for (std::size_t k = 0; k + 1 < matching.size(); ++k)
            listings[matching[k]].push_back(picture);
        listings[matching.back()].push_back(std::move(picture));
    }
    ::closedir(dir);

    std::size_t total = 0;
    for (const auto &listing : listings)
        total += listing.size();
    state.PictureList.reserve(total);
    for (auto &listing : listings) {
        for (auto &picture : listing)
            state.PictureList.push_back(std::move(picture));
    }
}

void ListArchive(SharedState &state, MessageSink &messages)
{
    const QString path = state.SetFolder + state.SetArchiveName;
    // A hidden archive counts as missing, as does anything that is not a file.
    const QFileInfo archiveFile(path);
    if (state.SetArchiveName.isEmpty() || state.SetArchiveName.startsWith(QLatin1Char('.'))
        || !archiveFile.isFile())
        return;

    sources::ArchiveLibrary &library = sources::ArchiveLibrary::Instance();
    void *archive = library.OpenArchive(path, UNLHA32_OPEN_MODE);
    if (!archive) {
        messages.Critical(path + QLatin1Char('\n') + QStringLiteral("を開けません。"));
        library.CloseArchive(nullptr);
        return;
    }
    sources::MemberRecord record;
    int result = library.FindFirst(archive, state.SetPatterns, record);
    while ((result & 0xFFFF) == 0) {
        QString name = record.Name().left(MaxMemberNameLength);
        if (!platform::CanRecordWallpaper(name)) {
            qCDebug(lcSources) << "left out a member name with a line break";
            result = library.FindNext(archive, record);
            continue;
        }
        PictureEntry picture;
        qsizetype blanks = 0;
        while (blanks < name.size() && name[blanks] == QLatin1Char(' '))
            ++blanks;
        picture.name = name.mid(blanks);
        picture.lastWriteTime = (std::uint64_t(record.DosDate()) << 32) | record.DosTime();
        state.PictureList.push_back(std::move(picture));
        result = library.FindNext(archive, record);
    }
    library.CloseArchive(archive);
}

std::mutex ProbeMutex;
std::function<void(const QString &)> SetReadProbe;

} // namespace

void SetSetReadProbe(std::function<void(const QString &)> probe)
{
    const std::lock_guard<std::mutex> guard(ProbeMutex);
    SetReadProbe = std::move(probe);
}

void ProbeSetRead(const QString &what)
{
    std::function<void(const QString &)> probe;
    {
        const std::lock_guard<std::mutex> guard(ProbeMutex);
        probe = SetReadProbe;
    }
    if (probe)
        probe(what);
}

void BuildPictureList(SharedState &state, int order, MessageSink &messages, bool keepExcluded)
{
    state.ReleasePictureList();
    ProbeSetRead(QStringLiteral("list"));
    if (state.SetIsArchive)
        ListArchive(state, messages);
    else
        ListFolder(state);
    // Pictures the user never wants again are not part of the set's rotation; a set whose
    // every picture is excluded is an empty set.
    const QSet<QString> excluded =
        keepExcluded ? QSet<QString>()
                     : sources::ExcludedPictures::Load(state.WorkFolder).Of(SetSpec::Current(state).Text());
    if (!excluded.isEmpty())
        std::erase_if(state.PictureList,
                      [&](const PictureEntry &entry) { return excluded.contains(entry.name); });
    SortPictureList(state.PictureList, order);
}
