// SPDX-License-Identifier: MIT
#include "unlha32/lhareader.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

extern "C" {
#include <lhasa.h>
}

#include "platform/regularfile.h"
#include "unlha32/crc16.h"
#include "unlha32/membername.h"
#include "unlha32/unlha32.h"

namespace unlha {

namespace {
// Read on every Decode, so a limit set by SetLengthLimit applies to the next decode of any reader,
// on any thread.
std::atomic<std::uint64_t> g_lengthLimit{UNLHA32_MEMBER_LIMIT};
// Decode allocates one buffer of this size per call and hands the sink at most this many bytes at
// a time.
constexpr std::size_t kDecodeBuffer = 64 * 1024;
} // namespace

// The bytes of the archive, with the position liblhasa has reached, so that the end of the
// archive can be told from a truncated header.
struct LhaReader::Source
{
    virtual ~Source() = default;
    virtual int Read(void *buffer, std::size_t size) = 0;
    virtual bool Skip(std::size_t size) = 0;
    virtual int ByteAt(std::uint64_t offset) = 0;  // -1 past the end
    // Bytes liblhasa has consumed through Read and Skip; Read and Skip keep it at or below size,
    // so size - position cannot wrap.
    std::uint64_t position = 0;
    // The archive's total length: from OpenRegularFile for a file, from the caller for memory.
    // EndedCleanly compares the last member's data end against it.
    std::uint64_t size = 0;
};

namespace {

// Reads through pread into a 256 KiB window. position is the offset liblhasa has reached, which
// trails m_filePos by the unread buffered bytes.
class FileSource : public LhaReader::Source
{
public:
    explicit FileSource(platform::UniqueFd fd) : m_fd(std::move(fd)) {}

    // Copies from the window and refills it when empty, until want bytes are copied or Fill fails;
    // a short count, or zero, marks the end of the file or a read error.
    int Read(void *buffer, std::size_t want) override
    {
        auto *out = static_cast<std::uint8_t *>(buffer);
        std::size_t done = 0;
        while (done < want) {
            if (m_begin == m_end && !Fill())
                break;
            const std::size_t n = std::min(want - done, m_end - m_begin);
            std::memcpy(out + done, m_buffer.data() + m_begin, n);
            m_begin += n;
            done += n;
        }
        position += done;
        return int(done);
    }

    // A skip within the window just advances m_begin; a longer one drops the window and moves
    // m_filePos without reading. For example, with position 100, size 150 and 20 bytes buffered,
    // skipping 60 clamps position to 150 and returns false.
    bool Skip(std::size_t bytes) override
    {
        const std::size_t buffered = m_end - m_begin;
        if (bytes <= buffered) {
            m_begin += bytes;
            position += bytes;
            return true;
        }
        m_begin = m_end = 0;
        if (position + bytes > size) {
            position = size;
            m_filePos = size;
            return false;
        }
        position += bytes;
        m_filePos = position;
        return true;
    }

    // Reads with its own pread and leaves the window and position untouched, so EndedCleanly can
    // look at any offset.
    int ByteAt(std::uint64_t offset) override
    {
        std::uint8_t byte = 0;
        if (offset >= size || ::pread(m_fd.Get(), &byte, 1, off_t(offset)) != 1)
            return -1;
        return byte;
    }

private:
    // Allocates the window on first use and retries reads interrupted by signals.
    bool Fill()
    {
        if (m_buffer.empty())
            m_buffer.resize(256 * 1024);
        ssize_t n;
        do {
            n = ::pread(m_fd.Get(), m_buffer.data(), m_buffer.size(), off_t(m_filePos));
        } while (n < 0 && errno == EINTR);
        if (n <= 0)
            return false;
        m_filePos += std::uint64_t(n);
        m_begin = 0;
        m_end = std::size_t(n);
        return true;
    }

    platform::UniqueFd m_fd;
    std::vector<std::uint8_t> m_buffer;
    // The unread bytes are m_buffer[m_begin, m_end).
    std::size_t m_begin = 0, m_end = 0;
    // The file offset just past the buffered bytes, where the next pread starts.
    std::uint64_t m_filePos = 0;
};

// Reads straight from the caller's bytes; here position is the read offset itself.
class MemorySource : public LhaReader::Source
{
public:
    MemorySource(const std::uint8_t *data, std::size_t bytes) : m_data(data) { size = bytes; }

    int Read(void *buffer, std::size_t want) override
    {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(want, size - position));
        if (n > 0)
            std::memcpy(buffer, m_data + position, n);
        position += n;
        return int(n);
    }
    bool Skip(std::size_t bytes) override
    {
        if (bytes > size - position) {
            position = size;
            return false;
        }
        position += bytes;
        return true;
    }
    int ByteAt(std::uint64_t offset) override { return offset < size ? m_data[offset] : -1; }

private:
    const std::uint8_t *m_data;
};

// Adapters for liblhasa's stream callbacks; handle is the Source given to lha_input_stream_new in
// the constructor.
int StreamRead(void *handle, void *buffer, std::size_t size)
{
    return static_cast<LhaReader::Source *>(handle)->Read(buffer, size);
}
int StreamSkip(void *handle, std::size_t size)
{
    return static_cast<LhaReader::Source *>(handle)->Skip(size) ? 1 : 0;
}
const LHAInputStreamType kStreamType = {StreamRead, StreamSkip, nullptr};

// Levels 0 and 1 keep a byte sum of the base header; liblhasa does not look at it.
bool HeaderChecksumMatches(const std::uint8_t *raw, std::size_t size)
{
    // Headers shorter than 22 bytes, or whose level byte raw[20] is above 1, count as sound.
    // Otherwise raw[0] is the header length after the first two bytes: with raw[0] = 30, bytes 2
    // to 31 are summed and the low byte must equal raw[1].
    if (size < 22 || raw[20] > 1)
        return true;
    const std::size_t end = std::size_t(raw[0]) + 2;
    if (end > size)
        return false;
    unsigned sum = 0;
    for (std::size_t i = 2; i < end; ++i)
        sum += raw[i];
    return (sum & 0xFF) == raw[1];
}

} // namespace

