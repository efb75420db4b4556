// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <utility>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRect>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The desktop as the X server shows it, read back from the root window.
namespace rootpixels {

// `area` of the root window with whatever is on top of it.
inline QImage Read(Display *display, const QRect &area)
{
    XImage *image = XGetImage(display, DefaultRootWindow(display), area.x(), area.y(),
                              unsigned(area.width()), unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage result(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            line[x] = 0xff000000u | (XGetPixel(image, x, y) & 0xffffff);
    }
    XDestroyImage(image);
    return result;
}

// The windows shown on the desktop (the tray host), borders included.
inline QList<QRect> Windows(Display *display)
{
    QList<QRect> windows;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            windows.append(QRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                                 attributes.height + 2 * attributes.border_width));
    }
    if (children)
        XFree(children);
    return windows;
}

// Paints the windows black on a picture of the root window's `area`, so a desktop read back
// and the picture expected there can be compared pixel for pixel.
inline void BlackOutWindows(Display *display, QImage &picture, const QRect &area)
{
    QPainter painter(&picture);
    for (const QRect &window : Windows(display))
        painter.fillRect(window.translated(-area.topLeft()), Qt::black);
}

// `area` of the root window read back, and the picture expected there, with the windows on top
// (the tray host) blacked out in both; both null without a display.
inline std::pair<QImage, QImage> ReadAgainst(const QRect &area, QImage expected)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    std::pair<QImage, QImage> result(Read(display, area), std::move(expected));
    BlackOutWindows(display, result.first, area);
    BlackOutWindows(display, result.second, area);
    XCloseDisplay(display);
    return result;
}

// True when every colour part of `a` lies within 12 of `b`'s.
inline bool Near(QRgb a, const QColor &b)
{
    return std::abs(qRed(a) - b.red()) <= 12 && std::abs(qGreen(a) - b.green()) <= 12
           && std::abs(qBlue(a) - b.blue()) <= 12;
}

} // namespace rootpixels
