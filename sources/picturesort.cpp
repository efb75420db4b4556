// SPDX-License-Identifier: MIT
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "sources/picturelist.h"

namespace {

// The comb sort of the picture list. Its treatment of equal keys (never exchanged, but moved
// past by the gapped passes) decides where pictures with the same name or time end up, so its
// steps are fixed: gap / 1.3, 9 and 10 become 11, done after a pass
// with gap 1 that exchanged nothing.
template <typename Key, typename Greater>
void CombSort(std::vector<Key> &keys, Greater greater)
{
    const std::size_t count = keys.size();
    std::size_t gap = count;
    bool swapped = false;
    do {
        gap = static_cast<std::size_t>(static_cast<double>(gap) / 1.3);
        if (gap == 0)
            gap = 1;
        else if (gap == 9 || gap == 10)
            gap = 11;
        swapped = false;
        for (std::size_t i = 0; i + gap < count; ++i) {
            if (greater(keys[i], keys[i + gap])) {
                std::swap(keys[i], keys[i + gap]);
                swapped = true;
            }
        }
    } while (gap > 1 || swapped);
}

// The sort runs on small keys that point back into the list; the entries themselves move
// once, at the end. The decisions depend only on the keys, so the order is the same as
// sorting the entries in place.
struct NameKey
{
    std::uint64_t head; // the first four code units, the first one highest
    const char16_t *name;
    std::uint32_t size;
    std::uint32_t index;
};

NameKey MakeNameKey(const QString &name, std::size_t index)
{
    NameKey key{0, reinterpret_cast<const char16_t *>(name.utf16()), std::uint32_t(name.size()),
                std::uint32_t(index)};
    // A missing unit counts as 0, lower than any character: a prefix sorts first.
    for (std::uint32_t i = 0; i < 4; ++i)
        key.head = key.head << 16 | (i < key.size ? key.name[i] : 0);
    return key;
}

// Ordinal comparison by UTF-16 code units, four units at a time.
bool NameGreater(const NameKey &a, const NameKey &b)
{
    if (a.head != b.head)
        return a.head > b.head;
    const std::uint32_t common = std::min(a.size, b.size);
    std::uint32_t i = 4;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= common; i += 4) {
            std::uint64_t x, y;
            std::memcpy(&x, a.name + i, sizeof x);
            std::memcpy(&y, b.name + i, sizeof y);
            if (x != y) {
                const int unit = std::countr_zero(x ^ y) / 16;
                return a.name[i + unit] > b.name[i + unit];
            }
        }
    }
    for (; i < common; ++i) {
        if (a.name[i] != b.name[i])
            return a.name[i] > b.name[i];
    }
    return a.size > b.size;
}

struct DateKey
{
    std::int32_t high;
    std::uint32_t low;
    std::size_t index;
};

template <typename Key>
void Reorder(std::vector<PictureEntry> &list, const std::vector<Key> &keys)
{
    std::vector<PictureEntry> sorted;
    sorted.reserve(list.size());
    for (const Key &key : keys)
        sorted.push_back(std::move(list[key.index]));
    list.swap(sorted);
}

} // namespace

void SortPictureList(std::vector<PictureEntry> &list, int order)
{
    if (list.size() < 2)
        return;
    if (order == OrderName) {
        std::vector<NameKey> keys;
        keys.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            keys.push_back(MakeNameKey(list[i].name, i));
        CombSort(keys, NameGreater);
        Reorder(list, keys);
    } else if (order == OrderDate) {
        std::vector<DateKey> keys;
        keys.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::uint64_t time = list[i].lastWriteTime;
            keys.push_back({static_cast<std::int32_t>(static_cast<std::uint32_t>(time >> 32)),
                            static_cast<std::uint32_t>(time), i});
        }
        // High half signed, then low half unsigned.
        CombSort(keys, [](const DateKey &a, const DateKey &b) {
            return a.high != b.high ? a.high > b.high : a.low > b.low;
        });
        Reorder(list, keys);
    }
}
