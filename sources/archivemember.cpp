// SPDX-License-Identifier: MIT
#include "sources/archivemember.h"

#include <algorithm>
#include <initializer_list>

#include <QDir>
#include <QFile>

#include "platform/checkedfile.h"
#include "platform/paths.h"
#include "platform/patternmatch.h"
#include "sources/archivelibrary.h"
#include "sources/logging.h"
#include "unlha32/unlha32.h"

// Messages below critical are off by default; warnings and debug lines show only when logging
// rules enable this category.
Q_LOGGING_CATEGORY(lcSources, "vorelt.sources", QtCriticalMsg)

namespace sources {

namespace {

// RemoveLeftovers finds extraction folders from interrupted runs by this prefix followed by "*".
const QString MembersPrefix = QStringLiteral(".members-");

// Everything inside `folder`, the folder itself kept.
void Empty(const QString &folder)
{
    QDir dir(folder);
    // Hidden and system entries are listed too, so nothing from an earlier extraction stays.
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        // A link is removed as a link; a folder never comes from the library, but goes too.
        if (!QFile::remove(path))
            QDir(path).removeRecursively();
    }
}

} // namespace

// With workFolder "/d/" and place "wallpaper" the folder is "/d/.members-wallpaper/"; workFolder
// must already end in "/". Every early return leaves Path() empty, and the destructor empties the
// folder all the same.
ExtractedMember::ExtractedMember(const QString &archive, const QString &member,
                                 const QString &workFolder, const QString &place)
    : m_folder(workFolder + MembersPrefix + place + QLatin1Char('/'))
{
    if (!platform::MakePrivateFolder(m_folder)) {
        qCWarning(lcSources) << "cannot make the extraction folder" << m_folder;
        return;
    }
    // Emptied first so the count of written files below sees only this extraction's output.
    Empty(m_folder);
    // Each part is quoted so blanks in the paths or the member name stay inside one argument.
    const QString command = QStringLiteral("e -n -l ") + QuoteArgument(archive) + QLatin1Char(' ')
                            + QuoteArgument(m_folder) + QLatin1Char(' ') + QuoteArgument(member);
    const int result = ArchiveLibrary::Instance().Unlha(command);
    if (result != 0) {
        qCWarning(lcSources).nospace() << "extracting " << member << " of " << archive
                                       << " failed (0x" << Qt::hex << result << ")";
        return;
    }
    const QStringList written = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Exactly one file is expected; none or several leave Path() empty, and the destructor still
    // removes them.
    if (written.size() == 1)
        m_path = m_folder + written.front();
    else
        qCWarning(lcSources) << "extracting" << member << "wrote" << written.size() << "files";
}

ExtractedMember::~ExtractedMember()
{
    Empty(m_folder);
}

void RemoveLeftovers(const QString &workFolder)
{
    // Matched by our own pattern match, not QDir's name filters: those compile a regular
    // expression, and its engine would stay in memory for the rest of the run.
    const auto matching = [](const QStringList &names, std::initializer_list<QString> patterns) {
        QStringList matched;
        for (const QString &name : names) {
            if (std::any_of(patterns.begin(), patterns.end(), [&](const QString &pattern) {
                    return platform::MatchFilePattern(pattern, name);
                }))
                matched.append(name);
        }
        return matched;
    };
    QDir dir(workFolder);
    const QStringList folders =
        matching(dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot),
                 {MembersPrefix + QLatin1Char('*')});
    for (const QString &name : folders)
        QDir(dir.filePath(name)).removeRecursively();
    const QStringList files =
        matching(dir.entryList(QDir::Files | QDir::Hidden | QDir::System),
                 {QLatin1String(platform::TemporaryPrefix) + QStringLiteral("*.tmp"),
                  QLatin1String(UNLHA32_TEMPORARY_PREFIX) + QStringLiteral("*.tmp")});
    for (const QString &name : files) {
        qCDebug(lcSources) << "removing a leftover" << name;
        dir.remove(name);
    }
}

} // namespace sources
