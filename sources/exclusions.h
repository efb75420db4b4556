// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace sources {

// The pictures the user never wants to see again, per set. A set is known by its SetSpec
// text, not by its place in the list, so deleting an earlier set leaves the others right.
// Kept in one file of the data folder, written whole; the pictures themselves are never
// touched.
class ExcludedPictures
{
public:
    // The file in `workFolder` (ending in "/"); an empty folder: nothing is ever excluded.
    static QString FilePath(const QString &workFolder);

    // Reads the file of `workFolder`; missing or damaged: nothing excluded (logged).
    static ExcludedPictures Load(const QString &workFolder);
    // Writes the whole file; false (logged, the old file kept) when that failed.
    bool Save(const QString &workFolder) const;

    // `picture` as the set's list names it (a file name, or an archive member with folders).
    bool Contains(const QString &setSpec, const QString &picture) const;
    QSet<QString> Of(const QString &setSpec) const { return m_sets.value(setSpec); }
    void Add(const QString &setSpec, const QString &picture);
    void Remove(const QString &setSpec, const QString &picture);

private:
    QHash<QString, QSet<QString>> m_sets;
};

} // namespace sources
