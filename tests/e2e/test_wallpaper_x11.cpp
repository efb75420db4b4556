// SPDX-License-Identifier: MIT
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QTest>

#include "core/settings.h"
#include "engine/wallpaper.h"
#include "engine/wallpaperdecode.h"
#include "platform/desktop.h"
#include "testutils.h"
#include "engine/captionlistener.h"
#include "engine/wallpaperpictures.h"
#include "engine/jpegfixtures.h"
#include "picturecompare.h"
#include "rootpixels.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace wallpaperpictures;

namespace {

// Counts X errors reported since PixmapExists last reset it. CountError is installed as the Xlib
// error handler only around that probe, so an error on a freed pixmap is counted instead of
// reaching Xlib's default handler, which would end the process. Returning 0 tells Xlib the error
// has been dealt with.
int g_errors = 0;
int CountError(Display *, XErrorEvent *)
{
    ++g_errors;
    return 0;
}

// What a reference implementation of each mode shows: Qt's own scaling, centred on black.
QImage Expected(const QImage &picture, QSize screen, const QString &mode)
{
    // Starts from the picture at its own size, so "none", or any other mode string, is centred
    // unscaled.
    QImage shown = picture;
    // Example: a 640 x 400 picture on a 1280 x 1024 screen becomes 1280 x 1024 for "stretch", 1280
    // x 800 for "whole" and about 1638 x 1024 for "cover", which Centred then places in the middle
    // of the screen.
    if (mode == QLatin1String("stretch"))
        shown = picture.scaled(screen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else if (mode == QLatin1String("whole"))
        shown = picture.scaled(screen, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    else if (mode == QLatin1String("cover"))
        shown = picture.scaled(screen, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return Centred(shown, screen);
}

using picturecompare::ChannelDifference;

// Share of pixels that differ by more than JPEG artefacts explain, away from the edges of
// the expected picture, where scalers may blur differently (within 3 pixels).
double DifferentShare(const QImage &a, const QImage &expected)
{
    // A size mismatch counts as every pixel differing, so the 0.001 limit in modes fails.
    if (a.size() != expected.size())
        return 1.0;
    // Reach is the 3-pixel allowance named in the comment above.
    constexpr int Reach = 3;
    const int w = expected.width(), h = expected.height();
    qint64 different = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb want = expected.pixel(x, y);
            // A ChannelDifference of up to 40 counts as agreement. A larger one is forgiven only
            // when the expected picture itself changes by more than 24 within Reach pixels, as it
            // does at a quadrant seam or where the picture meets black.
            if (ChannelDifference(a.pixel(x, y), want) <= 40)
                continue;
            bool nearEdge = false;
            // Only the row and the column through the pixel are searched, not the diagonals, and
            // the search stops at the first edge found.
            for (int d = -Reach; d <= Reach && !nearEdge; ++d) {
                if (x + d >= 0 && x + d < w && ChannelDifference(expected.pixel(x + d, y), want) > 24)
                    nearEdge = true;
                if (y + d >= 0 && y + d < h && ChannelDifference(expected.pixel(x, y + d), want) > 24)
                    nearEdge = true;
            }
            if (!nearEdge)
                ++different;
        }
    }
    // The share is taken over the whole picture. On 1280 x 1024 (1310720 pixels), the 0.001 limit
    // allows about 1310 unexplained pixels.
    return double(different) / (double(w) * h);
}

// Maps a mode name onto the three stored settings after clearing the store. "none" turns
// FitToScreen off, "stretch" turns ProportionalFit off, and "cover" selects FitMode "1" while
// every other mode selects "0". The modes test repeats this inline.
void SaveFitSettings(const QString &mode)
{
    testutils::clearStore();
    SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), mode != QLatin1String("none"));
    SaveSettingFlag(SectionSettings, QStringLiteral("ProportionalFit"), mode != QLatin1String("stretch"));
    SaveSettingText(SectionSettings, QStringLiteral("FitMode"),
                    mode == QLatin1String("cover") ? QStringLiteral("1") : QStringLiteral("0"));
}

// Counts exact pixel differences. On a size mismatch it returns one more than a's pixel count,
// which is never 0, so a comparison with 0 fails even when a is empty.
qint64 DifferentPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return qint64(a.width()) * a.height() + 1;
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace

// The test functions share one display connection and one SharedState. Its WorkFolder is made once
// in initTestCase, so every data row writes its conversion file into the same folder.
class TestWallpaperX11 : public QObject
{
    Q_OBJECT
private:
    Display *m_display = nullptr;
    SharedState m_state;

