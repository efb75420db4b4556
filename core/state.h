// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

// One picture of the current set.
struct PictureEntry
{
    // Bits as a directory search reports them; only ever 0 (a plain file) here.
    std::uint32_t attributes = 0;
    // File times: 100 ns units since 1601-01-01 UTC. For an archive member lastWriteTime
    // holds the member's DOS date word in the high 32 bits and its DOS time word in the low.
    std::uint64_t lastWriteTime = 0;
    std::uint64_t size = 0;
    // The file name without folder (for an archive member, its path as the archive lists it).
    QString name;
};

// The program-wide state: owned by the application object and handed by reference to the
// parts that need it. Everything runs on the one GUI thread, so nothing is locked.
struct SharedState
{
    // The user's pictures folder and the per-user scratch folder, each ending in "/".
    QString WindowsDir;
    QString WorkFolder;

    // The current file set (see FileSets): its folder ending in "/", its patterns joined by
    // single blanks, and for archive sets the archive's file name.
    QString SetFolder;
    QString SetPatterns;
    bool SetIsArchive = false;
    QString SetArchiveName;

    // The pictures of the current set, valid between a BuildPictureList and the release by
    // the operation that asked for it; empty at all other times.
    std::vector<PictureEntry> PictureList;
    std::ptrdiff_t PictureCount() const { return static_cast<std::ptrdiff_t>(PictureList.size()); }
    void ReleasePictureList() { std::vector<PictureEntry>().swap(PictureList); }

    // Index of the wallpaper the main window set last; -1: none (look it up on the desktop).
    std::ptrdiff_t LastIndex = -1;
    // Index of the picture selected in the thumbnail browser.
    std::ptrdiff_t SelectedThumbnail = 0;

    bool BrowserOpen = false;
    bool SettingsOpen = false;
    bool ThumbnailsLoading = false;
    bool LoadCancelRequested = false;
};
