// SPDX-License-Identifier: MIT
#include "engine/nextwallpaper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/strings.h"
#include "engine/wallpaper.h"
#include "sources/picturelist.h"

namespace {

// Random order: any index but the last one, unless there is only one picture.
std::ptrdiff_t RandomIndex(std::ptrdiff_t count, std::ptrdiff_t lastIndex,
                           const std::function<double()> &random)
{
    if (count == 1)
        return 0;
    std::ptrdiff_t index = 0;
    do {
        const double drawn = std::floor(random() * static_cast<double>(count));
        // Kept inside the list even if the generator strays out of [0, 1).
        index = drawn >= 0 ? static_cast<std::ptrdiff_t>(std::fmin(drawn, double(count - 1))) : 0;
    } while (index == lastIndex);
    return index;
}

// Name or date order: the picture after the current wallpaper. Without a known index the
// desktop's wallpaper is looked up from the end of the list, names compared without their
// extensions (sea.~$~, the conversion of sea.jpg, is found as sea).
std::ptrdiff_t FollowingIndex(SharedState &state)
{
    const std::ptrdiff_t count = state.PictureCount();
    if (state.LastIndex < 0) {
        const QString target = StripExtension(ReadCurrentWallpaper()).toLower();
        state.LastIndex = count - 1;
        while (state.LastIndex >= 0
               && StripExtension(state.PictureList[std::size_t(state.LastIndex)].name).toLower()
                      != target)
            --state.LastIndex;
    }
    return (state.LastIndex + 1) % count;
}

} // namespace

void ChangeHost::ListPictures(SharedState &state, int order, MessageSink &messages)
{
    BuildPictureList(state, order, messages);
}

void ChangeToNextWallpaper(SharedState &state, ChangeHost &host, MessageSink &messages,
                           const std::function<void(const QString &)> &setWallpaper,
                           const std::function<double()> &random)
{
    // One monitor: the choice of several, with one picture.
    ChangeToNextWallpapers(
        state, host, messages, 1,
        [&setWallpaper](const QStringList &paths) { setWallpaper(paths.first()); }, random);
}

void ChangeToNextWallpapers(SharedState &state, ChangeHost &host, MessageSink &messages, int count,
                            const std::function<void(const QStringList &)> &setWallpapers,
                            const std::function<double()> &random)
{
    if (host.ChangeRunning())
        return;
    host.BeginChange();

    const int order = host.CurrentOrder();
    host.ListPictures(state, order, messages);
    const std::ptrdiff_t pictures = state.PictureCount();
    if (pictures >= 1) {
        const std::ptrdiff_t first = order == OrderRandom
                                         ? RandomIndex(pictures, state.LastIndex, random)
                                         : FollowingIndex(state);
        std::vector<std::ptrdiff_t> chosen{first};
        // Random order draws the others from the pictures not chosen yet, one draw each; a
        // set with fewer pictures than monitors starts over once every one is used.
        std::vector<std::ptrdiff_t> left;
        for (std::ptrdiff_t i = 0; i < pictures; ++i)
            if (i != first)
                left.push_back(i);
        for (int k = 1; k < count; ++k) {
            if (order != OrderRandom) {
                chosen.push_back((first + k) % pictures);
                continue;
            }
            if (left.empty())
                for (std::ptrdiff_t i = 0; i < pictures; ++i)
                    left.push_back(i);
            const double drawn = std::floor(random() * static_cast<double>(left.size()));
            const std::size_t at = drawn >= 0
                                       ? std::size_t(std::fmin(drawn, double(left.size() - 1)))
                                       : 0;
            chosen.push_back(left[at]);
            left.erase(left.begin() + std::ptrdiff_t(at));
        }
        // Random order keeps the primary's picture from coming twice in a row; name and date
        // order go on after the last one shown.
        state.LastIndex = order == OrderRandom ? first : chosen.back();
        QStringList paths;
        for (const std::ptrdiff_t index : chosen)
            paths.append(state.SetFolder + state.PictureList[std::size_t(index)].name);
        setWallpapers(paths);
        host.PictureSet();
    }
    state.ReleasePictureList();

    host.EndChange();
}
