// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The per-user settings store: $XDG_CONFIG_HOME/<name>/<name>.ini, groups are sections.
// Every read goes to the store; every write is synced at once (written to a temporary file
// and renamed, so an earlier good file is never half overwritten).
QString ReadStoreValue(const QString &section, const QString &key);
void WriteStoreValue(const QString &section, const QString &key, const QString &value);
// The keys that exist in a section, in no particular order.
QStringList StoreKeys(const QString &section);
QString StoreFilePath();

} // namespace platform
