// SPDX-License-Identifier: MIT
#include "sources/exclusions.h"

#include <algorithm>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "platform/checkedfile.h"
#include "platform/paths.h"
#include "sources/logging.h"

namespace sources {

namespace {

// Tens of thousands of names fit; a larger file is not ours.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

} // namespace

QString ExcludedPictures::FilePath(const QString &workFolder)
{
    // No separator is added: workFolder must end in "/", and an empty folder gives an empty path.
    return workFolder.isEmpty() ? QString() : workFolder + QStringLiteral("excluded.json");
}

ExcludedPictures ExcludedPictures::Load(const QString &workFolder)
{
    ExcludedPictures excluded;
    QFile file(FilePath(workFolder));
    if (workFolder.isEmpty() || !file.exists())
        return excluded;
    // Files over MaxFileBytes are refused after opening and before readAll, so an oversized file
    // is never read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes) {
        qCWarning(lcSources) << "cannot read the excluded pictures" << file.fileName();
        return excluded;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        qCWarning(lcSources) << "the list of excluded pictures is damaged" << file.fileName();
        return excluded;
    }
    const QJsonObject sets = document.object();
    // Each key is a set's spec and each value an array of names; a value that is not an array
    // counts as empty, non-string and empty entries are dropped, and a set left with no names is
    // not kept.
    for (auto it = sets.begin(); it != sets.end(); ++it) {
        QSet<QString> names;
        for (const QJsonValue name : it.value().toArray()) {
            if (!name.toString().isEmpty())
                names.insert(name.toString());
        }
        if (!names.isEmpty())
            excluded.m_sets.insert(it.key(), names);
    }
    return excluded;
}

bool ExcludedPictures::Save(const QString &workFolder) const
{
    if (workFolder.isEmpty())
        return false;
    QJsonObject sets;
    for (auto it = m_sets.begin(); it != m_sets.end(); ++it) {
        // Sorted so that the same content always gives the same file text.
        QStringList names(it.value().begin(), it.value().end());
        std::sort(names.begin(), names.end());
        sets.insert(it.key(), QJsonArray::fromStringList(names));
    }
    // Its result is not checked here; a folder that cannot be made shows up as a failed write.
    platform::MakePrivateFolder(workFolder);
    if (platform::WriteFileChecked(FilePath(workFolder),
                                   QJsonDocument(sets).toJson(QJsonDocument::Indented)))
        return true;
    qCWarning(lcSources) << "cannot write the excluded pictures, the previous list stays";
    return false;
}

bool ExcludedPictures::Contains(const QString &setSpec, const QString &picture) const
{
    const auto it = m_sets.constFind(setSpec);
    return it != m_sets.constEnd() && it->contains(picture);
}

void ExcludedPictures::Add(const QString &setSpec, const QString &picture)
{
    // operator[] creates the set on first use; adding a name twice changes nothing.
    m_sets[setSpec].insert(picture);
}

void ExcludedPictures::Remove(const QString &setSpec, const QString &picture)
{
    const auto it = m_sets.find(setSpec);
    if (it == m_sets.end())
        return;
    it->remove(picture);
    // An emptied set is dropped, so no stored set is ever empty, just as after Load.
    if (it->isEmpty())
        m_sets.erase(it);
}

} // namespace sources
