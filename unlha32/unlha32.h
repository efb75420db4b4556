// SPDX-License-Identifier: MIT
#pragma once

// The C interface of libunlha32: LHA archives listed, checked and extracted for the program,
// which loads the library by name. Strings are UTF-8; window handles are accepted and unused.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UNLHA32_API __attribute__((visibility("default")))

// The member record: 558 bytes, zero except for these fields.
#define UNLHA32_RECORD_SIZE 558
#define UNLHA32_RECORD_DATE 22 /* MS-DOS date word, little-endian */
#define UNLHA32_RECORD_TIME 24 /* MS-DOS time word, little-endian */
#define UNLHA32_RECORD_NAME 26 /* NUL-terminated UTF-8 path, "/" between folders */
#define UNLHA32_RECORD_NAME_SIZE 513

// The mode the program opens listings with (UnlhaOpenArchive accepts any mode).
#define UNLHA32_OPEN_MODE 0x202

// Members that declare more than this many bytes are refused without decoding: a tiny archive
// could otherwise expand into gigabytes on disk.
#define UNLHA32_MEMBER_LIMIT (512ULL * 1024 * 1024)

// While a member is extracted its data sits in a hidden temporary file of the target folder,
// named with this prefix, 8 hex digits and ".tmp"; it gets the member's name once it is whole.
#define UNLHA32_TEMPORARY_PREFIX ".unlha-"

// Results other than 0. FindFirst/FindNext return -1 when no (further) member matches.
enum {
    UNLHA32_ERROR_NOT_FOUND = -1,
    UNLHA32_ERROR_COMMAND = 0x8001,      // unknown command, switch or malformed command line
    UNLHA32_ERROR_ARCHIVE = 0x8002,      // missing, unreadable or not an LHA archive
    UNLHA32_ERROR_TARGET = 0x8003,       // target folder missing or not a folder
    UNLHA32_ERROR_WRITE = 0x8004,        // a member could not be written
    UNLHA32_ERROR_BROKEN = 0x8005,       // damaged member data (CRC, length, truncation)
    UNLHA32_ERROR_NO_MATCH = 0x8006,     // a name argument matched no member
    UNLHA32_ERROR_HANDLE = 0x8007,       // unknown archive handle or null record
    UNLHA32_ERROR_UNSAFE_NAME = 0x8008,  // a member that cannot be written under its own name
};

// Unlha's one command: "e [-n] [-l] <archive> <folder>/ [names...]" extracts file members into
// the folder under their own file names. Names are patterns ("*", "?", any case) matched
// against the whole member path or its file name; with -l each name is a member path exactly
// as a listing reports it, and only the first member of that path is written.
UNLHA32_API int Unlha(void *hwnd, const char *cmdline, char *output, uint32_t outputSize);
UNLHA32_API int16_t UnlhaGetVersion(void);
UNLHA32_API int UnlhaGetRunning(void);
UNLHA32_API int UnlhaCheckArchive(const char *path, int mode);
UNLHA32_API void *UnlhaOpenArchive(void *hwnd, const char *path, uint32_t mode);
UNLHA32_API int UnlhaFindFirst(void *archive, const char *wildcards, void *record);
UNLHA32_API int UnlhaFindNext(void *archive, void *record);
UNLHA32_API int UnlhaCloseArchive(void *archive);

#ifdef __cplusplus
}
#endif
