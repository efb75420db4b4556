// SPDX-License-Identifier: MIT
// The thumbnail browser of the real program on an X server with a tray host: opened from the
// tray menu, driven with keys and clicks, the wallpaper read back from the profile and the
// root window.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "core/settings.h"
#include "e2eutils.h"
#include "engine/wallpaper.h"
#include "testutils.h"

using e2e::ProgramWindow;

namespace {

QColor colourOf(int i)
{
    return QColor::fromHsv((i * 37) % 360, 220, 90 + (i * 53) % 160);
}

// 30 pictures of their own colours, a current folder set, name order.
QString storeThirtyPictures()
{
    const QString folder = testutils::freshFolder(QStringLiteral("browse"));
    for (int i = 0; i < 30; ++i) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(colourOf(i));
        image.save(folder + QStringLiteral("p%1.bmp").arg(i, 2, 10, QLatin1Char('0')), "BMP");
    }
    e2e::storeCurrentSet(folder, QStringLiteral("一覧"), 1);
    return folder;
}

const QString Title = QStringLiteral("壁紙の一覧 （名前順：全30枚）");

// Opens the browser through the tray menu's access key.
std::optional<ProgramWindow> openFromTray()
{
    // A loaded machine (or a window manager mapping the menu) may open the menu after the key
    // went out: the menu is asked for again, a few times, before the test gives up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto icon = e2e::waitForTrayIcon();
        if (!icon)
            return std::nullopt;
        e2e::mouseClick(icon->center(), 3);
        QThread::msleep(600 + 400 * attempt);
        e2e::keys({QStringLiteral("l")});
        const auto browser = e2e::waitForWindow(
            [](const ProgramWindow &w) { return e2e::windowName(w.id).startsWith(QStringLiteral("壁紙の一覧")); },
            5000);
        if (browser)
            return browser;
        e2e::keys({QStringLiteral("Escape")});
    }
    return std::nullopt;
}

// The screen once the blinking selection frame shows at `at` (one tick in three); nothing
// when it did not show within `timeoutMs`.
std::optional<QImage> grabWithFrame(QPoint at, int timeoutMs = 10000)
{
    QImage screen;
    if (!e2e::waitUntil(
            [&] {
                screen = e2e::grabScreen();
                return screen.pixelColor(at) == QColor(Qt::red);
            },
            timeoutMs, 40))
        return std::nullopt;
    return screen;
}

