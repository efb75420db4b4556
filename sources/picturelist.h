// SPDX-License-Identifier: MIT
#pragma once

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

// The comb sort of the picture list, by name (order 1) or date (order 2).
void SortPictureList(std::vector<PictureEntry> &list, int order);
