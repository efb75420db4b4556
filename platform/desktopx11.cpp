// SPDX-License-Identifier: MIT
#include <QImageReader>
#include <QPainter>

#include <cstring>

#include "platform/desktopbackends.h"
#include "platform/x11sharedimages.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace platform {

namespace {

// Rows of each image shared with the server.
constexpr int SharedRows = 32;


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

// A pixmap of the whole screen, black, getting the picture centred at its own size on every
// monitor (its middle part when it is larger than the monitor), or a spanned one from the
// screen's top left over all the monitors at once, strip by strip; on a
// connection of its own, so the pixmap outlives this program (RetainPermanent) once shown.
class X11Strips : public PictureStrips
{
public:
    // Nothing when there is no display or its visual is not a supported true colour one.
    static std::unique_ptr<X11Strips> Open(QSize picture, bool spanned = false)
    {
        Display *display = XOpenDisplay(nullptr);
        if (!display) {
            qCInfo(lcDesktop) << "x11: cannot open the display" << qgetenv("DISPLAY");
            return nullptr;
        }
        std::unique_ptr<X11Strips> strips(new X11Strips(display, picture, spanned));
        if (!strips->Supported()) {
            qCInfo(lcDesktop) << "x11: the root window's visual is not a supported true colour one, depth"
                              << strips->m_depth;
            return nullptr;
        }
        strips->Prepare();
        return strips;
    }

    ~X11Strips() override
    {
        m_shared.reset();
        if (m_gc)
            XFreeGC(m_display, m_gc);
        if (m_pixmap != None && !m_shown)
            XFreePixmap(m_display, m_pixmap);
        XSync(m_display, False);
        XCloseDisplay(m_display);
    }

    bool Add(int top, const QImage &given) override
    {
        if (m_shown || given.isNull() || given.width() != m_picture.width())
            return false;
        if (given.format() != QImage::Format_RGB32 && given.format() != QImage::Format_ARGB32)
            return false;
        if (m_shared) {
            for (int first = 0; first < given.height(); first += m_shared->Rows()) {
                const int rows = std::min(m_shared->Rows(), given.height() - first);
                XImage *image = m_shared->Next();
                for (int r = 0; r < rows; ++r)
                    std::memcpy(image->data + qsizetype(image->bytes_per_line) * r,
                                given.constScanLine(first + r), std::size_t(given.width()) * 4);
                PutParts(top + first, rows, [&](int x, int y, const QRect &part) {
                    XShmPutImage(m_display, m_pixmap, m_gc, image, x, y, part.x(), part.y(),
                                 unsigned(part.width()), unsigned(part.height()), False);
                });
            }
            // The server starts on them while the next strip is made.
            XFlush(m_display);
            return true;
        }
        QImage strip = given;
        unsigned int pad = 32;
        if (m_depth == 16) {
            strip = strip.convertToFormat(QImage::Format_RGB16);
            pad = 16;
        }
        XImage *image = XCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, 0,
                                     // Only read: the pixels belong to the caller.
                                     reinterpret_cast<char *>(const_cast<uchar *>(strip.constBits())),
                                     unsigned(strip.width()), unsigned(strip.height()), int(pad),
                                     int(strip.bytesPerLine()));
        if (!image)
            return false;
        image->byte_order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? LSBFirst : MSBFirst;
        PutParts(top, strip.height(), [&](int x, int y, const QRect &part) {
            XPutImage(m_display, m_pixmap, m_gc, image, x, y, part.x(), part.y(),
                      unsigned(part.width()), unsigned(part.height()));
        });
        image->data = nullptr; // the strip owns the pixels
        XDestroyImage(image);
        return true;
    }

    // Makes the pixmap the root window's background, as programs that keep a root pixmap
    // agree to do it.
    bool Show()
    {
        if (m_shown)
            return false;
        const Atom rootId = XInternAtom(m_display, "_XROOTPMAP_ID", False);
        const Atom setrootId = XInternAtom(m_display, "ESETROOT_PMAP_ID", False);
        // The previous setter's kept pixmap is freed when both properties still name it.
        const Pixmap oldRoot = ReadPixmapProperty(m_display, m_root, rootId);
        const Pixmap oldSetroot = ReadPixmapProperty(m_display, m_root, setrootId);
        XChangeProperty(m_display, m_root, rootId, XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&m_pixmap), 1);
        XChangeProperty(m_display, m_root, setrootId, XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&m_pixmap), 1);
        XSetWindowBackgroundPixmap(m_display, m_root, m_pixmap);
        XClearWindow(m_display, m_root);
        if (oldSetroot != None && oldSetroot == oldRoot)
            XKillClient(m_display, oldSetroot);
        XSetCloseDownMode(m_display, RetainPermanent);
        // The server repaints the root window while the caller finishes its own work.
        XFlush(m_display);
        m_shown = true;
        return true;
    }

