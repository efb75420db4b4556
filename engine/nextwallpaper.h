// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "core/state.h"

class MessageSink;

// What a change of wallpaper needs of the main window.
class ChangeHost
{
public:
    virtual ~ChangeHost() = default;
    // The main window is disabled: a change is already under way.
    virtual bool ChangeRunning() const = 0;
    // Wait cursor on, main window and tray menu disabled / the reverse.
    virtual void BeginChange() = 0;
    virtual void EndChange() = 0;
    // The selected change order (0 random, 1 name, 2 date).
    virtual int CurrentOrder() const = 0;
    // A picture was set: the periodic change counts from now.
    virtual void PictureSet() = 0;
    // Lists the current set for the change, as BuildPictureList does (the program reads it
    // where a folder that stops answering cannot hold the windows up).
    virtual void ListPictures(SharedState &state, int order, MessageSink &messages);
};

// Lists the current set, chooses the next picture (random, never the same index twice in a
// row; or the one after the current wallpaper in name or date order) and sets it.
// `setWallpaper` is WallpaperEngine::SetWallpaper in the program; `random` returns uniform
// values in [0, 1).
void ChangeToNextWallpaper(SharedState &state, ChangeHost &host, MessageSink &messages,
                           const std::function<void(const QString &)> &setWallpaper,
                           const std::function<double()> &random);
// The same for `count` monitors: `count` pictures in the set's order handed over together, the
// primary monitor's first. Random order gives distinct pictures while the set has enough (the
// first never the previous first); name and date order take the ones after the last picture
// shown in turn, round the list.
void ChangeToNextWallpapers(SharedState &state, ChangeHost &host, MessageSink &messages, int count,
                            const std::function<void(const QStringList &)> &setWallpapers,
                            const std::function<double()> &random);
