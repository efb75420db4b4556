// SPDX-License-Identifier: MIT
#include "platform/settingsstore.h"

#include <memory>

#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QVariant>

#include "platform/appinfo.h"
#include "platform/checkedfile.h"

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

QByteArray SiblingName(const QString &path, const char *what)
{
    const QFileInfo info(path);
    return QFile::encodeName(info.absolutePath() + QLatin1Char('/')) + TemporaryPrefix + what
           + ".tmp";
}

// Whether the file on disk holds `keys` keys and `value` under `key`: read through a name
// never used before, so the settings cache cannot answer from memory.
bool FileHolds(const QString &path, int keys, const QString &key, const QString &value)
{
    static unsigned checks = 0;
    const QByteArray check =
        SiblingName(path, QByteArray("check-" + QByteArray::number(::getpid()) + '-'
                                     + QByteArray::number(++checks)).constData());
    ::unlink(check.constData());
    if (::link(QFile::encodeName(path).constData(), check.constData()) != 0)
        return false;
    bool holds = false;
    {
        QSettings copy(QFile::decodeName(check), QSettings::IniFormat);
        holds = copy.status() == QSettings::NoError && copy.allKeys().size() == keys
                && TextValue(copy, key) == value;
    }
    ::unlink(check.constData());
    return holds;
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
    // The settings writer does not notice when the last piece of the file fails to reach the
    // disk (full disk) and would put an empty or cut file in place: keep the earlier file
    // under a second name until the new one has been read back whole.
    const QString path = store->fileName();
    const QByteArray earlier = SiblingName(path, "earlier");
    ::unlink(earlier.constData());
    const bool kept = ::link(QFile::encodeName(path).constData(), earlier.constData()) == 0;
    store->setValue(fullKey, value);
    const int keys = int(store->allKeys().size());
    store->sync();
    if (store->status() == QSettings::NoError && FileHolds(path, keys, fullKey, value)) {
        ::unlink(earlier.constData());
        return;
    }
    qCWarning(lcSettings) << "could not write" << path << "; the earlier file stays";
    if (kept)
        ::rename(earlier.constData(), QFile::encodeName(path).constData());
    else
        QFile::remove(path);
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
