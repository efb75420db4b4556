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

constexpr qint64 WritebackBytes = 1 << 20;

} // namespace

CheckedSaveFile::CheckedSaveFile(const QString &path, Access access)
    : m_path(path), m_access(access)
{
}

CheckedSaveFile::~CheckedSaveFile()
{
    Cancel();
}

bool CheckedSaveFile::Open()
{
    const QString folder = QFileInfo(m_path).absolutePath() + QLatin1Char('/');
    const mode_t mode = m_access == Access::Shared ? 0644 : 0600;
    for (int attempt = 0; attempt < 100 && !m_fd; ++attempt) {
        m_temporary = QFile::encodeName(folder) + TemporaryName(TemporaryPrefix).c_str();
        m_fd.Reset(::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          mode));
        if (!m_fd && errno != EEXIST)
            break;
    }
    if (!m_fd) {
        m_temporary.clear();
        return false;
    }
    m_failed = false;
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 CheckedSaveFile::writeData(const char *data, qint64 size)
{
    if (!m_fd || m_failed)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd.Get(), data + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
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
    if (m_unsynced >= WritebackBytes) {
        ::sync_file_range(m_fd.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        m_unsynced = 0;
    }
    return true;
}

bool CheckedSaveFile::Finish()
{
    if (!m_fd)
        return !m_failed && !m_temporary.isEmpty();
    // Some file systems report a full disk only here (delayed allocation).
    bool ok = !m_failed && ::fdatasync(m_fd.Get()) == 0;
    ok = m_fd.Close() && ok;
    QIODevice::close();
    m_failed = !ok;
    return ok;
}

bool CheckedSaveFile::Commit()
{
    const bool ok = Finish()
                    && ::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) == 0;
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
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}

bool WriteFileChecked(const QString &path, const QByteArray &bytes)
{
    CheckedSaveFile file(path);
    if (!file.Open() || file.write(bytes) != bytes.size())
        return false;
    return file.Commit();
}

} // namespace platform
