// SPDX-License-Identifier: MIT
// browser-open FOLDER [--cache]: opens the thumbnail browser on the pictures of FOLDER in the
// whole screen, times the list and the first screen of thumbnails, then scrolls through every
// page and gives the memory per thumbnail loaded, the time to scroll back over the last pages
// (seen thumbnails shown again), and the memory once the browser is closed, once and again
// after a second opening.
#include <cstdio>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QCoreApplication>
#include <QThread>

#include "benchcommand.h"
#include "core/messages.h"
#include "platform/heap.h"
#include "platform/paths.h"
#include "ui/browser/browserhost.h"
#include "ui/browser/frmthumbnail.h"

namespace {

class BenchHost final : public BrowserHost
{
public:
    SharedState state;
    SilentMessages messages;
    SharedState &State() override { return state; }
    MessageSink &Messages() override { return messages; }
    bool DateOrderSelected() const override { return false; }
    QString WallpaperCaption() const override { return {}; }
    void SetWallpaper(const QString &) override {}
    void EnableTimer() override {}
    void DisableTimer() override {}
    void HideMainWindow() override {}
    // The folder measured is a local one: read in place.
    bool ReadSet(std::function<void()> read, const QString &) override
    {
        read();
        return true;
    }
};

template<typename Condition>
void WaitFor(Condition done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

// Thumbnails made so far, shown or kept packed.
int Loaded(const frmThumbnail &window)
{
    int count = 0;
    for (const ThumbnailEntry &entry : window.Entries())
        count += entry.image.isNull() && entry.packed.isEmpty() ? 0 : 1;
    return count;
}

int BrowserOpen(const QStringList &args)
{
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: vorelt-bench browser-open FOLDER\n");
        return 2;
    }
    BenchHost host;
    host.state.SetFolder = platform::WithTrailingSlash(args[0]);
    host.state.SetPatterns = QStringLiteral("*.jpg *.bmp *.gif");
    host.state.WorkFolder = platform::WorkFolder();
    const long emptyKb = ProcStatusKb("VmRSS");

    QElapsedTimer clock;
    clock.start();
    auto *window = new frmThumbnail(host);
    window->show();
    WaitFor([&] { return window->ListLoaded; });
    const double listMs = clock.nsecsElapsed() / 1e6;
    WaitFor([&] { return !host.state.ThumbnailsLoading; });
    const double firstMs = clock.nsecsElapsed() / 1e6;
    const int firstLoaded = Loaded(*window);
    const long firstKb = ProcStatusKb("VmRSS");

    // Page by page to the end, each page loaded before the next.
    QElapsedTimer scrolling;
    scrolling.start();
    while (window->VScroll1->value() < window->VScroll1->maximum()) {
        window->VScroll1->setValue(window->VScroll1->value() + window->VScroll1->pageStep());
        WaitFor([&] { return !host.state.ThumbnailsLoading; });
    }
    const double scrollMs = scrolling.nsecsElapsed() / 1e6;
    const int allLoaded = Loaded(*window);
    const long allKb = ProcStatusKb("VmRSS");
    std::printf("pictures=%d\ncache=%s\nlist_ms=%.1f\nfirst_screen_thumbs=%d\nfirst_screen_ms=%.1f\n",
                window->ThumbnailCount(), window->ckSaveThumbnail->isChecked() ? "on" : "off",
                listMs, firstLoaded, firstMs);
    std::printf("scroll_all_ms=%.1f\nloaded=%d\nrss_before_kb=%ld\nrss_first_kb=%ld\nrss_all_kb=%ld\n",
                scrollMs, allLoaded, emptyKb, firstKb, allKb);
    const double perThumb = allLoaded > firstLoaded
                                ? double(allKb - firstKb) / (allLoaded - firstLoaded)
                                : 0.0;
    std::printf("kb_per_thumbnail=%.1f\n", perThumb);
    qint64 packedBytes = 0;
    for (const ThumbnailEntry &entry : window->Entries())
        packedBytes += entry.packed.size();
    std::printf("packed_kb_per_thumbnail=%.1f\nimages_held=%d\n",
                allLoaded ? packedBytes / 1024.0 / allLoaded : 0.0, window->DecodedCount());

    // Back up over ten pages of seen thumbnails, page by page.
    QElapsedTimer back;
    back.start();
    int pagesBack = 0;
    for (; pagesBack < 10 && window->VScroll1->value() > 0; ++pagesBack) {
        window->VScroll1->setValue(window->VScroll1->value() - window->VScroll1->pageStep());
        WaitFor([&] { return !host.state.ThumbnailsLoading; });
    }
    std::printf("scroll_back_pages=%d\nscroll_back_ms_per_page=%.2f\n", pagesBack,
                pagesBack ? back.nsecsElapsed() / 1e6 / pagesBack : 0.0);

    // Closed as the main window closes it, then what it does once the browser is gone.
    window->close();
    delete window;
    QCoreApplication::processEvents();
    platform::ReturnFreedMemory();
    const long closedKb = ProcStatusKb("VmRSS");
    std::printf("rss_after_close_kb=%ld\n", closedKb);

    // Opened again, scrolled to the end and closed: what each further opening leaves behind.
    // The first one's growth above is mostly what any window costs once (the Japanese face,
    // the code of painting and decoding first run), which the tray program has paid before.
    window = new frmThumbnail(host);
    window->show();
    WaitFor([&] { return window->ListLoaded && !host.state.ThumbnailsLoading; });
    while (window->VScroll1->value() < window->VScroll1->maximum()) {
        window->VScroll1->setValue(window->VScroll1->value() + window->VScroll1->pageStep());
        WaitFor([&] { return !host.state.ThumbnailsLoading; });
    }
    window->close();
    delete window;
    QCoreApplication::processEvents();
    platform::ReturnFreedMemory();
    const long againKb = ProcStatusKb("VmRSS");
    std::printf("rss_after_second_close_kb=%ld\nrss_second_open_left_kb=%ld\n", againKb,
                againKb - closedKb);
    return 0;
}

const BenchRegistration registration("browser-open", BrowserOpen);

} // namespace
