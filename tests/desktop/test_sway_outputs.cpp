// SPDX-License-Identifier: MIT
// A picture of its own on each of two sway outputs of different sizes (sway headless, the
// second output made with `swaymsg create_output`), through swaybg, read back per output with
// grim. Runs on the Wayland platform itself (tests/desktop/sway-session.sh), where Qt's screens
// are sway's outputs.
#include <QDebug>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QThread>

#include "core/settings.h"
#include "e2e/e2eutils.h"
#include "engine/captionlistener.h"
#include "engine/fit.h"
#include "engine/wallpaper.h"
#include "engine/wallpaperdecode.h"
#include "engine/fittedpicture.h"
#include "engine/wallpaperpictures.h"
#include "platform/desktop.h"
#include "testutils.h"

using namespace wallpaperpictures;

namespace {

// "-o" limits the capture to one output and "-" sends the PNG to stdout. Converting to RGB32 lets
// the pixels be compared whatever format the PNG was decoded into.
QImage Grab(const QString &output)
{
    const QByteArray png = e2e::run(QStringLiteral("grim"), {QStringLiteral("-o"), output,
                                                            QStringLiteral("-t"), QStringLiteral("png"),
                                                            QStringLiteral("-")});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one colour channel between two pictures of one size (-1 when
// their sizes differ).
int Difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Each channel difference lies in 0..255, and the running maximum keeps the worst one
            // over all pixels and channels.
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

} // namespace

class TestSwayOutputs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        InstallDecodeLimits();
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        // create_output adds a second headless output. The next lines make it 800x600 and place it
        // at x 1280, so it sits right of the 1280-wide first output.
        e2e::run(QStringLiteral("swaymsg"), {QStringLiteral("create_output")});
        e2e::run(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-2 resolution 800x600 position 1280 0")});
        e2e::run(QStringLiteral("swaymsg"), {QStringLiteral("output HEADLESS-1 position 0 0")});
        QElapsedTimer clock;
        clock.start();
        // Qt learns of the new output only by handling events, so the loop polls with qWait every
        // 100 ms for up to 10 s until both names and both geometries appear in this order.
        while (platform::MonitorNames() != QStringList{QStringLiteral("HEADLESS-1"), QStringLiteral("HEADLESS-2")}
               || platform::MonitorPixels() != QList<QRect>{QRect(0, 0, 1280, 720), QRect(1280, 0, 800, 600)}) {
            QVERIFY2(clock.elapsed() < 10000,
                     qPrintable(QStringLiteral("Qt lists %1 at %2").arg(platform::MonitorNames().join(QLatin1Char(',')))
                                    .arg(QDebug::toString(platform::MonitorPixels()))));
            QTest::qWait(100);
        }
    }

    void eachOutputItsOwnPicture()
    {
        testutils::clearStore();
        // With FitMode "0" (not Cover, as fitMode() expects), the pictures are scaled to fit while
        // keeping their proportions.
        SaveSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), true);
        SaveSettingFlag(SectionSettings, QStringLiteral("ProportionalFit"), true);
        SaveSettingText(SectionSettings, QStringLiteral("FitMode"), QStringLiteral("0"));
        const QString folder = testutils::freshFolder(QStringLiteral("pics"));
        const QString sea = folder + QStringLiteral("sea.jpg"), hill = folder + QStringLiteral("hill.bmp");
        // The two pictures differ in size and shape: 800x600 landscape and 300x400 portrait. JPEG
        // is lossy, which is why up to 2 per channel is allowed later.
        QVERIFY(Quadrants(QSize(800, 600)).save(sea, "JPEG", 95));
        QVERIFY(Quadrants(QSize(300, 400)).save(hill, "BMP"));

        SharedState state;
        state.WorkFolder = platform::WorkFolder();
        CaptionListener listener;
        WallpaperEngine engine(state, listener);
        QCOMPARE(engine.MonitorCount(), 2);
        // The pictures are given in output order: sea goes to HEADLESS-1 and hill to HEADLESS-2.
        engine.SetWallpapers({sea, hill}, FitOptionsSetting());
        QVERIFY(engine.WaitForDesktop(10000));
        // The caption is the first picture's name without its extension.
        QCOMPARE(listener.caption, QStringLiteral("sea"));

        const QList<std::tuple<QString, QString, QSize>> outputs{
            {QStringLiteral("HEADLESS-1"), sea, QSize(1280, 720)},
            {QStringLiteral("HEADLESS-2"), hill, QSize(800, 600)}};
        for (const auto &[output, picture, size] : outputs) {
            // The picture the engine should produce for that output size, which the screenshot
            // must match.
            const QImage expected = FittedOn(picture, size);
            QImage shown;
            QElapsedTimer clock;
            clock.start();
            // swaybg draws a moment after it starts.
            do {
                shown = Grab(output);
                // Difference is -1 when the sizes differ, so requiring >= 0 keeps a wrongly sized
                // capture from ending the wait.
                if (Difference(shown, expected) >= 0 && Difference(shown, expected) <= 2)
                    break;
                QThread::msleep(200);
            } while (clock.elapsed() < 15000);
            QVERIFY2(!shown.isNull(), qPrintable(output + QStringLiteral(" cannot be read back")));
            shown.save(qEnvironmentVariable("VORELT_TEST_OUTPUT") + QLatin1Char('/') + output + QStringLiteral(".png"));
            // The size is checked first because a size mismatch gives -1, which would pass the "<=
            // 2" check below.
            QCOMPARE(shown.size(), size);
            QVERIFY2(Difference(shown, expected) <= 2,
                     qPrintable(QStringLiteral("%1 differs by %2").arg(output).arg(Difference(shown, expected))));
        }
    }
};

// Uses its own main so that the platform is set before the QGuiApplication is built, and so that
// QScreen and the platform name are available to the test.
int main(int argc, char **argv)
{
    // Qt's screens are sway's outputs only on the Wayland platform.
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    TestSwayOutputs test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sway_outputs.moc"
