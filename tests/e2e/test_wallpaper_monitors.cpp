// SPDX-License-Identifier: MIT
// Two monitors side by side on one X screen (tests/e2e/monitors-session.sh): the one
// converted picture, fitted to the primary monitor, is centred on each monitor by itself,
// also a JPEG drawn strip by strip while it is decoded.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "core/settings.h"
#include "engine/wallpaper.h"
#include "engine/captionlistener.h"
#include "engine/wallpaperdecode.h"
#include "engine/wallpaperpictures.h"
#include "testutils.h"

#include "rootpixels.h"

using namespace wallpaperpictures;

namespace {

// The quadrant colours of wallpaperpictures::Quadrants, and the background.
const QColor Red(220, 30, 30), Green(30, 200, 40), Blue(40, 60, 220), Yellow(230, 220, 40);
const QColor Black(0, 0, 0);

} // namespace

class TestWallpaperMonitors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // As main does, before anything decodes.
        InstallDecodeLimits();
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        qputenv("VORELT_DESKTOP_BACKEND", "x11");
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
    }

    // Points within one 1920 x 1080 monitor (its own coordinates) and the colour each shows,
    // the same on both monitors.
    void eachMonitorCentred_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QList<QColor>>("colours");
        for (const char *kind : {"bmp", "jpg"}) {
            // 800 x 600 unscaled: x 560..1359, y 240..839 on each monitor, quadrants meeting
            // at the monitor's middle (960, 540).
            QTest::addRow("unscaled %s", kind)
                << kind << QSize(800, 600) << false
                << QList<QPoint>{{860, 440}, {1060, 440}, {860, 640}, {1060, 640}, {540, 540}, {1380, 540}, {960, 220}, {10, 10}}
                << QList<QColor>{Red, Green, Blue, Yellow, Black, Black, Black, Black};
            // 3840 x 1080, the size of the whole screen: each monitor shows its middle part,
            // x 960..2879, the seam of the quadrants in the monitor's middle.
            QTest::addRow("whole screen's size, unscaled %s", kind)
                << kind << QSize(3840, 1080) << false
                << QList<QPoint>{{100, 300}, {1800, 300}, {100, 800}, {1800, 800}}
                << QList<QColor>{Red, Green, Blue, Yellow};
            // 400 x 300 covering the primary monitor: 1920 x 1440 cut to 1920 x 1080, so each
            // monitor is filled, its own left edge red/blue, its right edge green/yellow.
            QTest::addRow("cover %s", kind)
                << kind << QSize(400, 300) << true
                << QList<QPoint>{{5, 300}, {1914, 300}, {5, 800}, {1914, 800}, {950, 530}, {970, 550}}
                << QList<QColor>{Red, Green, Blue, Yellow, Red, Yellow};
        }
        // 6000 x 2400 decoded at 4/8: the middle 4267 x 2400 of it covers each monitor.
        QTest::newRow("cover, shrunk, jpg")
            << "jpg" << QSize(6000, 2400) << true
            << QList<QPoint>{{100, 300}, {1800, 300}, {100, 800}, {1800, 800}}
            << QList<QColor>{Red, Green, Blue, Yellow};
    }
    void eachMonitorCentred()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, size);
        QFETCH(bool, cover);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QColor>, colours);
        testutils::clearStore();
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), cover);
        SaveSettingFlag(SectionSettings, QStringLiteral("ProportionalFit"), true);
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"), QStringLiteral("1"));
        const QString path = testutils::freshFolder(QStringLiteral("pics")) + QStringLiteral("sea.") + kind;
        QVERIFY(Quadrants(size).save(path, kind == QLatin1String("jpg") ? "JPEG" : "BMP", 95));

        SharedState state;
        state.WorkFolder = testutils::freshFolder(QStringLiteral("work"));
        CaptionListener listener;
        WallpaperEngine(state, listener).ApplyWallpaper(path, FitOptionsSetting());
        QCOMPARE(listener.caption, QStringLiteral("sea"));
        // The file handed to the desktop: the conversion, or the BMP itself when it is used
        // as it is. Every pixel of each monitor is that picture centred, or black.
        const QString conversion = state.WorkFolder + QStringLiteral("sea.~$~");
        const QImage handed = QImage(QFile::exists(conversion) ? conversion : path, "BMP")
                                  .convertToFormat(QImage::Format_RGB32);
        QVERIFY(!handed.isNull());

        for (const QRect &monitor : {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}) {
            const auto [shown, expected] = rootpixels::ReadAgainst(monitor, Centred(handed, monitor.size()));
            QVERIFY(!shown.isNull());
            shown.save(testutils::outputDir() + QStringLiteral("/%1-%2.png").arg(QLatin1String(QTest::currentDataTag())).arg(monitor.x()));
            QCOMPARE(shown, expected);
            for (int i = 0; i < points.size(); ++i) {
                const QRgb got = shown.pixel(points[i]);
                QVERIFY2(rootpixels::Near(got, colours[i]),
                         qPrintable(QStringLiteral("monitor at x %1, point %2,%3: (%4, %5, %6)")
                                        .arg(monitor.x()).arg(points[i].x()).arg(points[i].y())
                                        .arg(qRed(got)).arg(qGreen(got)).arg(qBlue(got))));
            }
        }
    }
};

QTEST_MAIN(TestWallpaperMonitors)
#include "test_wallpaper_monitors.moc"