void LhaReader::SetLengthLimit(std::uint64_t limit)
{
    g_lengthLimit = limit;
}

// Null or empty paths are refused. If liblhasa cannot build its reader, the caller gets null
// instead of a half-built object.
std::unique_ptr<LhaReader> LhaReader::OpenFile(const char *path)
{
    if (!path || !*path)
        return nullptr;
    std::uint64_t size = 0;
    platform::UniqueFd fd = platform::OpenRegularFile(path, &size);
    if (!fd)
        return nullptr;
    auto source = std::make_unique<FileSource>(std::move(fd));
    source->size = size;
    std::unique_ptr<LhaReader> reader(new LhaReader(std::move(source)));
    return reader->m_reader ? std::move(reader) : nullptr;
}

std::unique_ptr<LhaReader> LhaReader::OpenMemory(const std::uint8_t *data, std::size_t size)
{
    std::unique_ptr<LhaReader> reader(new LhaReader(std::make_unique<MemorySource>(data, size)));
    return reader->m_reader ? std::move(reader) : nullptr;
}

// When either liblhasa object cannot be created, m_reader stays null, and both open functions
// check for that.
LhaReader::LhaReader(std::unique_ptr<Source> source) : m_source(std::move(source))
{
    m_stream = lha_input_stream_new(&kStreamType, m_source.get());
    if (m_stream)
        m_reader = lha_reader_new(m_stream);
    if (m_reader)
        lha_reader_set_dir_policy(m_reader, LHA_READER_DIR_PLAIN);
}

// The reader goes first because it reads from the stream; m_source is destroyed after this body.
LhaReader::~LhaReader()
{
    if (m_reader)
        lha_reader_free(m_reader);
    if (m_stream)
        lha_input_stream_free(m_stream);
}

// The reported path comes from the raw header bytes through ParseRawHeader, not from liblhasa's
// rewritten name.
bool LhaReader::Next(Member &member)
{
    m_current = lha_reader_next_file(m_reader);
    if (!m_current)
        return false;
    ++m_membersSeen;
    // Taken as the source position right after the header plus the compressed length; it stays
    // after Next returns false, so EndedCleanly checks the last member.
    m_dataEnd = m_source->position + m_current->compressed_length;
    const RawHeaderInfo raw = ParseRawHeader(m_current->raw_data, m_current->raw_data_len);
    member.path = raw.path;
    const qsizetype slash = raw.path.lastIndexOf(QLatin1Char('/'));
    member.fileName = slash < 0 ? raw.path : raw.path.mid(slash + 1);
    member.dosDate = raw.dosDate;
    member.dosTime = raw.dosTime;
    member.length = m_current->length;
    // The min stops the subtraction from wrapping when the position is smaller than the raw
    // header.
    member.headerOffset = m_source->position - std::min<std::uint64_t>(m_source->position,
                                                                       m_current->raw_data_len);
    member.headerSound = HeaderChecksumMatches(m_current->raw_data, m_current->raw_data_len);
    member.isFile = std::strcmp(m_current->compress_method, LHA_COMPRESS_TYPE_DIR) != 0
                    && m_current->symlink_target == nullptr;
    return true;
}

// Refuses folders, members over the limit and stored members whose two lengths differ. It then
// reads until lha_reader_read returns 0, failing at once if more bytes arrive than the header
// promises. The sink may be empty, in which case only the length and CRC are checked.
bool LhaReader::Decode(const Sink &sink)
{
    if (!m_current || std::strcmp(m_current->compress_method, LHA_COMPRESS_TYPE_DIR) == 0)
        return false;
    if (m_current->length > g_lengthLimit)
        return false;
    // Stored data is as long as the member: anything else is a damaged header.
    if (std::strcmp(m_current->compress_method, "-lh0-") == 0
        && m_current->compressed_length != m_current->length)
        return false;
    std::vector<std::uint8_t> buffer(kDecodeBuffer);
    std::uint64_t total = 0;
    std::uint16_t crc = 0;
    for (;;) {
        const std::size_t n = lha_reader_read(m_reader, buffer.data(), buffer.size());
        if (n == 0)
            break;
        total += n;
        if (total > m_current->length)
            return false;
        crc = Crc16(crc, buffer.data(), n);
        if (sink && !sink(buffer.data(), n))
            return false;
    }
    // Running out of compressed data shows as a short member or a wrong CRC; both fail here.
    return total == m_current->length && crc == m_current->crc;
}

// False with no members, or when the last member's data runs past the file. For example, with size
// 1000 and m_dataEnd 999, a zero byte at 999 counts as the end mark.
bool LhaReader::EndedCleanly() const
{
    if (m_membersSeen == 0 || m_dataEnd > m_source->size)
        return false;
    return m_dataEnd == m_source->size || m_source->ByteAt(m_dataEnd) == 0;
}

} // namespace unlha
