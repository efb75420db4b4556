// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

// Every test runs in a sandbox HOME (tests/sandbox.sh); these helpers only name its parts.
namespace testutils {

inline QString configFile()
{
    const QString name = QCoreApplication::applicationName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QLatin1Char('/') + name + QLatin1Char('/') + name + QStringLiteral(".ini");
}

// Removes the settings file, so the next read sees an empty store.
inline void clearStore()
{
    QFile::remove(configFile());
}

// Writes a value through QSettings itself (hand-written INI text reads differently).
inline void writeStore(const QString &section, const QString &key, const QString &value)
{
    const QString name = QCoreApplication::applicationName();
    QSettings s(QSettings::IniFormat, QSettings::UserScope, name, name);
    s.setValue(section + QLatin1Char('/') + key, value);
    s.sync();
}

// A fresh folder inside the sandbox, removed and made again.
inline QString freshFolder(const QString &name)
{
    const QString path = QDir::homePath() + QStringLiteral("/fixtures/") + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path + QLatin1Char('/');
}

// Every file below `folder`, hidden ones and those in subfolders too, relative to it.
inline QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    return files;
}

inline QString sourceDir() { return QStringLiteral(VORELT_SOURCE_DIR); }
inline QString binDir() { return QStringLiteral(VORELT_BIN_DIR); }
// Screenshots and other outputs a test keeps: next to its log in the build tree.
inline QString outputDir() { return qEnvironmentVariable("VORELT_TEST_OUTPUT", QDir::tempPath()); }

} // namespace testutils
