// SPDX-License-Identifier: MIT
#include "platform/settingsstore.h"

#include <memory>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QVariant>

#include "platform/appinfo.h"

Q_LOGGING_CATEGORY(lcSettings, "vorelt.settings", QtCriticalMsg)

namespace platform {

namespace {

// Organisation and application are both the application name: ~/.config/<name>/<name>.ini.
std::unique_ptr<QSettings> openStore()
{
    const QString name = ApplicationName();
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, name, name);
}

QString TextValue(const QSettings &store, const QString &key)
{
    const QVariant value = store.value(key);
    // A hand-edited value that reads as a list or anything else but text counts as absent.
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.canConvert<QString>() && value.typeId() != QMetaType::QStringList)
        return value.toString();
    return {};
}

} // namespace

QString ReadStoreValue(const QString &section, const QString &key)
{
    return TextValue(*openStore(), section + QLatin1Char('/') + key);
}

void WriteStoreValue(const QString &section, const QString &key, const QString &value)
{
    const auto store = openStore();
    const QString fullKey = section + QLatin1Char('/') + key;
    // An unchanged value is not written again: a start with nothing new writes nothing.
    if (store->contains(fullKey) && TextValue(*store, fullKey) == value)
        return;
    store->setValue(fullKey, value);
    store->sync();
    // The settings writer keeps the earlier file when the new one cannot be written whole.
    if (store->status() != QSettings::NoError)
        qCWarning(lcSettings) << "could not write" << store->fileName();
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

QString SetAsideOversizedStore()
{
    const QString path = StoreFilePath();
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= MaxStoreBytes)
        return {};
    const QString broken = path + QStringLiteral(".broken-")
                           + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(path, broken)) {
        qCWarning(lcSettings) << "cannot move" << path << "aside";
        return {};
    }
    qCWarning(lcSettings) << path << "is" << info.size() << "bytes, no file this program wrote;"
                          << "moved to" << broken;
    return broken;
}

} // namespace platform
