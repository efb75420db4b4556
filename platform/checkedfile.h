// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>
#include <QString>

#include "platform/uniquefd.h"

namespace platform {

// Writes a file through a hidden temporary file in the same folder and puts it in place only
// when every write, the sync to disk and the close succeeded, so a full disk or a lost
// permission never leaves an empty or half file under the final name. (QSaveFile does not
// report a failed flush of its last buffer on commit.) Nothing is buffered: a failed write is
// known at once.
// One object belongs to one thread; any number of threads may each write their own at once,
// in the same folder (the temporary names never meet).
class CheckedSaveFile : public QIODevice
{
public:
    // Who may read the file: the owner only (settings in the private data folder), or everyone
    // the umask lets read it (files beside the user's pictures that others may share).
    enum class Access { OwnerOnly, Shared };
    // Where the data waits until it is whole. A hidden temporary name suits the private data
    // folder, whose leftovers the next start removes; beside the user's pictures nobody
    // removes them, so there the data goes into an unnamed file (O_TMPFILE) that a process
    // killed at any moment before the commit leaves nowhere, and that takes its final name
    // directly (a hidden name only for the instant of replacing an older file). File systems
    // without unnamed files get the hidden name.
    enum class Temporary { Hidden, Unnamed };

    explicit CheckedSaveFile(const QString &path, Access access = Access::OwnerOnly,
                             Temporary temporary = Temporary::Hidden);
    ~CheckedSaveFile() override;

    // Creates the temporary file with the chosen access; false when it cannot be created.
    bool Open();
    // Writes `size` bytes at `offset` of the file, without moving the write position; every
    // megabyte or so the system is asked to start writing to disk, so that the sync at the
    // end finds little left to do. False (and the file failed) when the write failed or fell short.
    bool WriteAt(qint64 offset, const char *data, qint64 size);

    // Syncs and closes the temporary file; false when that, or any earlier write, failed. An
    // unnamed file gets its hidden name here, since it cannot be closed without one: a writer
    // that wants nothing left by a kill calls Commit alone.
    bool Finish();
    // Finish, then renames over the final name; false (and nothing changed under the final
    // name) when any step failed.
    bool Commit();
    // Drops the temporary file.
    void Cancel();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    QString m_path;
    bool LinkUnnamed(const QByteArray &target);
    bool NameUnnamed();

    Access m_access;
    Temporary m_temporaryKind;
    bool m_unnamed = false; // m_fd is an unnamed file: no name in the folder yet
    QByteArray m_temporary;
    UniqueFd m_fd;
    bool m_failed = false;
    qint64 m_unsynced = 0; // written at an offset since writing back last began
};

// Writes `bytes` as the whole content of `path` through a CheckedSaveFile.
bool WriteFileChecked(const QString &path, const QByteArray &bytes);

// The temporary names CheckedSaveFile makes start with this; leftovers of an interrupted run
// are removed at start (RemoveLeftovers).
inline constexpr char TemporaryPrefix[] = ".vorelt-";

} // namespace platform
