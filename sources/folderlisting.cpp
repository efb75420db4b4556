// SPDX-License-Identifier: MIT
#include "sources/folderlisting.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include <QFile>
#include <QSet>
#include <QStorageInfo>
#include <QUtf8StringView>

#include "platform/patternmatch.h"

namespace folderlisting {

namespace {

enum class Kind { Folder, File };

// One pass of readdir: names of the wanted kind, hidden names left out. The entry type from
// the directory is trusted where the file system gives one; links and unknown types are
// looked up (following links).
template<typename Accept>
Listing ListEntries(const QString &folder, Kind kind, Accept accept)
{
    Listing listing;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return listing;
    // Set only once opendir succeeds, so callers can tell an unreadable folder from an empty one.
    listing.readable = true;
    const int dirFd = ::dirfd(dir);
    while (const struct dirent *entry = ::readdir(dir)) {
        const char *rawName = entry->d_name;
        // Skips "." and ".." along with every other dot-named, hidden entry.
        if (rawName[0] == '.')
            continue;
        bool folderEntry = entry->d_type == DT_DIR;
        bool fileEntry = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info;
            // Flags 0 follow the link, so a link to a folder counts as a folder; a broken link or
            // a failed lookup drops the entry.
            if (::fstatat(dirFd, rawName, &info, 0) != 0)
                continue;
            folderEntry = S_ISDIR(info.st_mode);
            fileEntry = S_ISREG(info.st_mode);
        }
        if (!(kind == Kind::Folder ? folderEntry : fileEntry))
            continue;
        const QUtf8StringView rawView(rawName, qsizetype(std::strlen(rawName)));
        // A name that is not valid UTF-8 could not be opened again by its decoded name.
        if (!rawView.isValidUtf8())
            continue;
        QString name = rawView.toString();
        if (accept(name))
            listing.names.append(std::move(name));
    }
    ::closedir(dir);
    // Both listing functions return their names in SortNames order.
    SortNames(listing.names);
    return listing;
}

// File systems that never hold a user's pictures: the kernel's views, memory-backed scratch,
// container layers and snap images. A constant table, not a function-static set: the volumes
// are read on a detached thread that may still run while the exit handlers destroy statics.
constexpr const char *PseudoFileSystems[] = {
    "autofs",     "binfmt_misc", "bpf",       "cgroup",     "cgroup2",         "configfs",
    "debugfs",    "devpts",      "devtmpfs",  "efivarfs",   "fusectl",         "hugetlbfs",
    "mqueue",     "nsfs",        "overlay",   "proc",       "pstore",          "ramfs",
    "rpc_pipefs", "securityfs",  "selinuxfs", "squashfs",   "sysfs",           "tmpfs",
    "tracefs",    "fuse.portal", "nfsd",      "fuse.lxcfs", "fuse.gvfsd-fuse", "none",
};

// Exact names only; snap's fuse types are matched by prefix in SelectPlaces instead.
bool IsPseudoFileSystem(const QString &type)
{
    return std::any_of(std::begin(PseudoFileSystems), std::end(PseudoFileSystems),
                       [&type](const char *pseudo) { return type == QLatin1String(pseudo); });
}

bool IsUnder(const QString &path, const QString &folder)
{
    // The slash keeps "/runner" from counting as under "/run".
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool IsSystemPlace(const QString &path)
{
    // Checked first: removable media under /run/media are offered although /run itself is a system
    // place.
    if (path.startsWith(QLatin1String("/run/media/")))
        return false;
    for (const char *system : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var/lib"}) {
        if (IsUnder(path, QLatin1String(system)))
            return true;
    }
    return false;
}

} // namespace

QString NormalisedFolder(QString path)
{
    // Keeps a lone "/": "/a//" becomes "/a", "/" stays "/", and "" stays empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Orders by case-folded name, with ties broken by the plain comparison, so the result is fully
// determined: "b", "B", "a" sort to "a", "B", "b", since 'B' is below 'b'. An index array is
// sorted and the names are then moved into that order.
void SortNames(QStringList &names)
{
    // The folded keys are made once; comparing them is then a plain comparison.
    std::vector<QString> keys;
    keys.reserve(std::size_t(names.size()));
    for (const QString &name : names)
        keys.push_back(name.toCaseFolded());
    std::vector<qsizetype> order(std::size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byKey = QStringView(keys[std::size_t(a)]).compare(keys[std::size_t(b)]);
        return byKey != 0 ? byKey < 0 : names[a] < names[b];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : order)
        sorted.append(std::move(names[i]));
    names = std::move(sorted);
}

Listing ListSubfolders(const QString &folder)
{
    return ListEntries(folder, Kind::Folder, [](const QString &) { return true; });
}

Listing ListMatchingFiles(const QString &folder, const QString &patterns)
{
    // Patterns are separated by ";" with empty pieces dropped; "*.bmp;;*.jpg" gives two patterns,
    // and an empty pattern text matches no file.
    const QStringList list = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return ListEntries(folder, Kind::File, [&list](const QString &name) {
        return std::any_of(list.begin(), list.end(), [&name](const QString &pattern) {
            return platform::MatchFilePattern(pattern, name);
        });
    });
}

// "/" always comes first and the home folder second when it differs; mounts follow in the given
// order, each path at most once, leaving out pseudo file systems, snap mounts and system places.
std::vector<Place> SelectPlaces(const QString &home, const std::vector<Mount> &mounts)
{
    std::vector<Place> places{{QStringLiteral("/"), QStringLiteral("/")}};
    QSet<QString> seen{QStringLiteral("/")};
    const QString homePath = NormalisedFolder(home);
    if (!homePath.isEmpty() && !seen.contains(homePath)) {
        places.push_back({homePath, QStringLiteral("ホーム (") + homePath + QLatin1Char(')')});
        seen.insert(homePath);
    }
    for (const Mount &mount : mounts) {
        const QString path = NormalisedFolder(mount.path);
        if (path.isEmpty() || seen.contains(path) || IsPseudoFileSystem(mount.fileSystem)
            || mount.fileSystem.startsWith(QLatin1String("fuse.snap")) || IsSystemPlace(path))
            continue;
        seen.insert(path);
        const QString label = mount.label.trimmed();
        // A blank label shows the bare path; otherwise the path follows the label in parentheses.
        places.push_back({path, label.isEmpty() ? path : label + QStringLiteral(" (") + path + QLatin1Char(')')});
    }
    return places;
}

std::vector<Place> SystemPlaces(const QString &home)
{
    std::vector<Mount> mounts;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &volume : volumes)
        mounts.push_back({volume.rootPath(), QString::fromUtf8(volume.fileSystemType()), volume.name()});
    return SelectPlaces(home, mounts);
}

// The longest matching place wins. With places "/" and "/home/u", the folder "/home/u/pics/"
// normalises to "/home/u/pics"; both match, and "/home/u" (length 7 over 1) is chosen. A relative
// or empty path matches none and gives -1.
int PlaceForFolder(const std::vector<Place> &places, const QString &folder)
{
    const QString path = NormalisedFolder(folder);
    int best = -1;
    qsizetype bestLength = -1;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QString &place = places[i].path;
        // "/" needs its own test because IsUnder would look for the prefix "//".
        const bool prefix = place == QLatin1String("/") ? path.startsWith(QLatin1Char('/'))
                                                         : IsUnder(path, place);
        if (prefix && place.size() > bestLength) {
            best = int(i);
            bestLength = place.size();
        }
    }
    return best;
}

} // namespace folderlisting
