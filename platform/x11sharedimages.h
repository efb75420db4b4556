// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace platform {

// Xlib's default error handler ends the process (a stale pixmap id from another program, a
// server that cannot share memory); while one of these lives, errors are counted instead.
class X11ErrorCounter
{
public:
    X11ErrorCounter();
    ~X11ErrorCounter();
    X11ErrorCounter(const X11ErrorCounter &) = delete;
    X11ErrorCounter &operator=(const X11ErrorCounter &) = delete;

    // Errors counted since the program started (compare two readings).
    static int Count();

private:
    XErrorHandler m_previous;
};

// A few X images in memory shared with the X server (MIT-SHM), used in turn to hand it
// strips of pixels: the server reads them in place instead of through the connection. Only
// for a server on this machine that has the extension, with 32-bit pixels in this
// machine's byte order.
class X11SharedImages
{
public:
    // Nothing when the server cannot share memory with this program.
    static std::unique_ptr<X11SharedImages> Create(Display *display, Visual *visual, int depth,
                                                   int width, int rows);
    ~X11SharedImages();
    X11SharedImages(const X11SharedImages &) = delete;
    X11SharedImages &operator=(const X11SharedImages &) = delete;

    int Rows() const { return m_rows; }
    // The next image to fill; waits until the server has read it, when it was used before.
    XImage *Next();

private:
    explicit X11SharedImages(Display *display) : m_display(display) {}

    struct Segment
    {
        XShmSegmentInfo info{};
        XImage *image = nullptr;
        bool attached = false;
        bool inUse = false;
    };
    Display *m_display;
    std::vector<Segment> m_segments;
    std::size_t m_next = 0;
    int m_rows = 0;
};

} // namespace platform
