// SPDX-License-Identifier: MIT
#include "unlha32/extract.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/patternmatch.h"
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

// Creates a fresh hidden file in the folder; the member is only renamed to its own name once
// it is whole, so a failure never leaves half a file under that name.
int CreateTemporary(int dirFd, std::string &name)
{
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, ".unlha-%08x.tmp", unsigned(random()));
        const int fd = ::openat(dirFd, buffer, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                0666);
        if (fd >= 0) {
            name = buffer;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

int ExtractCurrent(LhaReader &reader, int dirFd, const QString &fileName)
{
    std::string temporary;
    const int fd = CreateTemporary(dirFd, temporary);
    if (fd < 0)
        return UNLHA32_ERROR_WRITE;
    bool writeFailed = false;
    const bool whole = reader.Decode([&](const std::uint8_t *data, std::size_t size) {
        writeFailed = !WriteAll(fd, data, size);
        return !writeFailed;
    });
    const bool closed = ::close(fd) == 0;
    if (whole && closed
        && ::renameat(dirFd, temporary.c_str(), dirFd, fileName.toUtf8().constData()) == 0)
        return 0;
    ::unlinkat(dirFd, temporary.c_str(), 0);
    return whole || writeFailed ? UNLHA32_ERROR_WRITE : UNLHA32_ERROR_BROKEN;
}

} // namespace

int ExtractMembers(const std::string &archive, const std::string &targetFolder,
                   const QStringList &names)
{
    if (targetFolder.empty() || targetFolder.back() != '/')
        return UNLHA32_ERROR_TARGET;
    const int dirFd = ::open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return UNLHA32_ERROR_TARGET;
    auto reader = LhaReader::OpenFile(archive.c_str());
    if (!reader) {
        ::close(dirFd);
        return UNLHA32_ERROR_ARCHIVE;
    }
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
            if (platform::MatchFilePattern(names[i], member.path)
                || platform::MatchFilePattern(names[i], member.fileName)) {
                matched[std::size_t(i)] = true;
                wanted = true;
            }
        }
        if (!wanted)
            continue;
        if (!IsSafeFileName(member.fileName)) {
            result = UNLHA32_ERROR_UNSAFE_NAME;
            continue;
        }
        const int status = ExtractCurrent(*reader, dirFd, member.fileName);
        if (status != 0)
            result = status;
    }
    ::close(dirFd);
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
