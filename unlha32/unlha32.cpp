// SPDX-License-Identifier: MIT
#include "unlha32/unlha32.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <QRegularExpression>
#include <QStringList>

#include "platform/patternmatch.h"
#include "unlha32/commandline.h"
#include "unlha32/extract.h"
#include "unlha32/lhareader.h"

#ifndef UNLHA32_VERSION
// UnlhaGetVersion reports this when the build does not define its own.
#define UNLHA32_VERSION 100
#endif

namespace {

// Shared by every thread; UnlhaGetRunning only asks whether it is above zero.
std::atomic<int> g_running{0};

// Counts the calls in progress for UnlhaGetRunning.
struct Running
{
    // Scoped, so every return path of a public call decrements the count again.
    Running() { ++g_running; }
    ~Running() { --g_running; }
};

// A listing handle: the members are read once at open, the searches walk the copy.
struct ArchiveHandle
{
    // Every header, folders and links included; FindMatching skips the entries that are not files.
    std::vector<unlha::Member> members;
    QStringList patterns;
    // Index of the next member to test; UnlhaFindFirst resets it.
    std::size_t next = 0;
};

std::mutex g_handlesMutex;
// Pointers handed out by UnlhaOpenArchive and not yet closed; LiveHandle returns null for any
// other pointer, so those calls report UNLHA32_ERROR_HANDLE.
std::set<void *> g_handles;

ArchiveHandle *LiveHandle(void *archive)
{
    std::lock_guard lock(g_handlesMutex);
    return g_handles.count(archive) ? static_cast<ArchiveHandle *>(archive) : nullptr;
}

// The record is zeroed first and the name is capped at NAME_SIZE - 1 bytes, so the name always
// ends in a NUL. Date and time are stored low byte first.
void FillRecord(const unlha::Member &member, void *record)
{
    auto *bytes = static_cast<unsigned char *>(record);
    std::memset(bytes, 0, UNLHA32_RECORD_SIZE);
    bytes[UNLHA32_RECORD_DATE] = member.dosDate & 0xFF;
    bytes[UNLHA32_RECORD_DATE + 1] = member.dosDate >> 8;
    bytes[UNLHA32_RECORD_TIME] = member.dosTime & 0xFF;
    bytes[UNLHA32_RECORD_TIME + 1] = member.dosTime >> 8;
    const QByteArray name = member.path.toUtf8();
    std::size_t length = std::min<std::size_t>(std::size_t(name.size()),
                                               UNLHA32_RECORD_NAME_SIZE - 1);
    // Cut a long name at a character boundary, so what is left is still valid UTF-8.
    while (length > 0 && length < std::size_t(name.size()) && (name[qsizetype(length)] & 0xC0) == 0x80)
        --length;
    std::memcpy(bytes + UNLHA32_RECORD_NAME, name.constData(), length);
}

// Moves next past every member it tests, the matching one too, so UnlhaFindNext resumes after it.
// Patterns are tested against the file name only, and no patterns match every file.
int FindMatching(ArchiveHandle *handle, void *record)
{
    while (handle->next < handle->members.size()) {
        const unlha::Member &member = handle->members[handle->next++];
        if (!member.isFile)
            continue;
        const bool match = handle->patterns.isEmpty()
                           || std::any_of(handle->patterns.cbegin(), handle->patterns.cend(),
                                          [&](const QString &pattern) {
                                              return platform::MatchFilePattern(pattern,
                                                                                member.fileName);
                                          });
        if (match) {
            FillRecord(member, record);
            return 0;
        }
    }
    return UNLHA32_ERROR_NOT_FOUND;
}

// Cuts the text to fit and always ends it with a NUL; a null or empty buffer gets nothing.
void WriteOutput(char *output, uint32_t outputSize, const char *text)
{
    if (!output || outputSize == 0)
        return;
    const std::size_t n = std::min<std::size_t>(std::strlen(text), outputSize - 1);
    std::memcpy(output, text, n);
    output[n] = '\0';
}

// For example, "e -n a.lzh out/ *" gives i = 2, archive "a.lzh", target "out/" and names ["*"].
// "-n" is accepted and ignored, and a lone "-" is not taken as a switch.
int RunCommand(const char *cmdline)
{
    if (!cmdline)
        return UNLHA32_ERROR_COMMAND;
    const auto args = unlha::SplitCommandLine(cmdline);
    if (!args || args->empty())
        return UNLHA32_ERROR_COMMAND;
    const std::string &command = args->front();
    if (command != "e" && command != "E")
        return UNLHA32_ERROR_COMMAND;
    // Switches come before the archive; after it every argument is a folder or a name.
    std::size_t i = 1;
    bool literal = false;
    for (; i < args->size() && (*args)[i].size() > 1 && (*args)[i][0] == '-'; ++i) {
        if ((*args)[i] == "-l")
            literal = true;
        else if ((*args)[i] != "-n")
            return UNLHA32_ERROR_COMMAND;
    }
    // An archive and a target are both required; the names may be left out.
    if (args->size() - i < 2)
        return UNLHA32_ERROR_COMMAND;
    const std::string &archive = (*args)[i];
    const std::string &target = (*args)[i + 1];
    QStringList names;
    for (std::size_t k = i + 2; k < args->size(); ++k)
        names.append(QString::fromStdString((*args)[k]));
    return unlha::ExtractMembers(archive, target, names, literal);
}

} // namespace

