// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

// One wallpaper the program showed: the set it came from (its SetSpec text, which stays right
// when sets are renumbered), the picture as the set's list names it (a file name, or an
// archive member with its folders) and when it was shown.
struct HistoryEntry
{
    QString setSpec;
    QString picture;
    QDateTime shownAt;

    bool operator==(const HistoryEntry &other) const = default;
};

// The wallpapers shown last, oldest first, kept in one file of the data folder that is
// written whole (a full disk leaves the previous file as it was). Back walks from the entry
// shown now towards older ones; a new wallpaper ends the walk: the entries walked back over
// go, and it goes at the end.
class WallpaperHistory
{
public:
    static constexpr int MaxEntries = 100;

    // `path`: the file it is kept in.
    explicit WallpaperHistory(QString path);

    // Reads the file; a missing or unreadable file gives an empty history (logged).
    void Load();
    // Writes the whole history; false (logged, the old file kept) when that failed.
    bool Save() const;

    // A wallpaper the desktop took; saved at once.
    void Add(HistoryEntry entry);
    // The entry before the one shown now that `usable` accepts (the others are passed over
    // with a log line); it is the one shown now from then on. Nothing when there is none.
    std::optional<HistoryEntry> StepBack(const std::function<bool(const HistoryEntry &)> &usable);

    const std::vector<HistoryEntry> &Entries() const { return m_entries; }
    // The index of the entry shown now (-1 when empty).
    int Position() const { return m_position; }
    const QString &Path() const { return m_path; }

private:
    QString m_path;
    std::vector<HistoryEntry> m_entries;
    int m_position = -1;
};