// Numbers of an X property of the root window or of a window ("A(CARDINAL) = 1, 2, ...").
QList<int> cardinals(const QStringList &where, const char *property)
{
    const QString line = QString::fromUtf8(
        e2e::run(QStringLiteral("xprop"), where + QStringList{QLatin1String(property)}));
    QList<int> numbers;
    if (!line.contains(QLatin1Char('=')))
        return numbers;
    for (const QString &n : line.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers.append(n.trimmed().toInt());
    return numbers;
}

// The window's client area on the screen, from xwininfo (absolute corner, width, height).
std::optional<QRect> clientRect(const QString &id)
{
    const QString info = QString::fromUtf8(e2e::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
    const auto value = [&](const QString &key) {
        const qsizetype at = info.indexOf(key);
        return at < 0 ? -1 : info.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    };
    const int x = value(QStringLiteral("Absolute upper-left X:"));
    const int y = value(QStringLiteral("Absolute upper-left Y:"));
    const int w = value(QStringLiteral("Width:"));
    const int h = value(QStringLiteral("Height:"));
    if (w <= 0 || h <= 0)
        return std::nullopt;
    return QRect(x, y, w, h);
}

// The window with the frame the window manager put round it; nothing before it is framed.
std::optional<QRect> outerRect(const QString &id)
{
    const QList<int> frame = cardinals({QStringLiteral("-id"), id}, "_NET_FRAME_EXTENTS");
    const std::optional<QRect> client = clientRect(id);
    if (frame.size() != 4 || !client)
        return std::nullopt;
    return client->adjusted(-frame[0], -frame[2], frame[1], frame[3]);
}

QString describe(const std::optional<QRect> &rect)
{
    if (!rect)
        return QStringLiteral("(no frame)");
    return QStringLiteral("%1,%2 %3x%4").arg(rect->x()).arg(rect->y()).arg(rect->width()).arg(rect->height());
}

// openbox on the test's display for as long as it lives.
class WindowManager
{
public:
    bool start()
    {
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_process.waitForStarted(5000))
            return false;
        // Running once it announces itself and has worked out the work area.
        return e2e::waitUntil(
            [] {
                return e2e::run(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                                           QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                           .contains("window id #")
                       && cardinals({QStringLiteral("-root")}, "_NET_WORKAREA").size() >= 4;
            },
            8000);
    }
    ~WindowManager()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QProcess m_process;
};

} // namespace

class TestBrowserE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }
    void init()
    {
        e2e::clearProfile();
    }

    // Full screen: keys move the selection, Enter sets the wallpaper and closes the browser,
    // the main window stays hidden.
    void keysAndEnterSetWallpaper()
    {
        storeThirtyPictures();
        e2e::Program program;
        program.start();
        const auto browser = openFromTray();
        QVERIFY2(browser, "the tray menu did not open the browser");
        QVERIFY(e2e::waitForWindowNamed(Title, 5000));
        QCOMPARE(browser->geometry, QRect(0, 0, 1280, 1024));
        // The thumbnails arrive in the background; give them a moment for the picture.
        QThread::msleep(1500);
        // All 30 fit: the first thumbnail is selected.
        const std::optional<QImage> full = grabWithFrame(QPoint(11, 9));
        QVERIFY2(full, "the selection frame never showed on the first thumbnail");
        QCOMPARE(full->pixelColor(11, 9), QColor(Qt::red));
        e2e::saveShot(*full, QStringLiteral("browser-full.png"));

        e2e::focusWindow(browser->id);
        // Right, Right, Down, Left: 14 thumbnails a row at 1280 pixels, so 2 + 14 - 1 = 15.
        e2e::keys({QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Down"),
                   QStringLiteral("Left"), QStringLiteral("Return")});
        E2E_VERIFY_WAIT(e2e::waitForWallpaper(QStringLiteral("p15.bmp")));
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(colourOf(15)));
        QVERIFY2(e2e::waitGone(browser->id, 5000), "the browser stayed open");
        QThread::msleep(300);
        QVERIFY(!e2e::mainWindow(500));
        QVERIFY(program.running());
    }

    // A strip along the bottom edge: one click sets the wallpaper and the strip stays.
    void bottomStripSetsWithOneClick()
    {
        storeThirtyPictures();
        testutils::writeStore(SectionSettings, QStringLiteral("Position"), QStringLiteral("3"));
        e2e::Program program;
        program.start();
        const auto browser = openFromTray();
        QVERIFY2(browser, "the tray menu did not open the browser");
        QTRY_VERIFY_WITH_TIMEOUT(e2e::geometryOf(browser->id)
                                     && e2e::geometryOf(browser->id)->bottom() == 1023
                                     && e2e::geometryOf(browser->id)->height() < 200,
                                 5000);
        const QRect strip = *e2e::geometryOf(browser->id);
        QCOMPARE(strip.width(), 1280);
        // Fourth thumbnail: 14 a row with a 10-pixel gap, 90 apart, 8 from the top.
        e2e::mouseClick(strip.topLeft() + QPoint(3 * 90 + 10 + 40, 8 + 30), 1);
        E2E_VERIFY_WAIT(e2e::waitForWallpaper(QStringLiteral("p03.bmp")));
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(colourOf(3)));
        const std::optional<QImage> shown = grabWithFrame(strip.topLeft() + QPoint(3 * 90 + 10 + 1, 8 + 1));
        QVERIFY2(shown, "the selection frame never showed on the fourth thumbnail");
        const QImage &screen = *shown;
        QCOMPARE(screen.pixelColor(strip.topLeft() + QPoint(3 * 90 + 11, 9)), QColor(Qt::red));
        // The strip with the new wallpaper above it, in the middle of the screen.
        e2e::saveShot(screen.copy(0, 380, 1280, strip.bottom() + 1 - 380),
                      QStringLiteral("browser-strip.png"));
        QThread::msleep(300);
        QVERIFY(e2e::geometryOf(browser->id));
        QCOMPARE(e2e::windowName(browser->id), Title);
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Position")), QStringLiteral("3"));
    }

    // Under a window manager the frame counts from the first placement on: the whole-screen
    // browser's outer edges are the work area's, and a strip ends at the work area's edges,
    // caption and frame included. Last: the window manager stays until the test ends.
    void placementUnderAWindowManager_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("whole screen") << 0;
        QTest::newRow("bottom strip") << 3;
        QTest::newRow("left strip") << 4;
    }
    void placementUnderAWindowManager()
    {
        QFETCH(int, position);
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(),
                 "openbox is missing (scripts/setup-deps.sh installs it)");
        WindowManager openbox;
        QVERIFY2(openbox.start(), "openbox did not start");
        const QList<int> area = cardinals({QStringLiteral("-root")}, "_NET_WORKAREA");
        const QRect work(area[0], area[1], area[2], area[3]);

        storeThirtyPictures();
        testutils::writeStore(SectionSettings, QStringLiteral("Position"), QString::number(position));
        // Opened by the command line: the tray host does not always take the icon again while
        // the window manager replaces itself between rows, and the tray is not what is tested.
        e2e::Program program;
        program.start({QStringLiteral("--browse")});
        const auto isBrowser = [](const ProgramWindow &w) {
            return e2e::windowName(w.id).startsWith(QStringLiteral("壁紙の一覧"));
        };
        auto browser = e2e::waitForWindow(isBrowser, 6000);
        if (!browser) {
            // The start's own request can go to the previous row's program while it ends:
            // asked again, the running program takes it.
            e2e::run(testutils::binDir() + QStringLiteral("/Vorelt"), {QStringLiteral("--browse")});
            browser = e2e::waitForWindow(isBrowser, 10000);
        }
        QVERIFY2(browser, "Vorelt --browse did not open the browser");
        const auto placed = [&](const QRect &outer) {
            switch (position) {
            case 0:
                return outer == work;
            case 3:
                return outer.left() == work.left() && outer.right() == work.right()
                       && outer.bottom() == work.bottom() && outer.height() < work.height() / 3;
            default:
                return outer.left() == work.left() && outer.top() == work.top()
                       && outer.bottom() == work.bottom() && outer.width() < work.width() / 3;
            }
        };
        std::optional<QRect> outer;
        const bool ok = e2e::waitUntil(
            [&] {
                outer = outerRect(browser->id);
                return outer && placed(*outer);
            },
            6000);
        QVERIFY2(ok, qPrintable(QStringLiteral("outer %1, work area %2")
                                    .arg(describe(outer), describe(work))));
        // And it stays there.
        QThread::msleep(500);
        outer = outerRect(browser->id);
        QVERIFY2(outer && placed(*outer), qPrintable(describe(outer)));
    }
    // The main window under a window manager: its outer frame, caption included, lies inside
    // the work area, at its bottom right corner, from the first showing on (it was once seen
    // 19 pixels below the screen, its frame not counted). A first run shows it by itself.
    void mainWindowInsideWorkArea_data()
    {
        QTest::addColumn<int>("round");
        for (int round = 1; round <= 3; ++round)
            QTest::addRow("start %d", round) << round;
    }
    void mainWindowInsideWorkArea()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(),
                 "openbox is missing (scripts/setup-deps.sh installs it)");
        WindowManager openbox;
        QVERIFY2(openbox.start(), "openbox did not start");
        const QList<int> area = cardinals({QStringLiteral("-root")}, "_NET_WORKAREA");
        const QRect work(area[0], area[1], area[2], area[3]);

        e2e::Program program;
        program.start();
        const auto window = e2e::mainWindow(10000);
        QVERIFY2(window, "the first run did not show the main window");
        const auto placed = [&](const QRect &outer) {
            return work.contains(outer) && outer.right() == work.right() && outer.bottom() == work.bottom();
        };
        std::optional<QRect> outer;
        const bool ok = e2e::waitUntil(
            [&] {
                outer = outerRect(window->id);
                return outer && placed(*outer);
            },
            6000);
        QVERIFY2(ok, qPrintable(QStringLiteral("outer %1, work area %2").arg(describe(outer), describe(work))));
        QThread::msleep(500);
        outer = outerRect(window->id);
        QVERIFY2(outer && placed(*outer), qPrintable(describe(outer)));
    }
};

QTEST_MAIN(TestBrowserE2e)
#include "test_browser_e2e.moc"