private:
    X11Strips(Display *display, QSize picture, bool spanned)
        : m_display(display),
          m_picture(picture),
          m_spanned(spanned)
    {
        const int screen = DefaultScreen(display);
        m_root = RootWindow(display, screen);
        m_width = DisplayWidth(display, screen);
        m_height = DisplayHeight(display, screen);
        m_depth = DefaultDepth(display, screen);
        m_visual = DefaultVisual(display, screen);
        m_black = BlackPixel(display, screen);
    }

    bool Supported() const
    {
        if (m_visual->c_class != TrueColor)
            return false;
        if (m_depth == 24 || m_depth == 32)
            return m_visual->red_mask == 0xff0000 && m_visual->green_mask == 0xff00
                   && m_visual->blue_mask == 0xff;
        return m_depth == 16;
    }

    void Prepare()
    {
        m_monitors = Monitors(m_display, m_root, m_width, m_height);
        qCDebug(lcDesktop) << "x11: monitors" << m_monitors;
        m_pixmap = XCreatePixmap(m_display, m_root, unsigned(m_width), unsigned(m_height),
                                 unsigned(m_depth));
        m_gc = XCreateGC(m_display, m_pixmap, 0, nullptr);
        // A picture of the screen's size on its one monitor leaves nothing black.
        if (m_monitors != QList<QRect>{QRect(0, 0, m_width, m_height)}
            || m_picture != QSize(m_width, m_height)) {
            XSetForeground(m_display, m_gc, m_black);
            XFillRectangle(m_display, m_pixmap, m_gc, 0, 0, unsigned(m_width), unsigned(m_height));
        }
        if (m_depth != 16 && !m_picture.isEmpty())
            m_shared = X11SharedImages::Create(m_display, m_visual, m_depth, m_picture.width(),
                                               SharedRows);
        qCDebug(lcDesktop) << "x11: strips through shared memory:" << bool(m_shared);
    }

    // Rows [top, top + rows) of the picture on every monitor: `put(x, y, part)` copies the
    // pixels at x, y of those rows to `part` of the pixmap.
    template<typename Put>
    void PutParts(int top, int rows, Put put)
    {
        for (const QRect &monitor : m_monitors) {
            const QPoint origin = m_spanned ? QPoint(0, 0)
                                        : monitor.topLeft()
                                              + QPoint((monitor.width() - m_picture.width()) / 2,
                                                       (monitor.height() - m_picture.height()) / 2);
            const QRect part = QRect(origin.x(), origin.y() + top, m_picture.width(), rows)
                                   .intersected(monitor);
            if (!part.isEmpty())
                put(part.x() - origin.x(), part.y() - origin.y() - top, part);
        }
    }

    X11ErrorCounter m_errors;
    Display *m_display;
    QSize m_picture;
    bool m_spanned;
    Window m_root = None;
    int m_width = 0, m_height = 0, m_depth = 0;
    Visual *m_visual = nullptr;
    unsigned long m_black = 0;
    QList<QRect> m_monitors;
    Pixmap m_pixmap = None;
    GC m_gc = nullptr;
    std::unique_ptr<X11SharedImages> m_shared;
    bool m_shown = false;
};

// A picture as 32-bit pixels without transparency: other formats are drawn on black.
QImage Opaque(const QImage &picture)
{
    if (picture.format() == QImage::Format_RGB32)
        return picture;
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::black);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    return flat;
}

class X11Backend : public DesktopBackend
{
public:
    bool Apply(const QString &file, const QImage &given) override
    {
        return Show(file, given, false);
    }

    bool ShowsSpanned() const override { return true; }
    bool ApplySpanned(const QString &file, const QImage &given) override
    {
        return Show(file, given, true);
    }

    std::unique_ptr<PictureStrips> StartStrips(QSize size) override
    {
        return X11Strips::Open(size);
    }

    std::unique_ptr<PictureStrips> StartSpannedStrips(QSize size) override
    {
        return X11Strips::Open(size, true);
    }

    bool ApplyStrips(const QString &, PictureStrips &strips) override
    {
        return static_cast<X11Strips &>(strips).Show();
    }

private:
    static bool Show(const QString &file, const QImage &given, bool spanned)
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
        const auto strips = X11Strips::Open(picture.size(), spanned);
        if (!strips || (!picture.isNull() && !strips->Add(0, Opaque(picture))))
            return false;
        return strips->Show();
    }
};

} // namespace

std::unique_ptr<DesktopBackend> CreateX11Backend()
{
    return std::make_unique<X11Backend>();
}

} // namespace platform
