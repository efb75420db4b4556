// SPDX-License-Identifier: MIT
#include "e2eutils.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {

// Opens and closes its own display connection on each call, so it can sit in a poll loop; an
// invalid QColor comes back when no display opens or XGetImage fails.
QColor screenCenterColour()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    const ::Window root = DefaultRootWindow(display);
    const int x = DisplayWidth(display, DefaultScreen(display)) / 2;
    const int y = DisplayHeight(display, DefaultScreen(display)) / 2;
    QColor colour;
    if (XImage *image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap)) {
        const unsigned long pixel = XGetPixel(image, 0, 0);
        // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, the layout of a
        // 24-bit TrueColor visual.
        colour = QColor(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return colour;
}

} // namespace e2e
