// SPDX-License-Identifier: MIT
#include "app/history.h"

#include <utility>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include "platform/checkedfile.h"

Q_LOGGING_CATEGORY(lcHistory, "vorelt.history", QtWarningMsg)

namespace {

// Far more than 100 entries ever take; a larger file is not ours.
constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

// These are the three keys of each JSON object in the history file; Load and Save must use the
// same ones.
const QString SetKey = QStringLiteral("set");
const QString PictureKey = QStringLiteral("picture");
const QString TimeKey = QStringLiteral("time");

} // namespace

WallpaperHistory::WallpaperHistory(QString path) : m_path(std::move(path)) { }

void WallpaperHistory::Load()
{
    // Cleared first, so a load that fails leaves an empty history, never the entries of an earlier
    // load.
    m_entries.clear();
    m_position = -1;
    QFile file(m_path);
    if (!file.exists())
        return;
    // A file over 4 MiB is treated as unreadable.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes) {
        qCWarning(lcHistory) << "cannot read the history" << m_path;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error and valid JSON that is not an array both start afresh; the damaged file stays
    // until the next Save overwrites it.
    if (!document.isArray()) {
        qCWarning(lcHistory) << "the history is damaged, starting a new one:" << m_path
                             << error.errorString();
        return;
    }
    for (const QJsonValue value : document.array()) {
        // An element that is not an object becomes empty and is skipped below. An unreadable time
        // gives an invalid QDateTime, but the entry is kept.
        const QJsonObject object = value.toObject();
        HistoryEntry entry{
            object.value(SetKey).toString(), object.value(PictureKey).toString(),
            QDateTime::fromString(object.value(TimeKey).toString(), Qt::ISODateWithMs)};
        if (entry.setSpec.isEmpty() || entry.picture.isEmpty())
            continue;
        m_entries.push_back(std::move(entry));
    }
    // Keeps the newest 100: of 130 entries read, the first 30 are erased.
    if (m_entries.size() > std::size_t(MaxEntries))
        m_entries.erase(m_entries.begin(), m_entries.end() - MaxEntries);
    // The newest entry is the one shown now; -1 when nothing was read.
    m_position = int(m_entries.size()) - 1;
}

bool WallpaperHistory::Save() const
{
    QJsonArray array;
    for (const HistoryEntry &entry : m_entries) {
        array.append(QJsonObject{{SetKey, entry.setSpec},
                                 {PictureKey, entry.picture},
                                 {TimeKey, entry.shownAt.toString(Qt::ISODateWithMs)}});
    }
    if (platform::WriteFileChecked(m_path, QJsonDocument(array).toJson(QJsonDocument::Indented)))
        return true;
    qCWarning(lcHistory) << "cannot write the history, the previous one stays" << m_path;
    return false;
}

void WallpaperHistory::Add(HistoryEntry entry)
{
    // As a web browser's back button does: a new wallpaper after going back drops the
    // entries that were walked back over, so Back again returns to the one shown before it.
    if (m_position >= 0)
        m_entries.erase(m_entries.begin() + m_position + 1, m_entries.end());
    m_entries.push_back(std::move(entry));
    if (m_entries.size() > std::size_t(MaxEntries))
        m_entries.erase(m_entries.begin(), m_entries.end() - MaxEntries);
    m_position = int(m_entries.size()) - 1;
    // The result is ignored here; a failed write is only logged, and the history in memory keeps
    // the entry.
    Save();
}

std::optional<HistoryEntry> WallpaperHistory::StepBack(
    const std::function<bool(const HistoryEntry &)> &usable)
{
    // Starts one before the current entry. When none is accepted, the position stays where it was
    // and the passed-over entries stay too.
    for (int i = m_position - 1; i >= 0; --i) {
        const HistoryEntry &entry = m_entries[std::size_t(i)];
        if (usable(entry)) {
            m_position = i;
            return entry;
        }
        qCWarning(lcHistory) << "passing over a picture that is gone:" << entry.picture << "of"
                             << entry.setSpec;
    }
    return std::nullopt;
}
