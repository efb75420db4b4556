// SPDX-License-Identifier: MIT
#include <QImageReader>
#include <QPainter>

#include "platform/desktopbackends.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace platform {

namespace {

// Xlib's default handler ends the process; a stale pixmap id from another program must not.
int g_xErrors = 0;
int CountError(Display *, XErrorEvent *)
{
    ++g_xErrors;
    return 0;
}

Pixmap ReadPixmapProperty(Display *display, Window root, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Pixmap pixmap = None;
    if (XGetWindowProperty(display, root, property, 0, 1, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success
        && type == XA_PIXMAP && format == 32 && count == 1 && data)
        pixmap = *reinterpret_cast<Pixmap *>(data);
    if (data)
        XFree(data);
    return pixmap;
}

// The monitors of the screen (RandR 1.5); the whole screen when the server names none.
QList<QRect> Monitors(Display *display, Window root, int width, int height)
{
    QList<QRect> monitors;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)
        && XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        if (XRRMonitorInfo *info = XRRGetMonitors(display, root, True, &count)) {
            for (int i = 0; i < count; ++i) {
                const QRect monitor = QRect(info[i].x, info[i].y, info[i].width, info[i].height)
                                          .intersected(QRect(0, 0, width, height));
                if (!monitor.isEmpty())
                    monitors.append(monitor);
            }
            XRRFreeMonitors(info);
        }
    }
    if (monitors.isEmpty())
        monitors.append(QRect(0, 0, width, height));
    return monitors;
}

// The whole screen: black, with the picture centred at its own size on every monitor (its
// middle part when it is larger than the monitor).
QImage Compose(const QImage &picture, int width, int height, const QList<QRect> &monitors)
{
    // A picture of the size of the screen, and of its one monitor, already is the canvas: no
    // second full-screen copy.
    if (picture.size() == QSize(width, height) && picture.format() == QImage::Format_RGB32
        && monitors == QList<QRect>{QRect(0, 0, width, height)})
        return picture;
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    if (!picture.isNull()) {
        QPainter painter(&canvas);
        for (const QRect &monitor : monitors) {
            painter.setClipRect(monitor);
            painter.drawImage(monitor.topLeft()
                                  + QPoint((monitor.width() - picture.width()) / 2,
                                           (monitor.height() - picture.height()) / 2),
                              picture);
        }
    }
    return canvas;
}

// Puts the canvas into an X image of the root window's visual (true colour only).
bool PutCanvas(Display *display, Drawable target, Visual *visual, int depth, QImage &canvas)
{
    if (visual->c_class != TrueColor)
        return false;
    unsigned int pad = 32;
    if (depth == 24 || depth == 32) {
        if (visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
            return false;
    } else if (depth == 16) {
        canvas = canvas.convertToFormat(QImage::Format_RGB16);
        pad = 16;
    } else {
        return false;
    }
    XImage *image = XCreateImage(display, visual, depth, ZPixmap, 0,
                                 // Only read: the pixels may be shared with the caller's picture.
                                 reinterpret_cast<char *>(const_cast<uchar *>(canvas.constBits())),
                                 canvas.width(),
                                 canvas.height(), pad, canvas.bytesPerLine());
    if (!image)
        return false;
    image->byte_order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? LSBFirst : MSBFirst;
    GC gc = XCreateGC(display, target, 0, nullptr);
    XPutImage(display, target, gc, image, 0, 0, 0, 0, canvas.width(), canvas.height());
    XFreeGC(display, gc);
    image->data = nullptr; // the canvas owns the pixels
    XDestroyImage(image);
    return true;
}

class X11Backend : public DesktopBackend
{
public:

    bool Apply(const QString &file, const QImage &given) override
    {
        QImage picture = given;
        if (file != QLatin1String(" ") && picture.isNull()) {
            QImageReader reader(file);
            reader.setDecideFormatFromContent(true);
            picture = reader.read();
            if (picture.isNull()) {
                qCInfo(lcDesktop) << "x11: cannot read" << file << reader.errorString();
                return false;
            }
        }
        // A connection of its own: its pixmap outlives this program (RetainPermanent).
        Display *display = XOpenDisplay(nullptr);
        if (!display) {
            qCInfo(lcDesktop) << "x11: cannot open the display" << qgetenv("DISPLAY");
            return false;
        }
        auto previousHandler = XSetErrorHandler(CountError);
        g_xErrors = 0;
        const int screen = DefaultScreen(display);
        const Window root = RootWindow(display, screen);
        const int width = DisplayWidth(display, screen);
        const int height = DisplayHeight(display, screen);
        const int depth = DefaultDepth(display, screen);
        const QList<QRect> monitors = Monitors(display, root, width, height);
        qCDebug(lcDesktop) << "x11: monitors" << monitors;
        QImage canvas = Compose(picture, width, height, monitors);
        picture = QImage();

        const Pixmap pixmap = XCreatePixmap(display, root, width, height, depth);
        if (!PutCanvas(display, pixmap, DefaultVisual(display, screen), depth, canvas)) {
            qCInfo(lcDesktop) << "x11: the root window's visual is not a supported true colour one, depth" << depth;
            XFreePixmap(display, pixmap);
            XSetErrorHandler(previousHandler);
            XCloseDisplay(display);
            return false;
        }
        canvas = QImage();

        const Atom rootId = XInternAtom(display, "_XROOTPMAP_ID", False);
        const Atom setrootId = XInternAtom(display, "ESETROOT_PMAP_ID", False);
        // The previous setter's kept pixmap is freed when both properties still name it,
        // the convention between programs that keep a root pixmap.
        const Pixmap oldRoot = ReadPixmapProperty(display, root, rootId);
        const Pixmap oldSetroot = ReadPixmapProperty(display, root, setrootId);

        XChangeProperty(display, root, rootId, XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pixmap), 1);
        XChangeProperty(display, root, setrootId, XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pixmap), 1);
        XSetWindowBackgroundPixmap(display, root, pixmap);
        XClearWindow(display, root);
        if (oldSetroot != None && oldSetroot == oldRoot)
            XKillClient(display, oldSetroot);
        XSetCloseDownMode(display, RetainPermanent);
        XSync(display, False);
        XSetErrorHandler(previousHandler);
        XCloseDisplay(display);
        return true;
    }
};

} // namespace

std::unique_ptr<DesktopBackend> CreateX11Backend()
{
    return std::make_unique<X11Backend>();
}

} // namespace platform
