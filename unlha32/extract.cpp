// SPDX-License-Identifier: MIT
#include "unlha32/extract.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/patternmatch.h"
#include "platform/temporaryname.h"
#include "platform/uniquefd.h"
#include "unlha32/lhareader.h"
#include "unlha32/unlha32.h"

namespace unlha {

namespace {

// A name that can be created inside the target folder and nowhere else.
bool IsSafeFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/'));
}

bool WriteAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

std::string TemporaryName()
{
    // Extractions run on several threads of the program at once.
    return platform::TemporaryName(UNLHA32_TEMPORARY_PREFIX);
}

// A fresh hidden file in the folder; the member is only renamed to its own name once it is
// whole, so a failure never leaves half a file under that name.
int CreateTemporary(int dirFd, std::string &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName();
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives an unnamed file a fresh hidden name. Linking through /proc needs no privilege,
// unlike AT_EMPTY_PATH.
bool NameUnnamed(int fd, int dirFd, std::string &name)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName();
        if (::linkat(AT_FDCWD, self, dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The data goes into an unnamed file while it is decoded, so a process killed in the middle
// (even by SIGKILL) leaves nothing behind; it gets a name only once it is whole. Where the
// file system has no unnamed files, a hidden temporary name is used instead.
int ExtractCurrent(LhaReader &reader, int dirFd, const QString &fileName)
{
    std::string temporary;
    platform::UniqueFd file(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    const bool unnamed = file.IsValid();
    if (!unnamed)
        file.Reset(CreateTemporary(dirFd, temporary));
    if (!file)
        return UNLHA32_ERROR_WRITE;
    const int fd = file.Get();
    bool writeFailed = false;
    const bool whole = reader.Decode([&](const std::uint8_t *data, std::size_t size) {
        writeFailed = !WriteAll(fd, data, size);
        return !writeFailed;
    });
    // A name of our own first, then the rename, so an earlier member of the same name is
    // replaced as a whole.
    const bool named = !unnamed || (whole && NameUnnamed(fd, dirFd, temporary));
    const bool closed = file.Close();
    if (whole && closed && named
        && ::renameat(dirFd, temporary.c_str(), dirFd, fileName.toUtf8().constData()) == 0)
        return 0;
    if (named)
        ::unlinkat(dirFd, temporary.c_str(), 0);
    return whole || writeFailed ? UNLHA32_ERROR_WRITE : UNLHA32_ERROR_BROKEN;
}

} // namespace

int ExtractMembers(const std::string &archive, const std::string &targetFolder,
                   const QStringList &names, bool literal)
{
    if (targetFolder.empty() || targetFolder.back() != '/')
        return UNLHA32_ERROR_TARGET;
    const platform::UniqueFd folder(::open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return UNLHA32_ERROR_TARGET;
    const int dirFd = folder.Get();
    auto reader = LhaReader::OpenFile(archive.c_str());
    if (!reader)
        return UNLHA32_ERROR_ARCHIVE;
    std::vector<bool> matched(std::size_t(names.size()), false);
    int result = 0;
    bool anyMember = false;
    Member member;
    while (reader->Next(member)) {
        anyMember = true;
        if (!member.isFile)
            continue;  // folders and links are never written
        bool wanted = names.isEmpty();
        for (qsizetype i = 0; i < names.size(); ++i) {
            const bool match = literal ? !matched[std::size_t(i)] && names[i] == member.path
                                       : platform::MatchFilePattern(names[i], member.path)
                                             || platform::MatchFilePattern(names[i], member.fileName);
            if (match) {
                matched[std::size_t(i)] = true;
                wanted = true;
            }
        }
        if (!wanted)
            continue;
        if (member.length > UNLHA32_MEMBER_LIMIT) {
            result = UNLHA32_ERROR_BROKEN;
            continue;
        }
        if (!IsSafeFileName(member.fileName)) {
            result = UNLHA32_ERROR_UNSAFE_NAME;
            continue;
        }
        const int status = ExtractCurrent(*reader, dirFd, member.fileName);
        if (status != 0)
            result = status;
    }
    if (!anyMember)
        return UNLHA32_ERROR_ARCHIVE;
    if (result != 0)
        return result;
    for (bool m : matched) {
        if (!m)
            return UNLHA32_ERROR_NO_MATCH;
    }
    return 0;
}

} // namespace unlha
