// SPDX-License-Identifier: MIT
#include "platform/settingsstore.h"

#include <memory>

#include <QSettings>
#include <QVariant>

#include "platform/appinfo.h"

namespace platform {

namespace {
// Organisation and application are both the application name: ~/.config/<name>/<name>.ini.
std::unique_ptr<QSettings> openStore()
{
    const QString name = ApplicationName();
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, name, name);
}
} // namespace

QString ReadStoreValue(const QString &section, const QString &key)
{
    const auto store = openStore();
    const QVariant value = store->value(section + QLatin1Char('/') + key);
    // A hand-edited value that reads as a list or anything else but text counts as absent.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.canConvert<QString>() && value.typeId() != QMetaType::QStringList)
        return value.toString();
    return {};
}

void WriteStoreValue(const QString &section, const QString &key, const QString &value)
{
    const auto store = openStore();
    store->setValue(section + QLatin1Char('/') + key, value);
    store->sync();
}

QStringList StoreKeys(const QString &section)
{
    const auto store = openStore();
    store->beginGroup(section);
    return store->childKeys();
}

QString StoreFilePath()
{
    return openStore()->fileName();
}

} // namespace platform
