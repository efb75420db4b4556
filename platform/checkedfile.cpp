// SPDX-License-Identifier: MIT
#include "platform/checkedfile.h"
#include "platform/temporaryname.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// Threshold for the writeback hint in WriteAt: 1 << 20 is 1,048,576 bytes of positional writes.
constexpr qint64 WritebackBytes = 1 << 20;

} // namespace

CheckedSaveFile::CheckedSaveFile(const QString &path, Access access, Temporary temporary)
    : m_path(path), m_access(access), m_temporaryKind(temporary)
{
}

CheckedSaveFile::~CheckedSaveFile()
{
    // Destruction without Commit closes the descriptor and unlinks any hidden temporary name, so
    // an abandoned object leaves nothing behind.
    Cancel();
}

namespace {

QByteArray FolderOf(const QString &path)
{
    // The trailing slash lets a temporary name be appended directly, and the same string serves as
    // the folder argument of O_TMPFILE.
    return QFile::encodeName(QFileInfo(path).absolutePath() + QLatin1Char('/'));
}

} // namespace

bool CheckedSaveFile::Open()
{
    const QByteArray folder = FolderOf(m_path);
    const mode_t mode = m_access == Access::Shared ? 0644 : 0600;
    // Cancel first, so opening again drops any earlier descriptor and temporary file instead of
    // keeping them.
    Cancel();
    // An unnamed file can only be named through /proc without privileges (AT_EMPTY_PATH needs
    // one); without /proc the hidden name serves.
    if (m_temporaryKind == Temporary::Unnamed && ::access("/proc/self/fd", X_OK) == 0) {
        m_fd.Reset(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        m_unnamed = m_fd.IsValid();
    }
    // Up to 100 names are tried; only EEXIST moves on to another name, and any other error ends
    // the attempts.
    for (int attempt = 0; attempt < 100 && !m_fd; ++attempt) {
        const QByteArray candidate = folder + TemporaryName(TemporaryPrefix).c_str();
        // O_EXCL with O_NOFOLLOW never opens a file or link already at that name.
        m_fd.Reset(::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          mode));
        if (m_fd)
            m_temporary = candidate;
        else if (errno != EEXIST)
            break;
    }
    if (!m_fd)
        return false;
    // Cleared here so an object that failed before can be opened and used again.
    m_failed = false;
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool CheckedSaveFile::LinkUnnamed(const QByteArray &target)
{
    char self[64];
    // 64 bytes holds the prefix and any int descriptor.
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd.Get());
    // AT_SYMLINK_FOLLOW makes linkat resolve the /proc link to the open file itself, so the file
    // gains a name.
    return ::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
}

qint64 CheckedSaveFile::writeData(const char *data, qint64 size)
{
    if (!m_fd || m_failed)
        return -1;
    qint64 done = 0;
    while (done < size) {
        // write may take fewer bytes than asked, so the loop resumes from `done` until all are
        // out.
        const ssize_t n = ::write(m_fd.Get(), data + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return counts as failure, so the loop cannot spin; m_failed latches, and every
        // later write, Finish and Commit fail too.
        if (n <= 0) {
            m_failed = true;
            return -1;
        }
        done += n;
    }
    return done;
}

bool CheckedSaveFile::WriteAt(qint64 offset, const char *data, qint64 size)
{
    if (!m_fd || m_failed)
        return false;
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::pwrite(m_fd.Get(), data + done, std::size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        done += n;
    }
    // Only a hint, given for about a megabyte at a time: where the file system cannot start
    // early, the sync at the end does it all.
    m_unsynced += size;
    // Three 400 KB writes make 1.2 MB, so the hint is given after the third; offset 0 and length 0
    // cover the whole file.
    if (m_unsynced >= WritebackBytes) {
        ::sync_file_range(m_fd.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        m_unsynced = 0;
    }
    return true;
}

bool CheckedSaveFile::NameUnnamed()
{
    const QByteArray folder = FolderOf(m_path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = folder + TemporaryName(TemporaryPrefix).c_str();
        if (LinkUnnamed(candidate)) {
            m_temporary = candidate;
            m_unnamed = false;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool CheckedSaveFile::Finish()
{
    // Already closed: success only when no failure was latched and a named temporary remains to be
    // renamed.
    if (!m_fd)
        return !m_failed && !m_temporary.isEmpty();
    // Some file systems report a full disk only here (delayed allocation).
    bool ok = !m_failed && ::fdatasync(m_fd.Get()) == 0;
    if (ok && m_unnamed)
        ok = NameUnnamed();
    // Closed even after a failure so the descriptor never stays open; a failed close also fails
    // the result.
    ok = m_fd.Close() && ok;
    m_unnamed = false;
    QIODevice::close();
    m_failed = !ok;
    return ok;
}

bool CheckedSaveFile::Commit()
{
    const QByteArray target = QFile::encodeName(m_path);
    if (m_fd && m_unnamed) {
        // Synced before linking, so the final name never appears over data not yet on disk.
        bool ok = !m_failed && ::fdatasync(m_fd.Get()) == 0;
        // Straight to the final name when it is free: no name of ours exists at any moment.
        const bool direct = ok && LinkUnnamed(target);
        // An older file holds the name: a hidden name first, so the rename replaces it whole.
        if (ok && !direct)
            ok = errno == EEXIST && NameUnnamed();
        ok = m_fd.Close() && ok;
        m_unnamed = false;
        QIODevice::close();
        if (direct) {
            // The name was free before the link, so removing it restores the earlier state.
            if (!ok)
                ::unlink(target.constData());
            m_failed = !ok;
            return ok;
        }
        ok = ok && ::rename(m_temporary.constData(), target.constData()) == 0;
        if (!ok)
            Cancel();
        m_temporary.clear();
        return ok;
    }
    // Finish syncs and closes; if it or the rename fails, Cancel unlinks the temporary file.
    const bool ok = Finish() && ::rename(m_temporary.constData(), target.constData()) == 0;
    if (!ok)
        Cancel();
    m_temporary.clear();
    return ok;
}

void CheckedSaveFile::Cancel()
{
    if (m_fd) {
        m_fd.Reset();
        QIODevice::close();
    }
    m_unnamed = false;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

bool WriteFileChecked(const QString &path, const QByteArray &bytes)
{
    CheckedSaveFile file(path);
    // A short count from write means writeData failed part way.
    if (!file.Open() || file.write(bytes) != bytes.size())
        return false;
    return file.Commit();
}

} // namespace platform
