// SPDX-License-Identifier: MIT
#include <QTest>

#include "core/settings.h"
#include "engine/fit.h"
#include "testutils.h"

class TestFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The application name is set once, before any test reads settings.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }

    void computeFit_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("proportional");
        QTest::addColumn<int>("fitMode");
        QTest::addColumn<QSize>("destination");
        QTest::addColumn<QRect>("source");
        // Equal ratios do not count as taller.
        QTest::newRow("same ratio, whole") << QSize(1024, 768) << QSize(800, 600) << true << 0
                                           << QSize(1024, 768) << QRect(0, 0, 800, 600);
        // The picture is 4:3 and the screen 5:4, so the picture is wider. Scaling to width 1280
        // doubles 480 to 960.
        QTest::newRow("wider, whole") << QSize(1280, 1024) << QSize(640, 480) << true << 0
                                      << QSize(1280, 960) << QRect(0, 0, 640, 480);
        // Cover scales by height, 1024/480. Width 1280 then covers 600 source columns, centred at
        // (640 − 600) / 2 = 20.
        QTest::newRow("wider, cover") << QSize(1280, 1024) << QSize(640, 480) << true << 1
                                      << QSize(1280, 1024) << QRect(20, 0, 600, 480);
        // Scaling by height gives 768/800 = 0.96, so 600 becomes 576.
        QTest::newRow("taller, whole") << QSize(1024, 768) << QSize(600, 800) << true << 0
                                       << QSize(576, 768) << QRect(0, 0, 600, 800);
        // 768 × 600 / 1024 = 450 source rows, starting at (800 − 450) / 2 = 175.
        QTest::newRow("taller, cover") << QSize(1024, 768) << QSize(600, 800) << true << 1
                                       << QSize(1024, 768) << QRect(0, 175, 600, 450);
        QTest::newRow("stretch") << QSize(1024, 768) << QSize(600, 800) << false << 0
                                 << QSize(1024, 768) << QRect(0, 0, 600, 800);
        // Without proportional fit the mode is not used, and the whole picture fills the screen.
        QTest::newRow("stretch ignores mode") << QSize(1280, 1024) << QSize(640, 480) << false << 1
                                              << QSize(1280, 1024) << QRect(0, 0, 640, 480);
        // Halves go to the even neighbour: 312.5 -> 312, 12.5 -> 12, 37.5 -> 38.
        QTest::newRow("half to even, band origin") << QSize(1920, 1080) << QSize(6000, 4000) << true << 1
                                                   << QSize(1920, 1080) << QRect(0, 312, 6000, 3375);
        // 100/8 = 12.5 rows round down to 12.
        QTest::newRow("half to even, down") << QSize(100, 1000) << QSize(8, 1) << true << 0
                                            << QSize(100, 12) << QRect(0, 0, 8, 1);
        // 300/8 = 37.5 rows round up to 38.
        QTest::newRow("half to even, up") << QSize(100, 1000) << QSize(8, 3) << true << 0
                                          << QSize(100, 38) << QRect(0, 0, 8, 3);
        // An empty picture gives an empty source but still the screen-sized destination.
        QTest::newRow("no pixels") << QSize(1024, 768) << QSize(0, 0) << true << 1
                                   << QSize(1024, 768) << QRect(0, 0, 0, 0);
    }
    void computeFit()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, picture);
        QFETCH(bool, proportional);
        QFETCH(int, fitMode);
        // The mode travels as an int: 0 is the whole picture, 1 is cover.
        const FitResult fit = ComputeFit(picture, screen, proportional, static_cast<FitMode>(fitMode));
        QTEST(fit.destination, "destination");
        QTEST(fit.source, "source");
    }

    void settingsChooseTheFit()
    {
        // The store is cleared so the first comparison sees the defaults.
        testutils::clearStore();
        const QSize screen(1024, 768), picture(600, 800);
        // ProportionalFit defaults to Yes, FitMode to whole picture.
        QCOMPARE(ComputeFitFromSettings(picture, screen).destination, QSize(576, 768));
        // With ProportionalFit at No the picture is stretched to the screen, and the source stays
        // the whole picture.
        testutils::writeStore(SectionSettings, QStringLiteral("ProportionalFit"), QStringLiteral("No"));
        QCOMPARE(ComputeFitFromSettings(picture, screen).destination, QSize(1024, 768));
        QCOMPARE(ComputeFitFromSettings(picture, screen).source, QRect(0, 0, 600, 800));
        testutils::writeStore(SectionSettings, QStringLiteral("ProportionalFit"), QStringLiteral("Yes"));
        // With cover chosen, the source is the same band as in the "taller, cover" row.
        testutils::writeStore(SectionSettings, QStringLiteral("FitMode"), QStringLiteral("1"));
        QCOMPARE(ComputeFitFromSettings(picture, screen).source, QRect(0, 175, 600, 450));
    }

    // Cover keeps the middle band: the picture's top and bottom strips must be gone.
    void drawCoverKeepsMiddleBand()
    {
        // Rows 0..39 are red, rows 160..199 blue, and the middle green.
        QImage picture(100, 200, QImage::Format_RGB32);
        picture.fill(Qt::green);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x) {
                picture.setPixel(x, y, qRgb(255, 0, 0));
                picture.setPixel(x, 199 - y, qRgb(0, 0, 255));
            }
        // Covering 200 × 100 keeps 100 × 100 / 200 = 50 rows, from (200 − 50) / 2 = 75. Rows
        // 75..124 are all green.
        const FitResult fit = ComputeFit(picture.size(), QSize(200, 100), true, FitMode::Cover);
        QCOMPARE(fit.source, QRect(0, 75, 100, 50));
        const QImage drawn = DrawFit(picture, fit);
        QCOMPARE(drawn.size(), QSize(200, 100));
        // Sampling every ninth row and thirteenth column spans the whole drawn picture, and any
        // red or blue edge would fail.
        for (int y = 0; y < 100; y += 9)
            for (int x = 0; x < 200; x += 13)
                QCOMPARE(drawn.pixel(x, y), qRgb(0, 255, 0));
    }
};

QTEST_GUILESS_MAIN(TestFit)
#include "test_fit.moc"