extern "C" {

int Unlha(void *, const char *cmdline, char *output, uint32_t outputSize)
{
    Running running;
    const int result = RunCommand(cmdline);
    WriteOutput(output, outputSize, result == 0 ? "" : "unlha32: the command failed\n");
    return result;
}

int16_t UnlhaGetVersion(void)
{
    return UNLHA32_VERSION;
}

int UnlhaGetRunning(void)
{
    return g_running.load() > 0 ? 1 : 0;
}

// Returns 1 or 0. The archive fails on a member with a bad header sum or one that does not decode,
// and at the end it must finish cleanly.
int UnlhaCheckArchive(const char *path, int)
{
    Running running;
    auto reader = unlha::LhaReader::OpenFile(path);
    if (!reader)
        return 0;
    unlha::Member member;
    while (reader->Next(member)) {
        // liblhasa skips leading bytes to find a header (self-extracting archives); in an
        // archive file they are damage, and would hide a broken first member.
        if (reader->MembersSeen() == 1 && member.headerOffset != 0)
            return 0;
        if (!member.headerSound || (member.isFile && !reader->Decode({})))
            return 0;
    }
    return reader->EndedCleanly() ? 1 : 0;
}

// Reads every header at once. A file with no readable header gives null, but a damaged tail after
// good headers still opens.
void *UnlhaOpenArchive(void *, const char *path, uint32_t)
{
    Running running;
    auto reader = unlha::LhaReader::OpenFile(path);
    if (!reader)
        return nullptr;
    auto handle = new ArchiveHandle;
    unlha::Member member;
    while (reader->Next(member))
        handle->members.push_back(member);
    if (reader->MembersSeen() == 0) {
        delete handle;
        return nullptr;
    }
    std::lock_guard lock(g_handlesMutex);
    g_handles.insert(handle);
    return handle;
}

int UnlhaFindFirst(void *archive, const char *wildcards, void *record)
{
    ArchiveHandle *handle = LiveHandle(archive);
    if (!handle || !record)
        return UNLHA32_ERROR_HANDLE;
    // Runs of spaces and tabs separate the patterns; null wildcards give no patterns and so match
    // every file.
    handle->patterns = QString::fromUtf8(wildcards ? wildcards : "")
                           .split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts);
    handle->next = 0;
    return FindMatching(handle, record);
}

int UnlhaFindNext(void *archive, void *record)
{
    ArchiveHandle *handle = LiveHandle(archive);
    if (!handle || !record)
        return UNLHA32_ERROR_HANDLE;
    return FindMatching(handle, record);
}

// A null handle is accepted. A handle is removed from the set before it is deleted, so a second
// close, or any later call with it, gets UNLHA32_ERROR_HANDLE.
int UnlhaCloseArchive(void *archive)
{
    if (!archive)
        return 0;
    {
        std::lock_guard lock(g_handlesMutex);
        if (!g_handles.erase(archive))
            return UNLHA32_ERROR_HANDLE;
    }
    delete static_cast<ArchiveHandle *>(archive);
    return 0;
}

} // extern "C"
