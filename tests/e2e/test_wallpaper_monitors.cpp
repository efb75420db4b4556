// SPDX-License-Identifier: MIT
// Two monitors side by side on one X screen (tests/e2e/monitors-session.sh): the one
// converted picture, fitted to the primary monitor, is centred on each monitor by itself.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "core/settings.h"
#include "engine/wallpaper.h"
#include "engine/captionlistener.h"
#include "engine/wallpaperpictures.h"
#include "testutils.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace wallpaperpictures;

namespace {

// The quadrant colours of wallpaperpictures::Quadrants, and the background.
const QColor Red(220, 30, 30), Green(30, 200, 40), Blue(40, 60, 220), Yellow(230, 220, 40);
const QColor Black(0, 0, 0);

// One monitor's part of the root window, read back.
QImage ReadMonitor(const QRect &monitor)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    QImage result;
    if (XImage *image = XGetImage(display, DefaultRootWindow(display), monitor.x(), monitor.y(),
                                  monitor.width(), monitor.height(), AllPlanes, ZPixmap)) {
        result = QImage(monitor.size(), QImage::Format_RGB32);
        for (int y = 0; y < monitor.height(); ++y)
            for (int x = 0; x < monitor.width(); ++x)
                result.setPixel(x, y, 0xff000000u | (XGetPixel(image, x, y) & 0xffffff));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return result;
}

bool Near(QRgb a, const QColor &b)
{
    return std::abs(qRed(a) - b.red()) <= 12 && std::abs(qGreen(a) - b.green()) <= 12
           && std::abs(qBlue(a) - b.blue()) <= 12;
}

} // namespace

class TestWallpaperMonitors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        qputenv("VORELT_DESKTOP_BACKEND", "x11");
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    }

    // Points within one 1920 x 1080 monitor (its own coordinates) and the colour each shows,
    // the same on both monitors.
    void eachMonitorCentred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QList<QColor>>("colours");
        // 800 x 600 unscaled: x 560..1359, y 240..839 on each monitor, quadrants meeting at
        // the monitor's middle (960, 540).
        QTest::newRow("unscaled")
            << QSize(800, 600) << false
            << QList<QPoint>{{860, 440}, {1060, 440}, {860, 640}, {1060, 640}, {540, 540}, {1380, 540}, {960, 220}, {10, 10}}
            << QList<QColor>{Red, Green, Blue, Yellow, Black, Black, Black, Black};
        // 3840 x 1080, the size of the whole screen: each monitor shows its middle part,
        // x 960..2879, the seam of the quadrants in the monitor's middle.
        QTest::newRow("whole screen's size, unscaled")
            << QSize(3840, 1080) << false
            << QList<QPoint>{{100, 300}, {1800, 300}, {100, 800}, {1800, 800}}
            << QList<QColor>{Red, Green, Blue, Yellow};
        // 400 x 300 covering the primary monitor: 1920 x 1440 cut to 1920 x 1080, so each
        // monitor is filled, its own left edge red/blue, its right edge green/yellow.
        QTest::newRow("cover")
            << QSize(400, 300) << true
            << QList<QPoint>{{5, 300}, {1914, 300}, {5, 800}, {1914, 800}, {950, 530}, {970, 550}}
            << QList<QColor>{Red, Green, Blue, Yellow, Red, Yellow};
    }
    void eachMonitorCentred()
    {
        QFETCH(QSize, size);
        QFETCH(bool, cover);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QColor>, colours);
        testutils::clearStore();
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), cover);
        SaveSettingFlag(SectionSettings, QStringLiteral("ProportionalFit"), true);
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"), QStringLiteral("1"));
        const QString path = testutils::freshFolder(QStringLiteral("pics")) + QStringLiteral("sea.bmp");
        QVERIFY(Quadrants(size).save(path, "BMP"));

        SharedState state;
        state.WorkFolder = testutils::freshFolder(QStringLiteral("work"));
        CaptionListener listener;
        WallpaperEngine(state, listener).ApplyWallpaper(path);
        QCOMPARE(listener.caption, QStringLiteral("sea"));

        for (const QRect &monitor : {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}) {
            const QImage shown = ReadMonitor(monitor);
            QVERIFY(!shown.isNull());
            shown.save(testutils::outputDir() + QStringLiteral("/%1-%2.png").arg(QLatin1String(QTest::currentDataTag())).arg(monitor.x()));
            for (int i = 0; i < points.size(); ++i) {
                const QRgb got = shown.pixel(points[i]);
                QVERIFY2(Near(got, colours[i]),
                         qPrintable(QStringLiteral("monitor at x %1, point %2,%3: (%4, %5, %6)")
                                        .arg(monitor.x()).arg(points[i].x()).arg(points[i].y())
                                        .arg(qRed(got)).arg(qGreen(got)).arg(qBlue(got))));
            }
        }
    }
};

QTEST_MAIN(TestWallpaperMonitors)
#include "test_wallpaper_monitors.moc"
