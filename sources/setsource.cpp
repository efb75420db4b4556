// SPDX-License-Identifier: MIT
#include "sources/setsource.h"

#include "core/state.h"
#include "core/strings.h"

SetSpec SetSpec::Parse(const QString &text)
{
    SetSpec spec;
    // The folder is everything before the name part, so it keeps its trailing "/" and Text() can
    // join the three parts back together.
    const QString namePart = FileNamePart(text);
    spec.m_folder = text.left(text.size() - namePart.size());
    // The search ignores case: "/p/Pics.LZH*.jpg" gives archiveEnd 4 and star 8, so the archive
    // name is "Pics.LZH" and the patterns are "*.jpg".
    const qsizetype archiveEnd = namePart.indexOf(QLatin1String(".lzh*"), 0, Qt::CaseInsensitive);
    qsizetype star = namePart.indexOf(QLatin1Char('*'));
    if (archiveEnd >= 0) {
        spec.m_isArchive = true;
        star = archiveEnd + 4;
        spec.m_archiveName = namePart.left(star);
    }
    // With no "*" the patterns stay empty. In a folder set, the text before the first "*" goes
    // into neither the archive name nor the patterns.
    if (star >= 0)
        spec.m_patterns = namePart.mid(star);
    return spec;
}

SetSpec SetSpec::Compose(const QString &folder, const QString &archiveName, const QString &patterns)
{
    SetSpec spec;
    spec.m_folder = folder;
    if (!spec.m_folder.endsWith(QLatin1Char('/')))
        spec.m_folder += QLatin1Char('/');
    spec.m_archiveName = archiveName;
    spec.m_isArchive = !archiveName.isEmpty();
    spec.m_patterns = patterns;
    return spec;
}

SetSpec SetSpec::Current(const SharedState &state)
{
    SetSpec spec;
    spec.m_folder = state.SetFolder;
    spec.m_patterns = state.SetPatterns;
    spec.m_isArchive = state.SetIsArchive;
    // A folder set gets no archive name here, so Text() leaves out the one the state still holds.
    if (state.SetIsArchive)
        spec.m_archiveName = state.SetArchiveName;
    return spec;
}

bool SetSpec::HasPattern(const QString &pattern) const
{
    return m_patterns.contains(pattern, Qt::CaseSensitive);
}

void SetSpec::MakeCurrent(SharedState &state) const
{
    state.SetFolder = m_folder;
    state.SetPatterns = m_patterns;
    state.SetIsArchive = m_isArchive;
    if (m_isArchive)
        state.SetArchiveName = m_archiveName;
}
