// SPDX-License-Identifier: MIT
#include <cstdio>
#include <random>

#include <QElapsedTimer>

#include "benchcommand.h"
#include "core/state.h"
#include "sources/picturelist.h"

// sort N: sorts N picture entries with camera-like and word-like names, in a fixed shuffled
// order, by date and then by name; prints both times, the name sort last.
static int SortCommand(const QStringList &args)
{
    // Exactly one argument, parsed as a non-negative whole number; anything else prints the usage
    // and exits with 2.
    bool ok = false;
    const long long count = args.size() == 1 ? args[0].toLongLong(&ok) : 0;
    if (!ok || count < 0) {
        std::fprintf(stderr, "usage: vorelt-bench sort N\n");
        return 2;
    }
    // A fixed seed gives the same entries on every run, so the timings of separate runs compare.
    std::mt19937_64 generator(20261213);
    std::vector<PictureEntry> list(static_cast<std::size_t>(count));
    static const char16_t *const prefixes[] = {u"IMG_", u"DSC", u"P", u"海の写真", u"wallpaper-"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        PictureEntry &entry = list[i];
        // For example prefix DSC, number 482913 and .jpg give DSC482913.jpg.
        const auto prefix = prefixes[generator() % 5];
        entry.name = QString::fromUtf16(prefix) + QString::number(generator() % 1000000)
                     + (generator() % 2 ? QStringLiteral(".jpg") : QStringLiteral(".bmp"));
        // Write times fall in a fixed span above one base value, so date ties are rare.
        entry.lastWriteTime = 130000000000000000ULL + generator() % 10000000000000000ULL;
    }
    // Both sorts start from the same shuffled order.
    std::vector<PictureEntry> byDate = list;

    QElapsedTimer timer;
    timer.start();
    SortPictureList(byDate, OrderDate);
    const double dateMs = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    SortPictureList(list, OrderName);
    const double nameMs = double(timer.nsecsElapsed()) / 1e6;

    // The name order is checked with QString's operator>, which compares UTF-16 code units; the
    // first pair out of order exits with 1.
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i - 1].name > list[i].name) {
            std::fprintf(stderr, "not sorted at %zu\n", i);
            return 1;
        }
    }
    std::printf("entries=%lld\nsort_date_ms=%.2f\nsort_name_ms=%.2f\n", count, dateMs, nameMs);
    return 0;
}

static BenchRegistration registration("sort", SortCommand, BenchGui::NotNeeded);
