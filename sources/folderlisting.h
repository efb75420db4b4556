// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

// What the file set editor's drive, folder and file lists show. Every function here reads the
// file system and may block on a dead network mount: the windows call them off their thread.
namespace folderlisting {

struct Listing
{
    bool readable = false; // false: the folder could not be opened (no permission, vanished)
    QStringList names;     // sorted by name, hidden ("." names) left out
};

// The subfolders of folder (links to folders count).
Listing ListSubfolders(const QString &folder);

// The files of folder (regular files or links to them) matching one of the ";"-separated
// patterns with the picture list's matcher.
Listing ListMatchingFiles(const QString &folder, const QString &patterns);

// A folder as the lists hold it: no trailing "/" except the root "/".
QString NormalisedFolder(QString path);

// Sorts names as the lists show them: case-insensitively, then by exact text.
void SortNames(QStringList &names);

// A place of the drive list: a folder and the text the list shows for it.
struct Place
{
    QString path;  // no trailing "/" except the root "/"
    QString label;
    bool operator==(const Place &) const = default;
};

// A mounted volume as the system reports it.
struct Mount
{
    QString path;
    QString fileSystem; // "ext4", "tmpfs", "fuse.sshfs" ...
    QString label;      // the volume's name, may be empty
};

// The drive list's places: the root, the home folder, then every mount that can hold
// pictures (no pseudo or system file system, nothing under /proc, /sys, /dev or /run except
// removable media under /run/media), in mount order, each path once.
std::vector<Place> SelectPlaces(const QString &home, const std::vector<Mount> &mounts);

// SelectPlaces on the mounts of this system.
std::vector<Place> SystemPlaces(const QString &home);

// The index of the place whose path is the longest prefix of folder; -1 when none is.
int PlaceForFolder(const std::vector<Place> &places, const QString &folder);

} // namespace folderlisting
