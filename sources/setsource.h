// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

struct SharedState;

// A file set's picture source as stored in the settings file:
// "<folder>/[<archive>.lzh]<patterns>", e.g. "/photos/*.bmp *.jpg" or "/photos/pics.lzh*.jpg".
// The only place that reads or writes that text.
class SetSpec
{
public:
    SetSpec() = default;

    // Folder names may hold "*" and ".lzh*": only the text after the last "/" is the archive
    // name and the patterns. Without a "*" there is no pattern, so the set lists nothing.
    static SetSpec Parse(const QString &text);
    // What the file set editor holds: the folder ("/" added unless it ends with one), the
    // archive's file name for an archive set (empty for a folder set), the patterns joined by
    // single blanks.
    static SetSpec Compose(const QString &folder, const QString &archiveName, const QString &patterns);
    // The current set as the shared state holds it.
    static SetSpec Current(const SharedState &state);

    // The stored text.
    QString Text() const { return m_folder + m_archiveName + m_patterns; }

    const QString &Folder() const { return m_folder; }     // ends in "/" (empty when none)
    const QString &Patterns() const { return m_patterns; } // from the first "*" on
    bool IsArchive() const { return m_isArchive; }
    const QString &ArchiveName() const { return m_archiveName; } // empty for a folder set

    // Whether the patterns hold `pattern` anywhere in their text (hand-written lists with other
    // separators still count).
    bool HasPattern(const QString &pattern) const;

    // Makes this the current set of `state`. A folder set keeps the archive name last used.
    void MakeCurrent(SharedState &state) const;

    friend bool operator==(const SetSpec &, const SetSpec &) = default;

private:
    QString m_folder;
    QString m_archiveName;
    QString m_patterns;
    bool m_isArchive = false;
};
