// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>

// Deletes the list-image cache files ("*.TMN", any case) of folder after asking.
// folder ends with "/"; ask shows the Yes/No question (question icon) and returns true on Yes.
// Without a cache file nothing is asked and the result is false; on No the result is false.
// On Yes every cache file is deleted one by one, a file that cannot be deleted is skipped, and
// the result is true.
bool DeleteThumbnailCache(const QString &folder, const std::function<bool(const QString &question)> &ask);
