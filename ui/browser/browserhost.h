// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>

#include "core/state.h"

class MessageSink;

// What the thumbnail browser needs of the main window, which owns the shared state, the
// periodic timer and the wallpaper engine.
class BrowserHost
{
public:
    virtual ~BrowserHost() = default;
    virtual SharedState &State() = 0;
    virtual MessageSink &Messages() = 0;
    // The date-order option is selected (else the list is in name order).
    virtual bool DateOrderSelected() const = 0;
    // The current wallpaper's name as the main window shows it: no extension, "&" doubled.
    virtual QString WallpaperCaption() const = 0;
    virtual void SetWallpaper(const QString &path) = 0;
    // The periodic timer, which also makes the selection frame blink.
    virtual void EnableTimer() = 0;
    virtual void DisableTimer() = 0;
    virtual void HideMainWindow() = 0;
    // Runs `read`, a read of the current set's folder or archive, where a folder that stops
    // answering holds up only that read: true once it has finished, false when it did not
    // finish in time (it may still finish later, on a thread of its own). `read` must own all it
    // touches (copies and shared pointers, never the window), since it can outlive the call.
    virtual bool ReadSet(std::function<void()> read, const QString &what) = 0;
};
