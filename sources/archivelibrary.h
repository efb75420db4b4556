// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include <QString>

#include "unlha32/unlha32.h"

namespace sources {

// The member record the archive library fills (its layout is in unlha32/unlha32.h).
struct MemberRecord
{
    std::array<unsigned char, UNLHA32_RECORD_SIZE> bytes{};
    std::uint16_t DosDate() const;
    std::uint16_t DosTime() const;
    QString Name() const;
};

// The archive library (libunlha32), loaded by name at the first call: next to the executable
// first, then the usual library path. Every call on a library that is missing, or that lacks
// one of the functions, fails cleanly (GetVersion -1, CheckArchive 0, OpenArchive null, the
// others non-zero).
// Shared by every thread: each call goes into the library alone (one lock inside), so
// callers need no lock of their own; a listing's calls may interleave with other callers'.
class ArchiveLibrary
{
public:
    enum class State { Ready, Missing, FunctionMissing };

    static ArchiveLibrary &Instance();

    State LoadState();
    bool IsReady() { return LoadState() == State::Ready; }

    int GetVersion();                                   // version x 100, -1 when not ready
    int CheckArchive(const QString &path, int mode);    // non-zero: a sound archive
    void *OpenArchive(const QString &path, std::uint32_t mode); // null: cannot open
    int FindFirst(void *archive, const QString &wildcards, MemberRecord &record);
    int FindNext(void *archive, MemberRecord &record);
    int CloseArchive(void *archive);                    // harmless with null
    int Unlha(const QString &commandLine);              // 0: success

    // Tests: load from this file instead of searching (takes effect before the first call,
    // or after ResetForTesting; an empty name restores the search).
    static void SetLibraryFileForTesting(const QString &file);
    static void ResetForTesting();

private:
    ArchiveLibrary() = default;
    struct Functions;
    Functions *m_functions = nullptr;
    bool m_tried = false;
    State m_state = State::Missing;
};

// Puts a command-line argument in double quotes when it contains a blank or a line break (also
// when it is empty or contains a double quote, which is then doubled, as the library's command
// parser expects).
QString QuoteArgument(const QString &argument);

} // namespace sources
