// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

struct _LHAFileHeader;
struct _LHAInputStream;
struct _LHAReader;

namespace unlha {

// One header of the archive, as the library reports it to its callers.
struct Member
{
    QString path;      // "/" between folders, decoded from the raw header bytes
    QString fileName;  // the part after the last "/"
    std::uint16_t dosDate = 0;
    std::uint16_t dosTime = 0;
    bool isFile = false;  // false for folders, links and other non-file entries
    std::uint64_t length = 0;
    bool headerSound = true;  // the header checksum of levels 0 and 1 matches
    std::uint64_t headerOffset = 0;  // where the header starts in the file
};

// Walks the members of an archive once, front to back, over liblhasa.
class LhaReader
{
public:
    // Null when the file is missing, unreadable or not a regular file.
    static std::unique_ptr<LhaReader> OpenFile(const char *path);
    // Reads from memory the caller keeps alive.
    static std::unique_ptr<LhaReader> OpenMemory(const std::uint8_t *data, std::size_t size);
    ~LhaReader();
    LhaReader(const LhaReader &) = delete;
    LhaReader &operator=(const LhaReader &) = delete;

    // False at the end of the archive or at a header that cannot be read.
    bool Next(Member &member);

    // Decodes the current member, handing the data to sink in pieces (sink returns false to
    // stop). True only when the whole member was decoded and its length and CRC match.
    using Sink = std::function<bool(const std::uint8_t *data, std::size_t size)>;
    bool Decode(const Sink &sink);

    // After Next returned false: whether the archive ended where it should (end of file or
    // the end mark right after the last member), rather than in a broken or truncated header.
    bool EndedCleanly() const;
    int MembersSeen() const { return m_membersSeen; }

    // Members longer than this are refused without decoding (UNLHA32_MEMBER_LIMIT unless
    // set; the fuzzer keeps runs smaller).
    static void SetLengthLimit(std::uint64_t limit);

    struct Source;

private:
    explicit LhaReader(std::unique_ptr<Source> source);
    std::unique_ptr<Source> m_source;
    _LHAInputStream *m_stream = nullptr;
    _LHAReader *m_reader = nullptr;
    _LHAFileHeader *m_current = nullptr;
    std::uint64_t m_dataEnd = 0;  // offset just past the current member's data
    int m_membersSeen = 0;
};

} // namespace unlha
