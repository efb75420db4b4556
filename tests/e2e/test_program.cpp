// SPDX-License-Identifier: MIT
// The program as a user meets it: started for real on an X server with a tray host.
#include <QImage>
#include <QTest>

#include "core/settings.h"
#include "e2eutils.h"
#include "engine/wallpaper.h"
#include "platform/appinfo.h"
#include "platform/paths.h"
#include "testutils.h"

using e2e::mainWindow;
using e2e::makePicture;
using e2e::ProgramWindow;

namespace {

// The colours are far apart, so the screen's centre colour alone tells which picture is shown;
// Black is what a cleared root shows after the panic.
const QColor Red(200, 30, 30);
const QColor Green(30, 160, 60);
const QColor Blue(40, 60, 200);
const QColor Yellow(230, 210, 40);
const QColor Black(0, 0, 0);


// Settings are written to the store before the program starts, which reads them at start.
void storeSetting(const QString &key, const QString &value)
{
    testutils::writeStore(SectionSettings, key, value);
}

// One current folder set; "Order" stored, so the program starts hidden.
QString storeFolderSet(const QString &name, int defaultOrder = 0)
{
    // Each test gets a new, empty folder; defaultOrder is passed on, and the tests that use 1
    // expect a.bmp and then b.bmp in name order.
    const QString folder = testutils::freshFolder(name);
    e2e::storeCurrentSet(folder, name, defaultOrder);
    return folder;
}

// A visible program window that is neither the icon nor the main window: a menu or dialog.
std::optional<ProgramWindow> otherWindow(int timeoutMs)
{
    // Returns the first visible window that is neither the tray icon nor titled with the
    // application title, or an empty optional once timeoutMs has passed.
    return e2e::waitForWindow(
        [](const ProgramWindow &w) {
            return !e2e::isTrayIcon(w) && e2e::windowName(w.id) != platform::ApplicationTitle();
        },
        timeoutMs);
}

QRect cropAround(const QRect &rect, int margin, const QSize &screen)
{
    // Grows the rect by margin on every side, then clips it to the screen so that QImage::copy
    // stays inside the grab; a margin of 0 only clips.
    return rect.adjusted(-margin, -margin, margin, margin).intersected(QRect(QPoint(), screen));
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
    }

    void init()
    {
        // Runs before each test, so the settings stored by one test never reach the next.
        e2e::clearProfile();
    }

