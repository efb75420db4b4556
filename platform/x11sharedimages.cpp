// SPDX-License-Identifier: MIT
#include "platform/x11sharedimages.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <QtGlobal>

#include <X11/Xutil.h>

namespace platform {

namespace {

// Enough for the server to read one while the next is filled.
constexpr int SegmentCount = 3;

// One counter for the process; the handler returns 0 and the error is counted only.
int g_errors = 0;
int CountError(Display *, XErrorEvent *)
{
    ++g_errors;
    return 0;
}

} // namespace

// While the object lives, X errors go to the counter instead of the previous handler, which the
// destructor puts back.
X11ErrorCounter::X11ErrorCounter() : m_previous(XSetErrorHandler(CountError)) {}

X11ErrorCounter::~X11ErrorCounter()
{
    XSetErrorHandler(m_previous);
}

int X11ErrorCounter::Count()
{
    return g_errors;
}

std::unique_ptr<X11SharedImages> X11SharedImages::Create(Display *display, Visual *visual,
                                                         int depth, int width, int rows)
{
    // Without the shared memory extension, or for a zero or negative size, there is nothing to
    // make.
    if (!XShmQueryExtension(display) || width <= 0 || rows <= 0)
        return nullptr;
    std::unique_ptr<X11SharedImages> images(new X11SharedImages(display));
    images->m_rows = rows;
    const int byteOrder = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? LSBFirst : MSBFirst;
    // A server elsewhere refuses the attachment; that is only known after a round trip.
    const X11ErrorCounter counter;
    // The round trip first brings in errors of earlier requests, so they are not counted against
    // these images.
    XSync(display, False);
    const int errorsBefore = X11ErrorCounter::Count();
    bool ok = true;
    // The images keep pointers to their segment's information: no reallocation.
    images->m_segments.reserve(SegmentCount);
    for (int i = 0; i < SegmentCount && ok; ++i) {
        Segment &segment = images->m_segments.emplace_back();
        // shmid -1 marks a segment never made, so the removal loop below skips it.
        segment.info.shmid = -1;
        segment.image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr,
                                        &segment.info, unsigned(width), unsigned(rows));
        // Only 32-bit pixels in this host's byte order are accepted; anything else makes Create
        // fail.
        ok = segment.image && segment.image->bits_per_pixel == 32
             && segment.image->byte_order == byteOrder;
        if (ok) {
            // Sized bytes_per_line times rows: 7680 bytes per line and 1080 rows give 8294400
            // bytes.
            segment.info.shmid = shmget(IPC_PRIVATE,
                                        std::size_t(segment.image->bytes_per_line) * unsigned(rows),
                                        IPC_CREAT | 0600);
            ok = segment.info.shmid >= 0;
        }
        if (ok) {
            segment.info.shmaddr = static_cast<char *>(shmat(segment.info.shmid, nullptr, 0));
            segment.image->data = segment.info.shmaddr;
            // shmat reports failure as (char *)-1, not null.
            ok = segment.info.shmaddr != reinterpret_cast<char *>(-1);
            if (!ok)
                segment.info.shmaddr = segment.image->data = nullptr;
        }
        if (ok) {
            // The server may only read these segments.
            segment.info.readOnly = True;
            segment.attached = XShmAttach(display, &segment.info);
            ok = segment.attached;
        }
    }
    // This round trip makes any refused attachment arrive as an error before the count is
    // compared.
    XSync(display, False);
    // Marked for removal now: the segments go when both sides have let go of them.
    for (const Segment &segment : images->m_segments)
        if (segment.info.shmid >= 0 && segment.image)
            shmctl(segment.info.shmid, IPC_RMID, nullptr);
    // On failure the unique_ptr's destructor detaches, unmaps and frees whatever was set up.
    if (!ok || X11ErrorCounter::Count() != errorsBefore)
        return nullptr;
    return images;
}

X11SharedImages::~X11SharedImages()
{
    // Every segment is detached first and one round trip follows, so the server has let go before
    // the memory is unmapped.
    bool attached = false;
    for (Segment &segment : m_segments) {
        if (segment.attached) {
            XShmDetach(m_display, &segment.info);
            attached = true;
        }
    }
    if (attached)
        XSync(m_display, False);
    for (Segment &segment : m_segments) {
        if (segment.info.shmaddr)
            shmdt(segment.info.shmaddr);
        if (segment.image) {
            // The data pointer is cleared first so XDestroyImage does not free the shared memory
            // as its own.
            segment.image->data = nullptr;
            XDestroyImage(segment.image);
        }
    }
}

XImage *X11SharedImages::Next()
{
    // Segments are handed out in turn: with three, calls give 0, 1, 2, 0 and so on.
    Segment &segment = m_segments[m_next];
    m_next = (m_next + 1) % m_segments.size();
    // A segment handed out before may still be read by the server; after the round trip none is,
    // so every flag is cleared.
    if (segment.inUse) {
        // Every request sent so far has been carried out after a round trip.
        XSync(m_display, False);
        for (Segment &each : m_segments)
            each.inUse = false;
    }
    segment.inUse = true;
    return segment.image;
}

} // namespace platform
