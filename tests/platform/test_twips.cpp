// SPDX-License-Identifier: MIT
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "platform/twips.h"

class TestTwips : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fromScreenDpi()
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(platform::TwipsPerPixelX(), 1440.0 / screen->logicalDotsPerInchX());
        QCOMPARE(platform::TwipsPerPixelY(), 1440.0 / screen->logicalDotsPerInchY());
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
