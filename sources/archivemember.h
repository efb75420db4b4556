// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace sources {

// One archive member extracted for one use. Exactly the member listed as `member` (its path
// in the archive as the listing reports it, "/" between folders) is written, whatever "*",
// "?", quotes, blanks or case its name holds, into the private folder
// `<workFolder>/.members-<place>/` (owner-only, emptied first). The folder's content goes when
// this object ends, so no member outlives its use and no member name can touch another file
// of the program. Each caller uses a `place` of its own ("wallpaper", "thumbnails").
class ExtractedMember
{
public:
    ExtractedMember(const QString &archive, const QString &member, const QString &workFolder,
                    const QString &place);
    ~ExtractedMember();
    ExtractedMember(const ExtractedMember &) = delete;
    ExtractedMember &operator=(const ExtractedMember &) = delete;

    // The extracted file (the member's own file name in the private folder); "" when nothing
    // could be extracted.
    const QString &Path() const { return m_path; }

private:
    QString m_folder;
    QString m_path;
};

// Removes what an interrupted run left in the work folder: extraction folders and the
// temporary files the program and its archive library make (only those names).
void RemoveLeftovers(const QString &workFolder);

} // namespace sources
