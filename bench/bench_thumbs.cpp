// SPDX-License-Identifier: MIT
// thumbs FOLDER [--cache] [--workers N] [--first N]: makes the 80 x 60 thumbnails of the
// pictures of FOLDER (*.jpg *.bmp *.gif, name order) as the browser does, on N workers (one
// per core by default), with the ".TMN" cache on or off, and prints the rate last.
#include <cstdio>

#include <QElapsedTimer>
#include <QEventLoop>

#include "benchcommand.h"
#include "core/messages.h"
#include "engine/thumbnailloader.h"
#include "platform/paths.h"
#include "sources/picturelist.h"

namespace {

int Thumbs(const QStringList &args)
{
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: vorelt-bench thumbs FOLDER [--cache] [--workers N] [--first N]\n");
        return 2;
    }
    // Defaults: no cache, workers 0 left to the loader to choose (the count it actually uses is
    // printed from Workers()), and first -1 meaning every picture.
    bool cache = false;
    int workers = 0;
    int first = -1;
    // Unknown words are skipped, and a --workers or --first with no value after it is ignored.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--cache"))
            cache = true;
        else if (args[i] == QLatin1String("--workers") && i + 1 < args.size())
            workers = args[++i].toInt();
        else if (args[i] == QLatin1String("--first") && i + 1 < args.size())
            first = args[++i].toInt();
    }
    SharedState state;
    state.SetFolder = platform::WithTrailingSlash(args[0]);
    state.SetPatterns = QStringLiteral("*.jpg *.bmp *.gif");
    state.WorkFolder = platform::WorkFolder();
    SilentMessages messages;

    // One clock covers the listing and the thumbnails, so seconds and the rate include the listing
    // time.
    QElapsedTimer clock;
    clock.start();
    BuildPictureList(state, OrderName, messages);
    const qint64 listed = clock.nsecsElapsed();
    std::vector<ThumbnailLoader::Job> jobs;
    // --first caps the jobs at the listed count: --first 50 on 30 pictures makes 30 jobs.
    const auto count = first >= 0 ? std::min<std::ptrdiff_t>(first, state.PictureCount())
                                  : state.PictureCount();
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        ThumbnailLoader::Job job;
        job.index = int(i);
        job.request.folder = state.SetFolder;
        job.request.name = state.PictureList[std::size_t(i)].name;
        job.request.workFolder = state.WorkFolder;
        job.request.cacheOn = cache;
        jobs.push_back(std::move(job));
    }
    ThumbnailLoader loader(workers);
    int made = 0;
    // Counts only non-null images, so a picture that failed lowers made.
    QObject::connect(&loader, &ThumbnailLoader::Loaded, [&made](int, const QImage &image) {
        made += image.isNull() ? 0 : 1;
    });
    // The loop runs until Finished quits it; both connections are made before Load starts the
    // jobs.
    QEventLoop loop;
    QObject::connect(&loader, &ThumbnailLoader::Finished, &loop, &QEventLoop::quit);
    loader.Load(std::move(jobs));
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("pictures=%lld\nmade=%d\nworkers=%d\nlist_ms=%.1f\nseconds=%.3f\n",
                static_cast<long long>(count), made, loader.Workers(), listed / 1e6, seconds);
    // With 600 pictures in 4.0 s this prints 150.0; a count of 0 prints 0.0.
    std::printf("thumbs_per_s=%.1f\n", count / seconds);
    // Exits with 1 unless every job gave a non-null image.
    return made == count ? 0 : 1;
}

const BenchRegistration registration("thumbs", Thumbs, BenchGui::NotNeeded);

} // namespace
