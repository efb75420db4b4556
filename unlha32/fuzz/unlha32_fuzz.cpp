// SPDX-License-Identifier: MIT
// libFuzzer target: every input is opened, listed, checked and extracted, from memory and
// through the C interface, and extraction must never leave anything outside its folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unlha32/lhareader.h"
#include "unlha32/unlha32.h"

namespace {

std::string g_work, g_archive, g_target;

// Names in a folder, without "." and "..".
std::vector<std::string> Entries(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        closedir(dir);
    }
    return names;
}

// A member may itself be named like a temporary file; only other such names are leftovers.
void CheckAndClearTarget(const std::set<std::string> &memberNames)
{
    // Only the archive and the target folder may exist in the work folder.
    for (const std::string &name : Entries(g_work)) {
        if (name != "in.lzh" && name != "out") {
            std::fprintf(stderr, "extraction wrote outside its folder: %s\n", name.c_str());
            std::abort();
        }
    }
    for (const std::string &name : Entries(g_target)) {
        const std::string path = g_target + name;
        struct stat st{};
        const bool leftover = name.rfind(UNLHA32_TEMPORARY_PREFIX, 0) == 0 && memberNames.count(name) == 0;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || leftover) {
            std::fprintf(stderr, "unexpected entry in the target folder: %s\n", name.c_str());
            std::abort();
        }
        unlink(path.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Decoding is bounded so that a tiny input cannot expand into gigabytes on disk.
    unlha::LhaReader::SetLengthLimit(4 * 1024 * 1024);
    const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/unlha32-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_work = pattern + "/";
    g_archive = g_work + "in.lzh";
    g_target = g_work + "out/";
    mkdir(g_target.c_str(), 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::set<std::string> memberNames;
    if (auto reader = unlha::LhaReader::OpenMemory(data, size)) {
        unlha::Member member;
        while (reader->Next(member)) {
            if (member.isFile)
                memberNames.insert(member.fileName.toStdString());
            if (member.isFile)
                reader->Decode([](const std::uint8_t *, std::size_t) { return true; });
        }
        reader->EndedCleanly();
    }

    FILE *f = std::fopen(g_archive.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    UnlhaCheckArchive(g_archive.c_str(), 1);
    if (void *archive = UnlhaOpenArchive(nullptr, g_archive.c_str(), 0x202)) {
        unsigned char record[UNLHA32_RECORD_SIZE];
        for (int r = UnlhaFindFirst(archive, "*.jpg *", record); (r & 0xFFFF) == 0;
             r = UnlhaFindNext(archive, record)) {
            if (!std::memchr(record + UNLHA32_RECORD_NAME, 0, UNLHA32_RECORD_NAME_SIZE))
                std::abort();
        }
        UnlhaCloseArchive(archive);
    }
    const std::string command = "e -n \"" + g_archive + "\" \"" + g_target + "\" *";
    Unlha(nullptr, command.c_str(), nullptr, 0);
    CheckAndClearTarget(memberNames);
    return 0;
}
