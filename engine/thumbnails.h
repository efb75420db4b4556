// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

#include "sources/thumbnailcachefile.h"

// The browser's 80 x 60 thumbnails and their ".TMN" cache files next to the pictures. These
// functions run on worker threads: they touch no window and no shared state.

// The cache file's path of a picture (see sources::ThumbnailCacheFile).
QString ThumbnailCachePath(const QString &picturePath);

// The whole picture stretched to 80 x 60 (its proportions are not kept), decoded at a reduced
// scale where the decoder can. Null when the file is not a complete raster picture.
QImage MakeThumbnail(const QString &source);

// A cache file as shown: any picture the decoder accepts, stretched to 80 x 60. Null for a
// file that is absent, empty or unreadable, or that declares more than 1024 pixels a side
// (no thumbnail needs that; its header is read before anything is decoded).
QImage ReadThumbnailCache(const sources::ThumbnailCacheFile &cache);

// Writes the thumbnail there as a 24-bit BMP. False (and nothing left behind) on failure.
bool WriteThumbnailCache(const QImage &thumbnail, const sources::ThumbnailCacheFile &cache);

// One thumbnail of the current set, as the browser asks for it. A copy travels with each job:
// owned by the worker that took the job until its thumbnail is made.
struct ThumbnailRequest
{
    QString folder;      // SetFolder, ending in "/"
    QString name;        // the picture's file name (for an archive, the member name)
    bool isArchive = false;
    QString archiveName; // the archive's file name in folder
    QString workFolder;  // WorkFolder, ending in "/"
    bool cacheOn = false;
    int worker = 0;      // names the worker's private extraction folder
};

// The cache file of the request's picture (for an archive, of its member).
sources::ThumbnailCacheFile ThumbnailCacheFileOf(const ThumbnailRequest &request);

// Makes or reads one thumbnail with the cache rules: with the cache on a usable cache file is
// read, else the thumbnail is made and written there; with the cache off an existing cache
// file is deleted and nothing is written. A picture that cannot be made gives a null image and
// leaves no cache file. An extracted archive member is deleted again.
QImage LoadThumbnail(const ThumbnailRequest &request);
