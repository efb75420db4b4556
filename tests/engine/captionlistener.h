// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "engine/wallpaper.h"

// Keeps the last caption the wallpaper engine showed ("" when no picture is shown).
struct CaptionListener : WallpaperListener
{
    QString caption;
    void WallpaperShown(const QString &shown, const QString &) override { caption = shown; }
    void EnableTimer() override {}
};
