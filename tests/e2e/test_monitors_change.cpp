// SPDX-License-Identifier: MIT
// The monitors changing while the program runs: the X server (tests/run-e2e.sh, started at
// 3200 x 1080) shrinks to 1920 x 1080 through a RandR mode switch, as docking does; the
// picture shown is fitted again to the new size once the layout settles, and no other picture
// is chosen.
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include "core/settings.h"
#include "e2e/e2eutils.h"
#include "engine/fit.h"
#include "engine/wallpaperdecode.h"
#include "engine/fittedpicture.h"
#include "engine/wallpaperpictures.h"
#include "testutils.h"

#include "rootpixels.h"

using namespace wallpaperpictures;

namespace {

// The whole root window, the windows on top of it (the tray host) blacked out.
QImage ReadRoot()
{
    // ReadRoot opens a fresh display connection on every call, so each poll in WaitForShown pays
    // for one; with no display it returns an empty image, which can never match a wanted size.
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    // The area is the default screen's size at the moment of the call, so after the RandR switch
    // the same code reads 1920 x 1080 instead of 3200 x 1080, and the size check in WaitForShown
    // depends on that.
    const QRect area(0, 0, DisplayWidth(display, DefaultScreen(display)),
                     DisplayHeight(display, DefaultScreen(display)));
    QImage root = rootpixels::Read(display, area);
    // The tray host is blacked out here and also on each expected picture, so its pixels are equal
    // on both sides and only the wallpaper decides the comparison.
    rootpixels::BlackOutWindows(display, root, area);
    XCloseDisplay(display);
    return root;
}

// The expected picture gets the same blackout, taken from the windows present at the time of the
// call; with no display the result is empty and matches nothing.
QImage WithoutWindows(QImage picture)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    rootpixels::BlackOutWindows(display, picture, picture.rect());
    XCloseDisplay(display);
    return picture;
}

// Which of `pictures` (by index) the root shows fitted to `size`, waiting up to `timeoutMs`;
// -1 when none.
int WaitForShown(const QList<QString> &pictures, QSize size, int timeoutMs)
{
    // Each expected image is fitted once, before polling starts, in the same order as `pictures`,
    // so the index returned also indexes `pictures`.
    QList<QImage> expected;
    for (const QString &picture : pictures)
        expected.append(FittedOn(picture, size));
    QElapsedTimer clock;
    clock.start();
    do {
        const QImage root = ReadRoot();
        for (int i = 0; i < expected.size(); ++i) {
            // When both pictures could match, the first in list order wins; a root still at the
            // old size fails the size test at once.
            if (root.size() == size && root == WithoutWindows(expected[i]))
                return i;
        }
        // The do-while reads the root at least once even when timeoutMs is 0, then polls every 200
        // ms.
        QThread::msleep(200);
    } while (clock.elapsed() < timeoutMs);
    // Only a failure saves the last root, under the name that the failure message in the test
    // points to.
    e2e::saveShot(ReadRoot(), QStringLiteral("root-after.png"));
    return -1;
}

} // namespace

class TestMonitorsChange : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Done once, before any picture in this test is decoded.
        InstallDecodeLimits();
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
    }

    void shrunkScreenRefitsThePictureShown()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("pictures"));
        // Different shapes: each fits the two screen sizes differently.
        const QList<QString> pictures{folder + QStringLiteral("hill.bmp"), folder + QStringLiteral("sea.bmp")};
        // A portrait and a landscape picture, so the two fitted results can't be equal and the
        // matched index tells which one is shown.
        QVERIFY(Quadrants(QSize(600, 800)).save(pictures[0], "BMP"));
        QVERIFY(Quadrants(QSize(800, 600)).save(pictures[1], "BMP"));
        // One set whose wildcard spec covers both BMPs; CurrentSet selects it.
        const QList<QPair<QString, QString>> sets{{QStringLiteral("NumSets"), QStringLiteral("1")},
            {QStringLiteral("SetName1"), QStringLiteral("both")},
            {QStringLiteral("SetSpec1"), folder + QStringLiteral("*.bmp")},
            {QStringLiteral("DefaultOrder1"), QStringLiteral("1")},
            {QStringLiteral("CurrentSet"), QStringLiteral("1")}};
        for (const auto &[key, value] : sets)
            testutils::writeStore(SectionFileSets, key, value);
        testutils::writeStore(SectionSettings, QStringLiteral("Order"), QStringLiteral("1"));
        // Startup makes the program show a picture as soon as it starts, which gives the first
        // WaitForShown something to find.
        testutils::writeStore(SectionSettings, QStringLiteral("Startup"), QStringLiteral("Yes"));
        testutils::writeStore(SectionSettings, QStringLiteral("FitToScreen"), QStringLiteral("Yes"));
        testutils::writeStore(SectionSettings, QStringLiteral("ProportionalFit"), QStringLiteral("Yes"));
        testutils::writeStore(SectionSettings, QStringLiteral("FitMode"), QStringLiteral("0"));

        e2e::Program program;
        program.start();
        const int shown = WaitForShown(pictures, QSize(3200, 1080), 15000);
        QVERIFY2(shown >= 0, "the start did not show a picture fitted to 3200 x 1080");

        // Order matters: the mode must be defined before --addmode can attach it to the output,
        // and attached before --output can switch to it.
        const QList<QStringList> steps{
            {QStringLiteral("--newmode"), QStringLiteral("1920x1080"), QStringLiteral("173.00"),
             QStringLiteral("1920"), QStringLiteral("2048"), QStringLiteral("2248"), QStringLiteral("2576"),
             QStringLiteral("1080"), QStringLiteral("1083"), QStringLiteral("1088"), QStringLiteral("1120"),
             QStringLiteral("-hsync"), QStringLiteral("+vsync")},
            {QStringLiteral("--addmode"), QStringLiteral("screen"), QStringLiteral("1920x1080")},
            {QStringLiteral("--output"), QStringLiteral("screen"), QStringLiteral("--mode"), QStringLiteral("1920x1080")}};
        for (const QStringList &step : steps) {
            QProcess xrandr;
            xrandr.start(QStringLiteral("xrandr"), step);
            // Each xrandr step must end within 10 s with exit code 0; the message carries the
            // command and its stderr.
            QVERIFY2(xrandr.waitForFinished(10000) && xrandr.exitCode() == 0,
                     qPrintable(QStringLiteral("xrandr %1: %2").arg(step.join(QLatin1Char(' ')),
                                                                    QString::fromLocal8Bit(xrandr.readAllStandardError()))));
        }
        // The program has to survive the screen change before a refit can be checked.
        QVERIFY2(program.running(), "the program ended");
        const int refitted = WaitForShown(pictures, QSize(1920, 1080), 15000);
        QVERIFY2(refitted >= 0, "the picture was not fitted again to 1920 x 1080 (root-after.png)");
        // Comparing file names proves the same picture was fitted again, rather than a different
        // one chosen.
        QCOMPARE(QFileInfo(pictures[refitted]).fileName(), QFileInfo(pictures[shown]).fileName());
    }
};

QTEST_MAIN(TestMonitorsChange)
#include "test_monitors_change.moc"
