// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// The list-image cache files ("*.TMN", any case) of folder (ending with "/") that belong to a
// picture: named after a picture file of the folder (".bmp", ".jpg", ".jpeg", ".gif", ".png")
// or, when archiveName is given, after a member of that archive in folder (its base name, as
// the browser names them). A user's own "notes.tmn" is nobody's cache file.
QStringList ThumbnailCacheNames(const QString &folder, const QString &archiveName = QString());

// Deletes those cache files after asking. ask shows the Yes/No question (question icon) and
// returns true on Yes. Without such a file nothing is asked and the result is false; on No the
// result is false. On Yes they are deleted one by one, a file that cannot be deleted is
// skipped, and the result is true.
bool DeleteThumbnailCache(const QString &folder, const std::function<bool(const QString &question)> &ask,
                          const QString &archiveName = QString());
// Its steps, for a caller that reads the folder elsewhere than where it asks: the question, and
// the deletion of `names` (ThumbnailCacheNames of folder), skipping what cannot be deleted.
QString DeleteThumbnailCacheQuestion(const QString &folder);
void DeleteThumbnailCacheFiles(const QString &folder, const QStringList &names);
