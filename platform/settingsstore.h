// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The per-user settings store: $XDG_CONFIG_HOME/<name>/<name>.ini, groups are sections.
// Every read goes to the store. A write that changes a value is synced at once (written to a
// temporary file and renamed, so on a full disk the earlier file stays whole); an unchanged
// value is not written again.
QString ReadStoreValue(const QString &section, const QString &key);
void WriteStoreValue(const QString &section, const QString &key, const QString &value);
// The keys that exist in a section, in no particular order.
QStringList StoreKeys(const QString &section);
QString StoreFilePath();

// The program's own settings stay far below this; a larger file was not written by it.
inline constexpr qint64 MaxStoreBytes = 1024 * 1024;

// Renames a settings file larger than MaxStoreBytes to "<file>.broken-<date and time>" so the
// program starts with defaults; the new name, or "" when the file was kept (or could not be
// moved).
QString SetAsideOversizedStore();

} // namespace platform
