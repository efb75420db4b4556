// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <vector>

#include "core/settings.h"
#include "core/state.h"

class MessageSink;

// Lists the current set (state.SetFolder, SetPatterns, SetIsArchive, SetArchiveName) into
// state.PictureList: order 0 as listed, 1 by name, 2 by date. An archive that cannot be
// opened is reported through messages ("<path>\nを開けません。") and gives an empty list.
// Pictures the user excluded from the set are left out, unless `keepExcluded` (the browser
// shows them, to be taken back).
void BuildPictureList(SharedState &state, int order, MessageSink &messages,
                      bool keepExcluded = false);

// Tests only: `probe` is called as every read of a set's folder or archive for a change or a
// listing starts, on the thread that reads, with what is read ("list", the browser's "cache
// files", or the picture's path); a test holds the read there as a folder that stops answering
// would. Empty: none.
void SetSetReadProbe(std::function<void(const QString &)> probe);
// Where such a read starts (the listing calls it itself).
void ProbeSetRead(const QString &what);

// The comb sort of the picture list, by name (order 1) or date (order 2).
void SortPictureList(std::vector<PictureEntry> &list, int order);
