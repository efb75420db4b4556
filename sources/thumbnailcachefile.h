// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QIODevice;

namespace sources {

// One ".TMN" file: the browser's thumbnail of a picture, kept next to it. The one place that
// knows their names, which files count as one, when one is worth reading, and how one is
// written. Any thread: a value holds nothing but the path.
class ThumbnailCacheFile
{
public:
    // The picture's path without its extension, plus ".TMN": "/p/sunset.jpg" gives
    // "/p/sunset.TMN".
    static ThumbnailCacheFile ForPicture(const QString &picturePath);
    // An archive member's cache file lies in the archive's folder (ending with "/"), named
    // after the member's base name: the folders a member name carries ("sub/", "../", "..\")
    // come from whoever made the archive and never lead anywhere. A name that gives no file of
    // that folder (empty, ".", "..") is refused and logged: the value then names nothing, and
    // nothing is read, written or deleted through it.
    static ThumbnailCacheFile ForMember(const QString &folder, const QString &memberName);

    // Whether a file of this name is a cache file: "*.TMN" in any case, with the picture list's
    // matcher (so ".TMN" itself counts).
    static bool IsCacheFileName(const QString &fileName);
    // The names of the cache files in folder: regular files (or links to them), hidden ones too.
    static QStringList NamesIn(const QString &folder);

    // Removes from folder the hidden temporary files ".vorelt-<pid>-<salt>-<n>.tmp" that an
    // earlier run of this program, killed while it replaced a cache file (or writing one where
    // the file system has no unnamed files), left there: only regular files of the user's own,
    // older than `age` seconds, and none of this process. Returns how many went.
    static int RemoveStaleTemporaries(const QString &folder, int age = 60);

    const QString &Path() const { return m_path; }
    bool Refused() const { return m_path.isEmpty(); }
    bool Exists() const;
    // A regular file with content: an empty one (a write cut short) is made again.
    bool Usable() const;
    // Made before `source` (the picture, or the archive of a member) last changed: a picture
    // replaced by a newer one gets a new thumbnail.
    bool OlderThan(const QString &source) const;
    // Writes the file through a temporary one and a rename, so no half file carries the name;
    // readable by others as the umask allows, since a shared picture folder is shared with its
    // thumbnails. `contents` writes the bytes; false (and nothing left) when anything failed.
    bool Write(const std::function<bool(QIODevice &)> &contents) const;
    bool Remove() const;

private:
    explicit ThumbnailCacheFile(QString path) : m_path(std::move(path)) {}
    QString m_path;
};

} // namespace sources
