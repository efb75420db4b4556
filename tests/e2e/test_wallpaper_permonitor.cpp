// SPDX-License-Identifier: MIT
// A picture of its own on each of two monitors of different sizes
// (tests/e2e/monitors-mixed-session.sh), each fitted to its own monitor, all in one conversion
// file laid over the screen; the pictures shown fitted again without a new choice.
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "core/settings.h"
#include "engine/captionlistener.h"
#include "engine/fit.h"
#include "engine/wallpaper.h"
#include "engine/wallpaperdecode.h"
#include "engine/fittedpicture.h"
#include "engine/wallpaperpictures.h"
#include "testutils.h"

#include "rootpixels.h"

using namespace wallpaperpictures;

namespace {

const QColor Red(220, 30, 30), Green(30, 200, 40), Blue(40, 60, 220), Yellow(230, 220, 40);
const QColor Black(0, 0, 0);

const QRect Left(0, 0, 1920, 1080);
const QRect Right(1920, 0, 1280, 1024);

QString Describe(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Waits until Qt lists `monitors` (the primary first); false when it never does.
bool WaitForMonitors(const QList<QRect> &monitors)
{
    for (int i = 0; i < 100; ++i) {
        QList<QRect> now;
        for (const QScreen *screen : QGuiApplication::screens()) {
            if (screen == QGuiApplication::primaryScreen())
                now.prepend(screen->geometry());
            else
                now.append(screen->geometry());
        }
        if (now == monitors)
            return true;
        QTest::qWait(100);
        if (i == 99)
            qWarning() << "Qt lists" << now;
    }
    return false;
}

} // namespace

class TestWallpaperPerMonitor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        InstallDecodeLimits();
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        qputenv("VORELT_DESKTOP_BACKEND", "x11");
        QVERIFY2(WaitForMonitors({Left, Right}), "Qt does not list the two monitors");
    }

    void init()
    {
        testutils::clearStore();
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), true);
        SaveSettingFlag(SectionSettings, QStringLiteral("ProportionalFit"), true);
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"), QStringLiteral("0"));
        const QString folder = testutils::freshFolder(QStringLiteral("pics"));
        m_sea = folder + QStringLiteral("sea.bmp");
        m_hill = folder + QStringLiteral("hill.jpg");
        QVERIFY(Quadrants(QSize(800, 600)).save(m_sea, "BMP"));
        QVERIFY(Quadrants(QSize(400, 300)).save(m_hill, "JPEG", 95));
    }

    // Each monitor shows its own picture fitted to its own size; the strip on no monitor is
    // black; the caption and the record name the primary's picture.
    void eachMonitorItsOwnPicture()
    {
        SharedState state;
        state.WorkFolder = testutils::freshFolder(QStringLiteral("work"));
        CaptionListener listener;
        WallpaperEngine engine(state, listener);
        QCOMPARE(engine.MonitorCount(), 2);
        engine.SetWallpapers({m_sea, m_hill}, FitOptionsSetting());
        QCOMPARE(listener.caption, QStringLiteral("sea"));
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("sea.~$~"));
        const QImage file = QImage(state.WorkFolder + QStringLiteral("sea.~$~"), "BMP")
                                .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(file.size(), QSize(3200, 1080));

        const QList<std::tuple<QRect, QString, QList<QPoint>, QList<QColor>>> monitors{
            // 1440 x 1080 from x 240.
            {Left, m_sea, {{100, 500}, {300, 300}, {1600, 300}, {300, 800}, {1600, 800}, {1800, 500}},
             {Black, Red, Green, Blue, Yellow, Black}},
            // 1280 x 960 from y 32.
            {Right, m_hill, {{640, 10}, {100, 200}, {1200, 200}, {100, 900}, {1200, 900}, {640, 1015}},
             {Black, Red, Green, Blue, Yellow, Black}},
        };
        for (const auto &[monitor, picture, points, colours] : monitors) {
            const QImage expected = FittedOn(picture, monitor.size());
            QCOMPARE(file.copy(monitor), expected);
            const auto [shown, wanted] = rootpixels::ReadAgainst(monitor, expected);
            QVERIFY(!shown.isNull());
            QCOMPARE(shown, wanted);
            for (int i = 0; i < points.size(); ++i)
                QVERIFY2(rootpixels::Near(shown.pixel(points[i]), colours[i]),
                         qPrintable(QStringLiteral("monitor at x %1, point %2,%3: %4")
                                        .arg(monitor.x()).arg(points[i].x()).arg(points[i].y())
                                        .arg(Describe(shown.pixel(points[i])))));
        }
        const QRect below(1920, 1024, 1280, 56);
        QImage black(below.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        const auto [shown, wanted] = rootpixels::ReadAgainst(below, black);
        QCOMPARE(shown, wanted);
    }

    // The pictures shown are fitted again without a new choice: the primary's alone centred
    // on each monitor without the option (as with one picture), both again with it.
    void refitKeepsThePictures()
    {
        SharedState state;
        state.WorkFolder = testutils::freshFolder(QStringLiteral("work"));
        CaptionListener listener;
        WallpaperEngine engine(state, listener);
        engine.SetWallpapers({m_sea, m_hill}, FitOptionsSetting());

        engine.Refit(FitOptionsSetting(), false);
        QCOMPARE(listener.caption, QStringLiteral("sea"));
        const QImage primary = FittedOn(m_sea, Left.size());
        for (const QRect &monitor : {Left, Right}) {
            const auto [shown, wanted] = rootpixels::ReadAgainst(monitor, Centred(primary, monitor.size()));
            QCOMPARE(shown, wanted);
        }

        engine.Refit(FitOptionsSetting(), true);
        QCOMPARE(listener.caption, QStringLiteral("sea"));
        for (const auto &[monitor, picture] : {std::pair(Left, m_sea), std::pair(Right, m_hill)}) {
            const auto [shown, wanted] = rootpixels::ReadAgainst(monitor, FittedOn(picture, monitor.size()));
            QCOMPARE(shown, wanted);
        }
    }

private:
    QString m_sea, m_hill;
};

QTEST_MAIN(TestWallpaperPerMonitor)
#include "test_wallpaper_permonitor.moc"