    QRect ScreenRect() const
    {
        // The whole default screen, placed at the origin, as both reading and blacking out use it.
        const int screen = DefaultScreen(m_display);
        return QRect(0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
    }

    // The desktop as shown, with the windows on it (the tray host) blacked out.
    QImage Root()
    {
        // Reads the root with windows and then blacks out the windows, so the two images differ
        // exactly where a window lies.
        QImage shown = RootWithWindows();
        BlackOutWindows(shown);
        return shown;
    }

    void BlackOutWindows(QImage &picture) { rootpixels::BlackOutWindows(m_display, picture, ScreenRect()); }

    QImage RootWithWindows() { return rootpixels::Read(m_display, ScreenRect()); }

    // Reads the single PIXMAP-typed value of the named root property. It returns None when the
    // property is missing, has another type or holds a count other than one. Whatever Xlib hands
    // back is released with XFree.
    Pixmap RootPixmap(const char *name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        Pixmap pixmap = None;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, name, False),
                               0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) == Success
            && data && count == 1)
            pixmap = *reinterpret_cast<Pixmap *>(data);
        if (data)
            XFree(data);
        return pixmap;
    }

    // Asks for the drawable's geometry. XSync forces the round trip, so a BadDrawable error for a
    // freed pixmap arrives while CountError is still installed. The previous handler is then
    // restored, and the pixmap counts as existing only if the call succeeded and no error was
    // counted.
    bool PixmapExists(Pixmap pixmap)
    {
        Window root;
        int x, y;
        unsigned int w, h, border, depth;
        g_errors = 0;
        auto old = XSetErrorHandler(CountError);
        const Status ok = XGetGeometry(m_display, pixmap, &root, &x, &y, &w, &h, &border, &depth);
        XSync(m_display, False);
        XSetErrorHandler(old);
        return ok && g_errors == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As main does, before anything decodes.
        InstallDecodeLimits();
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        qputenv("VORELT_DESKTOP_BACKEND", "x11");
        // With nullptr, XOpenDisplay takes the display from DISPLAY, the same server the engine
        // draws on.
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        // The run on a server without shared memory must really be one.
        int opcode = 0, event = 0, error = 0;
        // The extension is required to be absent only in the run whose Xvfb arguments mention
        // MIT-SHM. Other runs may offer it.
        if (qEnvironmentVariable("VORELT_E2E_XVFB_ARGS").contains(QLatin1String("MIT-SHM")))
            QVERIFY(!XQueryExtension(m_display, "MIT-SHM", &opcode, &event, &error));
        m_state.WorkFolder = testutils::freshFolder(QStringLiteral("work"));
    }
    void cleanupTestCase()
    {
        // Closed only if initTestCase managed to open it.
        if (m_display)
            XCloseDisplay(m_display);
    }

    void modes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QSize>("size");
        // Twelve rows: three file kinds times four modes, all at 640 x 400. The rows after them
        // cover sizes larger than the screen and tall pictures.
        for (const char *kind : {"bmp", "jpg", "gif"})
            for (const char *mode : {"none", "stretch", "whole", "cover"})
                QTest::addRow("%s, %s", kind, mode) << kind << mode << QSize(640, 400);
        QTest::newRow("bmp larger than the screen, none") << "bmp" << "none" << QSize(1600, 1200);
        QTest::newRow("tall jpg, whole") << "jpg" << "whole" << QSize(300, 900);
        QTest::newRow("tall jpg, cover") << "jpg" << "cover" << QSize(300, 900);
        // Shrinking: the JPEG decoder does part of the scaling.
        QTest::newRow("large jpg, cover") << "jpg" << "cover" << QSize(2600, 1500);
        QTest::newRow("large tall jpg, cover") << "jpg" << "cover" << QSize(1500, 2600);
        QTest::newRow("large jpg, whole") << "jpg" << "whole" << QSize(2600, 1500);
    }
    void modes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mode);
        QFETCH(QSize, size);
        testutils::clearStore();
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), mode != QLatin1String("none"));
        SaveSettingFlag(SectionSettings, QStringLiteral("ProportionalFit"), mode != QLatin1String("stretch"));
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"),
                        mode == QLatin1String("cover") ? QStringLiteral("1") : QStringLiteral("0"));
        const QImage picture = Quadrants(size);
        const QString path = testutils::freshFolder(QStringLiteral("pics")) + QStringLiteral("sea.") + kind;
        // GIFs go through the Gif and WriteFile helpers, since the other kinds are saved by Qt's
        // image writers.
        if (kind == QLatin1String("gif"))
            QVERIFY(WriteFile(path, Gif({picture})));
        else
            QVERIFY(picture.save(path, kind == QLatin1String("jpg") ? "JPEG" : "BMP", 95));

        CaptionListener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());
        QCOMPARE(listener.caption, QStringLiteral("sea"));

        // The reference is built at the size actually read from the root, not at a fixed screen
        // size.
        const QImage root = Root();
        QImage expected = Expected(picture, root.size(), mode);
        // Where a window hides the desktop, both are black.
        const QImage withWindows = RootWithWindows();
        // Every pixel that changed when the windows were blacked out lies under a window. Making
        // it black in the reference too leaves only the desktop to be compared.
        for (int y = 0; y < root.height(); ++y)
            for (int x = 0; x < root.width(); ++x)
                if (root.pixel(x, y) != withWindows.pixel(x, y))
                    expected.setPixel(x, y, qRgb(0, 0, 0));
        const double share = DifferentShare(root, expected);
        // Images are written only when the check is about to fail. Spaces in the data tag become
        // underscores so that it can serve as a file name.
        if (share > 0.001) {
            const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
            root.save(testutils::outputDir() + QStringLiteral("/root-") + name + QStringLiteral(".png"));
            expected.save(testutils::outputDir() + QStringLiteral("/expected-") + name + QStringLiteral(".png"));
        }
        QVERIFY2(share <= 0.001, qPrintable(QStringLiteral("%1% of the pixels differ").arg(share * 100)));
        // Both root properties must name the same pixmap.
        QCOMPARE(RootPixmap("_XROOTPMAP_ID"), RootPixmap("ESETROOT_PMAP_ID"));
    }

    void previousPixmapIsFreedAndNoneClearsToBlack()
    {
        testutils::clearStore();
        const QString path = testutils::freshFolder(QStringLiteral("pics")) + QStringLiteral("sea.bmp");
        QVERIFY(Quadrants(QSize(200, 100)).save(path, "BMP"));
        CaptionListener listener;
        WallpaperEngine engine(m_state, listener);
        engine.ApplyWallpaper(path, FitOptionsSetting());
        const Pixmap first = RootPixmap("_XROOTPMAP_ID");
        QVERIFY(first != None);
        QVERIFY(PixmapExists(first)); // kept after the setting connection closed
        // An empty path asks for no picture. The following checks expect a new pixmap with every
        // desktop pixel black.
        engine.ApplyWallpaper(QString(), FitOptionsSetting());
        const Pixmap second = RootPixmap("_XROOTPMAP_ID");
        QVERIFY(second != None && second != first);
        // Replacing the wallpaper must release the pixmap it replaced.
        QVERIFY(!PixmapExists(first));
        const QImage root = Root();
        QImage black(root.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        QCOMPARE(root, black);
    }

    // A JPEG drawn on the desktop strip by strip while it is decoded shows exactly the
    // pixels of the conversion file, centred on black, whatever the fit.
    void jpegShowsTheConversionFile_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QSize>("size");
        // 2600 x 1500 is larger than the screen, so this row is shrunk partly during decoding.
        QTest::newRow("cover, shrunk while decoded") << "cover" << QSize(2600, 1500);
        QTest::newRow("cover, enlarged") << "cover" << QSize(640, 400);
        QTest::newRow("whole, tall") << "whole" << QSize(300, 900);
        QTest::newRow("stretch, panorama") << "stretch" << QSize(4000, 700);
        QTest::newRow("no fit, smaller than the screen") << "none" << QSize(640, 400);
        QTest::newRow("no fit, larger than the screen") << "none" << QSize(1600, 1200);
        // Of the screen's size: nothing is painted black first, every row comes from a strip.
        QTest::newRow("the screen's size") << "cover" << QSize(1280, 1024);
    }
    void jpegShowsTheConversionFile()
    {
        QFETCH(QString, mode);
        QFETCH(QSize, size);
        // Clears the store, so nothing remains from the previous row.
        SaveFitSettings(mode);
        const QString path = testutils::freshFolder(QStringLiteral("pics")) + QStringLiteral("sea.jpg");
        QVERIFY(WriteFile(path, jpegfixtures::Encode(size.width(), size.height(), jpegfixtures::Options(),
                                                     jpegfixtures::Grid)));
        CaptionListener listener;
        WallpaperEngine(m_state, listener).ApplyWallpaper(path, FitOptionsSetting());
        QCOMPARE(listener.caption, QStringLiteral("sea"));

        // The conversion file is read as BMP. Unlike in modes, the root must match it exactly,
        // with no tolerance for artefacts.
        const QImage conversion(m_state.WorkFolder + QStringLiteral("sea.~$~"), "BMP");
        QVERIFY(!conversion.isNull());
        const QImage root = Root();
        QImage expected = Centred(conversion.convertToFormat(QImage::Format_RGB32), root.size());
        // The reference gets the same window areas blacked out as Root does.
        BlackOutWindows(expected);
        const qint64 different = DifferentPixels(root, expected);
        if (different) {
            const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
            root.save(testutils::outputDir() + QStringLiteral("/streamed-root-") + name + QStringLiteral(".png"));
            expected.save(testutils::outputDir() + QStringLiteral("/streamed-expected-") + name + QStringLiteral(".png"));
        }
        QCOMPARE(different, qint64(0));
        QVERIFY(RootPixmap("_XROOTPMAP_ID") != None);
        QCOMPARE(RootPixmap("_XROOTPMAP_ID"), RootPixmap("ESETROOT_PMAP_ID"));
    }

    // A picture refused, also one refused only after its rows were drawn, leaves the root
    // pixmap and the pixels shown as they were.
    void undecodablePictureLeavesTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mode");
        const jpegfixtures::Options options;
        // 1600 x 1000 is larger than the screen in both directions.
        const QByteArray wide = jpegfixtures::Encode(1600, 1000, options, jpegfixtures::Grid);
        QByteArray marked = wide;
        // The two bytes in the middle of the file become FF D9, the JPEG end-of-image marker, so
        // decoding stops partway.
        marked.replace(marked.size() / 2, 2, QByteArray("\xff\xd9", 2));
        // Covering the screen shows rows 528..1071 of 1600; the data ends near row 1400.
        const QByteArray tall = jpegfixtures::Encode(680, 1600, options, jpegfixtures::Grid);
        // The row that is not a picture at all runs only once, with cover.
        QTest::newRow("not a picture") << QByteArray("not a picture") << "cover";
        for (const char *mode : {"none", "cover"}) {
            // Keeps the first half of the bytes, so the data ends partway through the picture.
            QTest::addRow("jpeg cut in half, %s", mode) << wide.left(wide.size() / 2) << mode;
            QTest::addRow("jpeg with an end marker in the middle, %s", mode) << marked << mode;
            // Keeps seven eighths of the bytes, so the data ends below the band that cover shows.
            QTest::addRow("tall jpeg cut below the shown band, %s", mode) << tall.left(tall.size() * 7 / 8) << mode;
        }
    }
    void undecodablePictureLeavesTheDesktop()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mode);
        SaveFitSettings(mode);
        const QString pics = testutils::freshFolder(QStringLiteral("pics"));
        // A valid 200 x 100 BMP is applied first, so there is a pixmap and a set of pixels for the
        // refused picture to leave alone.
        QVERIFY(Quadrants(QSize(200, 100)).save(pics + QStringLiteral("sea.bmp"), "BMP"));
        CaptionListener listener;
        WallpaperEngine engine(m_state, listener);
        engine.ApplyWallpaper(pics + QStringLiteral("sea.bmp"), FitOptionsSetting());
        const QImage before = Root();
        const Pixmap pixmap = RootPixmap("_XROOTPMAP_ID");
        QVERIFY(pixmap != None);
        QVERIFY(WriteFile(pics + QStringLiteral("bad.jpg"), bytes));
        engine.ApplyWallpaper(pics + QStringLiteral("bad.jpg"), FitOptionsSetting());
        // The caption still names the earlier picture, because the refused one was never shown.
        QCOMPARE(listener.caption, QStringLiteral("sea"));
        QCOMPARE(RootPixmap("_XROOTPMAP_ID"), pixmap);
        QCOMPARE(RootPixmap("ESETROOT_PMAP_ID"), pixmap);
        // The kept pixmap must also still exist on the server, not only be named by the property.
        QVERIFY(PixmapExists(pixmap));
        // Every desktop pixel must equal the capture taken before the refused picture, including
        // rows the decoder may already have drawn.
        QCOMPARE(Root(), before);
    }
};

// QTEST_MAIN supplies main, which creates the application object that QGuiApplication::screens and
// QTest::qWait rely on and then runs the slots in order.
QTEST_MAIN(TestWallpaperX11)
#include "test_wallpaper_x11.moc"
