// SPDX-License-Identifier: MIT
// vorelt-bench unlha BIG.lzh MANY.lzh [RUNS]
// Extracts every member of BIG.lzh through libunlha32 and with Debian's `lhasa e`, alternating,
// and lists every member of MANY.lzh. Prints the medians and the ratio to lhasa.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "benchcommand.h"
#include "sources/archivelibrary.h"

namespace {

// Sorts a copy and takes the element at size/2, which is the upper middle for an even count (four
// values give the third smallest); an empty vector gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void Empty(const QString &folder)
{
    QDir dir(folder);
    // Removes only files, hidden ones included, so each run extracts into an emptied folder;
    // subfolders are left in place.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

int BenchUnlha(const QStringList &args)
{
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vorelt-bench unlha BIG.lzh MANY.lzh [RUNS]\n");
        return 2;
    }
    // Absolute paths are needed because lhasa is started with its working directory set to its own
    // output folder, where a relative archive path would no longer resolve.
    const QString big = QFileInfo(args[0]).absoluteFilePath();
    const QString many = QFileInfo(args[1]).absoluteFilePath();
    // A RUNS that is not a number, or is below 1, gives one run.
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    sources::ArchiveLibrary &library = sources::ArchiveLibrary::Instance();
    if (!library.IsReady()) {
        std::fprintf(stderr, "libunlha32 could not be loaded\n");
        return 1;
    }
    QTemporaryDir work;
    const QString ours = work.filePath(QStringLiteral("ours/"));
    const QString theirs = work.filePath(QStringLiteral("lhasa/"));
    QDir().mkpath(ours);
    QDir().mkpath(theirs);

    std::vector<double> oursMs, lhasaMs, listMs;
    for (int run = 0; run < runs; ++run) {
        Empty(ours);
        QElapsedTimer timer;
        timer.start();
        const int result = library.Unlha(QStringLiteral("e -n ") + sources::QuoteArgument(big)
                                         + QLatin1Char(' ') + sources::QuoteArgument(ours)
                                         + QStringLiteral(" *"));
        // Nanoseconds become fractional milliseconds; the time is recorded before the result is
        // checked.
        oursMs.push_back(timer.nsecsElapsed() / 1e6);
        if (result != 0) {
            std::fprintf(stderr, "extraction failed: %d\n", result);
            return 1;
        }

        Empty(theirs);
        QProcess lhasa;
        lhasa.setWorkingDirectory(theirs);
        lhasa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Only lhasa's error output reaches ours, so standard output keeps just the name=value
        // lines.
        lhasa.setStandardOutputFile(QProcess::nullDevice());
        timer.start();
        lhasa.start(QStringLiteral("lhasa"), {QStringLiteral("e"), big});
        // Waits at most 600000 ms (ten minutes); a timeout or a nonzero exit ends the benchmark
        // before this run's time is recorded.
        if (!lhasa.waitForFinished(600000) || lhasa.exitCode() != 0) {
            std::fprintf(stderr, "lhasa failed\n");
            return 1;
        }
        lhasaMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Counts what the last run extracted into the library's folder.
    const qint64 files = QDir(ours).entryList(QDir::Files).size();

    int members = 0;
    // Listing runs at least five times, even when fewer extraction runs were asked for.
    for (int run = 0; run < std::max(runs, 5); ++run) {
        QElapsedTimer timer;
        timer.start();
        void *archive = library.OpenArchive(many, 0x202);
        sources::MemberRecord record;
        members = 0;
        // The search goes on while the low 16 bits of the result are zero; members is reset each
        // run, so the printed count is the last run's.
        for (int r = library.FindFirst(archive, QStringLiteral("*.jpg *.bmp *.gif"), record);
             (r & 0xFFFF) == 0; r = library.FindNext(archive, record))
            ++members;
        library.CloseArchive(archive);
        listMs.push_back(timer.nsecsElapsed() / 1e6);
    }

    const double oursMedian = Median(oursMs), lhasaMedian = Median(lhasaMs);
    std::printf("extract_files=%lld\n", static_cast<long long>(files));
    std::printf("extract_unlha32_ms=%.1f\n", oursMedian);
    std::printf("extract_lhasa_ms=%.1f\n", lhasaMedian);
    std::printf("list_members=%d\n", members);
    std::printf("list_ms=%.2f\n", Median(listMs));
    // Above 1 means the library took longer than lhasa; the ratio is 0 when the lhasa median is 0.
    std::printf("extract_ratio=%.3f\n", lhasaMedian > 0 ? oursMedian / lhasaMedian : 0.0);
    return 0;
}

// Registered during static initialisation; NotNeeded makes the command run under a
// QCoreApplication.
BenchRegistration registration("unlha", BenchUnlha, BenchGui::NotNeeded);

} // namespace
