// SPDX-License-Identifier: MIT
#include <QGuiApplication>
#include <QTest>

#include "platform/twips.h"

// Checks conversion from twips to whole screen pixels: first the factors read from the 96-DPI test
// screen, then a table of twips and twips-per-pixel pairs run through TwipsToPixels, covering
// rounding at the half and a zero input.
class TestTwips : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // On the 96-DPI test screen (tests/screen-1280x1024.json).
    void fromScreenDpi()
    {
        QCOMPARE(platform::TwipsPerPixelX(), 15.0);
        QCOMPARE(platform::TwipsPerPixelY(), 15.0);
        QCOMPARE(platform::TwipsSize(5220, 2880), QSize(348, 192));
        // Each value is divided by 15 and rounded: 1845 gives 123, 22.5 gives 1.5 and so 2, and 7
        // gives about 0.47 and so 0.
        QCOMPARE(platform::TwipsRect(1845, 1830, 22.5, 7), QRect(123, 122, 2, 0));
    }

    void conversion_data()
    {
        QTest::addColumn<double>("twips");
        QTest::addColumn<double>("perPixel");
        QTest::addColumn<int>("pixels");
        QTest::newRow("main window width") << 5220.0 << 15.0 << 348;
        QTest::newRow("main window height") << 2880.0 << 15.0 << 192;
        QTest::newRow("rounds half up") << 22.5 << 15.0 << 2;
        QTest::newRow("rounds down") << 22.0 << 15.0 << 1;
        QTest::newRow("120 dpi") << 1440.0 << 12.0 << 120;
        QTest::newRow("zero") << 0.0 << 15.0 << 0;
    }
    void conversion()
    {
        QFETCH(double, twips);
        QFETCH(double, perPixel);
        QFETCH(int, pixels);
        QCOMPARE(platform::TwipsToPixels(twips, perPixel), pixels);
    }
};

QTEST_MAIN(TestTwips)
#include "test_twips.moc"