    void firstStartShowsWindowAndIcon()
    {
        e2e::Program program;
        program.start();
        const auto icon = e2e::waitForTrayIcon();
        QVERIFY2(icon, "the tray icon never appeared");
        // Embedded in the tray host along the top right of the screen.
        QVERIFY(icon->geometry.top() < 32);
        // The screen is 1280 wide, so the icon sits in its last 200 pixels.
        QVERIFY(icon->geometry.left() >= 1280 - 200);

        const auto window = mainWindow();
        QVERIFY(window);
        // 1279, 1023 is the bottom-right pixel of a 1280 x 1024 screen, so the window is placed
        // flush against that corner.
        QCOMPARE(window->geometry.bottomRight(), QPoint(1279, 1023));
        // Starting with an empty profile stores defaults: Order 0, Interval 30, and a first set
        // made of the pictures folder's BMPs.
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Order")), QStringLiteral("0"));
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Interval")), QStringLiteral("30"));
        QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("SetSpec1")),
                 platform::WindowsDir() + QStringLiteral("*.bmp"));

        // A second start ends at once, quietly, and leaves the first one alone.
        e2e::Program second;
        second.start();
        // The second instance must end within 5 s; a normal exit with code 0 is the quiet end that
        // the comment above asks for.
        QVERIFY(second.waitForEnd(5000));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(program.running());
        // Exactly one tray icon shows that the second start added none of its own.
        int icons = 0;
        for (const auto &w : e2e::programWindows())
            icons += e2e::isTrayIcon(w) ? 1 : 0;
        QCOMPARE(icons, 1);
    }

    void startupChangeSetsWallpaperBeforeIcon()
    {
        const QString folder = storeFolderSet(QStringLiteral("startup"));
        makePicture(folder, QStringLiteral("red.bmp"), Red);
        storeSetting(QStringLiteral("Startup"), QStringLiteral("Yes"));
        e2e::Program program;
        program.start();
        QVERIFY(e2e::waitForTrayIcon());
        // Read straight after the icon appears, with no waiting, so the wallpaper had to be set
        // before the icon.
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("red.bmp"));
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Red));
        // With Order stored the main window stays hidden; 300 ms gives it a chance to appear
        // wrongly.
        QVERIFY(!mainWindow(300));
    }

    void leftClickOpensMainWindow()
    {
        const QString folder = storeFolderSet(QStringLiteral("open"));
        makePicture(folder, QStringLiteral("夕焼け&海.bmp"), Yellow);
        storeSetting(QStringLiteral("Startup"), QStringLiteral("Yes"));
        // TrayIconClick 0 makes a left click open the main window; this test checks exactly that.
        storeSetting(QStringLiteral("TrayIconClick"), QStringLiteral("0"));
        e2e::Program program;
        program.start();
        const auto icon = e2e::waitForTrayIcon();
        QVERIFY(icon);
        // Hidden before the click, so the window found afterwards comes from the click.
        QVERIFY(!mainWindow(300));
        e2e::mouseClick(icon->center(), 1);
        const auto window = mainWindow();
        QVERIFY2(window, "a left click did not open the main window");
        QCOMPARE(window->geometry.bottomRight(), QPoint(1279, 1023));
        // Gives the window 300 ms to paint before the screenshot.
        QThread::msleep(300);
        const QImage screen = e2e::grabScreen();
        e2e::saveShot(screen.copy(cropAround(window->geometry, 0, screen.size())),
                      QStringLiteral("main-window.png"));
    }

    void leftClickChangesNow()
    {
        // With defaultOrder 1 and the two names, the first click shows a.bmp and the second shows
        // b.bmp.
        const QString folder = storeFolderSet(QStringLiteral("now"), 1);
        makePicture(folder, QStringLiteral("a.bmp"), Green);
        makePicture(folder, QStringLiteral("b.bmp"), Blue);
        // With TrayIconClick 1 a left click changes the wallpaper at once instead of opening the
        // window.
        storeSetting(QStringLiteral("TrayIconClick"), QStringLiteral("1"));
        e2e::Program program;
        program.start();
        const auto icon = e2e::waitForTrayIcon();
        QVERIFY(icon);
        e2e::mouseClick(icon->center(), 1);
        E2E_VERIFY_WAIT(e2e::waitForWallpaper(QStringLiteral("a.bmp")));
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Green));
        // Not so soon that the two presses make a double click, which acts once.
        QThread::msleep(700);
        e2e::mouseClick(icon->center(), 1);
        E2E_VERIFY_WAIT(e2e::waitForWallpaper(QStringLiteral("b.bmp")));
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Blue));
        QVERIFY(!mainWindow(200));
    }

    void panicClearsWallpaperAndStopsPeriodicChange()
    {
        const QString folder = storeFolderSet(QStringLiteral("panic"), 1);
        makePicture(folder, QStringLiteral("a.bmp"), Red);
        makePicture(folder, QStringLiteral("b.bmp"), Green);
        storeSetting(QStringLiteral("Startup"), QStringLiteral("Yes"));
        storeSetting(QStringLiteral("Timer"), QStringLiteral("Yes"));
        // Interval 0.1 gives a period of 6 s, as the comment below states: 0.1 x 60 s = 6 s.
        storeSetting(QStringLiteral("Interval"), QStringLiteral("0.1"));
        // With TrayIconClick 2 a left click triggers the panic.
        storeSetting(QStringLiteral("TrayIconClick"), QStringLiteral("2"));
        // With an empty PanicFile the panic clears the wallpaper to black and stores an empty
        // current name.
        storeSetting(QStringLiteral("PanicFile"), QString());
        e2e::Program program;
        program.start();
        const auto icon = e2e::waitForTrayIcon();
        QVERIFY(icon);
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Red));
        e2e::mouseClick(icon->center(), 1);
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Black));
        E2E_VERIFY_WAIT(e2e::waitForWallpaper(QString()));
        // The periodic change (every 6 s) stays off after the panic.
        QThread::msleep(7500);
        QCOMPARE(ReadCurrentWallpaper(), QString());
        QCOMPARE(e2e::screenCenterColour().rgb(), Black.rgb());
    }

    void periodicChangeEverySixSeconds()
    {
        const QString folder = storeFolderSet(QStringLiteral("periodic"), 1);
        makePicture(folder, QStringLiteral("a.bmp"), Blue);
        makePicture(folder, QStringLiteral("b.bmp"), Yellow);
        storeSetting(QStringLiteral("Timer"), QStringLiteral("Yes"));
        storeSetting(QStringLiteral("Interval"), QStringLiteral("0.1"));
        // Timed from before the start: the program's period cannot begin earlier, however
        // late a loaded machine shows the icon.
        QElapsedTimer clock;
        clock.start();
        e2e::Program program;
        program.start();
        QVERIFY(e2e::waitForTrayIcon());
        // Sleeps until 4 s after the clock started, which is still before the 6 s period; an icon
        // that appears at 1.5 s leaves a sleep of 2.5 s.
        QThread::msleep(std::max<qint64>(0, 4000 - clock.elapsed()));
        QCOMPARE(ReadCurrentWallpaper(), QString());
        // The change is then allowed up to 15 s to arrive.
        E2E_VERIFY_WAIT(e2e::waitForWallpaper(QStringLiteral("a.bmp"), 15000));
        // The bound is 5 s, a second below the 6 s period.
        QVERIFY2(clock.elapsed() >= 5000, "changed before the interval had passed");
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Blue));
    }

    void rightClickMenuListsPicturesAndSetsOne()
    {
        // Files are created out of name order, but the menu lists them sorted, as the comment
        // below shows.
        const QString folder = storeFolderSet(QStringLiteral("menu"), 0);
        makePicture(folder, QStringLiteral("sun&sea.bmp"), Green);
        makePicture(folder, QStringLiteral("b.bmp"), Blue);
        makePicture(folder, QStringLiteral("a.bmp"), Red);
        makePicture(folder, QStringLiteral("山の朝.bmp"), Yellow);
        e2e::Program program;
        program.start();
        const auto icon = e2e::waitForTrayIcon();
        QVERIFY(icon);
        // Button 3 is the right mouse button.
        e2e::mouseClick(icon->center(), 3);
        const auto menu = otherWindow(3000);
        QVERIFY2(menu, "a right click did not open the menu");
        // Open the picture submenu with its access key, then take the third picture by name:
        // a, b, sun&sea, 山の朝.
        e2e::keys({QStringLiteral("p")});
        // Gives the submenu time to open before the screenshot.
        QThread::msleep(500);
        const QImage screen = e2e::grabScreen();
        // The menu opens near the icon, so the top-right 520 x 260 of the screen holds it.
        e2e::saveShot(screen.copy(QRect(screen.width() - 520, 0, 520, 260)),
                      QStringLiteral("tray-menu.png"));
        // Two Downs from the first entry reach the third one, sun&sea.bmp.
        e2e::keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        E2E_VERIFY_WAIT(e2e::waitForWallpaper(QStringLiteral("sun&sea.bmp")));
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Green));
        // Choosing a picture also closes the menu.
        E2E_VERIFY_WAIT(e2e::waitGone(menu->id));
    }

    void exitFromMenuEndsProgram()
    {
        e2e::Program program;
        // Order is stored so the program starts hidden, like the sets stored by storeFolderSet.
        storeSetting(QStringLiteral("Order"), QStringLiteral("0"));
        program.start();
        const auto icon = e2e::waitForTrayIcon();
        QVERIFY(icon);
        e2e::mouseClick(icon->center(), 3);
        QVERIFY(otherWindow(3000));
        // x is the access key of the menu's exit entry.
        e2e::keys({QStringLiteral("x")});
        QVERIFY2(program.waitForEnd(5000), "the program did not end");
        QCOMPARE(program.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process().exitCode(), 0);
    }

    void iconIgnoredWhileSettingsDialogOpen()
    {
        const QString folder = storeFolderSet(QStringLiteral("dialog"));
        makePicture(folder, QStringLiteral("one.bmp"), Blue);
        storeSetting(QStringLiteral("TrayIconClick"), QStringLiteral("1"));
        e2e::Program program;
        program.start();
        const auto icon = e2e::waitForTrayIcon();
        QVERIFY(icon);
        // Open the main window from the menu, then its settings button.
        e2e::mouseClick(icon->center(), 3);
        QVERIFY(otherWindow(3000));
        // s in the tray menu opens the main window.
        e2e::keys({QStringLiteral("s")});
        const auto window = mainWindow();
        QVERIFY(window);
        // btSettings: 3120, 1920, 1935 x 375 twips at 15 twips per pixel.
        e2e::mouseClick(window->geometry.topLeft() + QPoint((3120 + 1935 / 2) / 15, (1920 + 375 / 2) / 15), 1);
        const auto dialog = otherWindow(3000);
        QVERIFY2(dialog, "the settings dialog did not open");

        // With TrayIconClick 1, a left click that was not ignored would change the wallpaper, so
        // an empty name after 700 ms shows both clicks were ignored.
        e2e::mouseClick(icon->center(), 1);
        e2e::mouseClick(icon->center(), 3);
        QThread::msleep(700);
        QCOMPARE(ReadCurrentWallpaper(), QString());
        int others = 0;
        for (const auto &w : e2e::programWindows())
            others += !e2e::isTrayIcon(w) && w.id != window->id ? 1 : 0;
        QCOMPARE(others, 1); // the dialog, and no menu

        // The dialog in each fit mode, as the X server draws it, for a look at the texts.
        // Places in twips relative to the fit frame at 180, 4245; a click lands on the box.
        const auto inFitFrame = [&](int left, int top, int height) {
            // x lands 8 px into the box from its left edge, y at the middle of the row; for
            // ckFitToScreen: (180 + 240) / 15 + 8 = 36 and (4245 + 360 + 127) / 15 = 315.
            return dialog->geometry.topLeft()
                   + QPoint((180 + left) / 15 + 8, (4245 + top + height / 2) / 15);
        };
        const auto shoot = [&](const QString &mode) {
            // Gives the dialog time to redraw after a click before it is shot.
            QThread::msleep(300);
            e2e::saveShot(e2e::grabScreen().copy(dialog->geometry),
                          QStringLiteral("settings-%1.png").arg(mode));
        };
        shoot(QStringLiteral("unscaled"));
        e2e::mouseClick(inFitFrame(240, 360, 255), 1); // ckFitToScreen
        shoot(QStringLiteral("whole"));
        e2e::mouseClick(inFitFrame(960, 1380, 195), 1); // opFitMode(1)
        shoot(QStringLiteral("cover"));
        e2e::mouseClick(inFitFrame(600, 720, 255), 1); // ckProportional off
        shoot(QStringLiteral("stretched"));
        // The three values are read while the dialog is still open, so each click is stored as
        // soon as it is made.
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("FitToScreen")), QStringLiteral("Yes"));
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("FitMode")), QStringLiteral("1"));
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("ProportionalFit")), QStringLiteral("No"));
        e2e::mouseClick(inFitFrame(240, 360, 255), 1); // fitting off again: the BMP is used as it is
        // QTRY_COMPARE retries, since the store may not hold the new value the moment the click
        // returns.
        QTRY_COMPARE(GetSettingText(SectionSettings, QStringLiteral("FitToScreen")), QStringLiteral("No"));

        // Closed, the icon answers again.
        e2e::focusWindow(dialog->id);
        e2e::keys({QStringLiteral("Escape")});
        E2E_VERIFY_WAIT(e2e::waitGone(dialog->id));
        // Once the dialog is closed, a left click changes the wallpaper to one.bmp, the only
        // picture in the set.
        e2e::mouseClick(icon->center(), 1);
        E2E_VERIFY_WAIT(e2e::waitForWallpaper(QStringLiteral("one.bmp")));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
