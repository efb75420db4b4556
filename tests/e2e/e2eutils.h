// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <optional>

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QThread>

#include "core/settings.h"
#include "engine/wallpaper.h"
#include "platform/appinfo.h"
#include "platform/paths.h"
#include "testutils.h"

// Helpers of the end-to-end tests: they run on the private X server with a tray host that
// tests/run-e2e.sh starts, and drive the real program with xdotool.
namespace e2e {

struct ProgramWindow
{
    QString id;
    QRect geometry;
    QPoint center() const { return geometry.center(); }
};

// Runs an outside program to its end and gives its standard output.
inline QByteArray run(const QString &program, const QStringList &arguments,
                      const QByteArray &input = {}, int timeoutMs = 10000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return {};
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.readAllStandardOutput();
}

inline std::optional<QRect> geometryOf(const QString &id)
{
    // "X=..", "Y=..", "WIDTH=..", "HEIGHT=.." lines.
    const QString shell =
        QString::fromUtf8(run(QStringLiteral("xdotool"),
                              {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}));
    int x = -1, y = -1, w = -1, h = -1;
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("X")) x = value;
        else if (key == QLatin1String("Y")) y = value;
        else if (key == QLatin1String("WIDTH")) w = value;
        else if (key == QLatin1String("HEIGHT")) h = value;
    }
    if (w <= 0 || h <= 0)
        return std::nullopt;
    return QRect(x, y, w, h);
}

// Every visible window of the program (class "Vorelt"), with its place on the screen.
inline QList<ProgramWindow> programWindows()
{
    const QStringList ids = QString::fromUtf8(
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--classname"), QStringLiteral("^Vorelt$")}))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<ProgramWindow> windows;
    for (const QString &id : ids) {
        if (const auto geometry = geometryOf(id))
            windows.append({id, *geometry});
    }
    return windows;
}

inline QString windowName(const QString &id)
{
    return QString::fromUtf8(run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}))
        .trimmed();
}

// The end of a wait on the screen or the profile: `ok` when the awaited state came, else
// what was there instead when the time ran out, for the failure message. Check it with
// E2E_VERIFY_WAIT, which fails the test with that message.
struct Waited
{
    bool ok = false;
    QString message;
    explicit operator bool() const { return ok; }
};

#define E2E_VERIFY_WAIT(wait)                                                                  \
    do {                                                                                       \
        const e2e::Waited waited_ = (wait);                                                    \
        QVERIFY2(waited_.ok, qPrintable(waited_.message));                                     \
    } while (false)

// Asks `done` every `pollMs` until it holds or `timeoutMs` have passed (at least once).
template<typename Done>
bool waitUntil(Done done, int timeoutMs, int pollMs = 50)
{
    QElapsedTimer clock;
    clock.start();
    do {
        if (done())
            return true;
        QThread::msleep(pollMs);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

// Waits until a visible program window satisfies `match`.
template<typename Match>
std::optional<ProgramWindow> waitForWindow(Match match, int timeoutMs = 5000)
{
    std::optional<ProgramWindow> found;
    waitUntil(
        [&] {
            for (const ProgramWindow &window : programWindows()) {
                if (match(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

// The tray icon: the program's small window, embedded in the tray host at the top right.
inline bool isTrayIcon(const ProgramWindow &window)
{
    return window.geometry.width() <= 64 && window.geometry.height() <= 64;
}

inline std::optional<ProgramWindow> waitForTrayIcon(int timeoutMs = 8000)
{
    return waitForWindow(isTrayIcon, timeoutMs);
}

inline std::optional<ProgramWindow> waitForWindowNamed(const QString &name, int timeoutMs = 5000)
{
    return waitForWindow([&](const ProgramWindow &w) { return windowName(w.id) == name; }, timeoutMs);
}

// The main window, known by its title.
inline std::optional<ProgramWindow> mainWindow(int timeoutMs = 5000)
{
    return waitForWindowNamed(platform::ApplicationTitle(), timeoutMs);
}

inline void mouseClick(QPoint at, int button)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                    QString::number(at.y()), QStringLiteral("click"),
                                    QString::number(button)});
}

// Gives `id` the keyboard focus and waits until it has it.
inline void focusWindow(const QString &id)
{
    run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
}

inline void keys(const QStringList &keys)
{
    run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                               QStringLiteral("60")} + keys);
}

// The whole screen as the X server shows it (root window with everything on it).
inline QImage grabScreen()
{
    const QByteArray xwd = run(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
    const QByteArray png = run(QStringLiteral("convert"), {QStringLiteral("xwd:-"), QStringLiteral("png:-")}, xwd);
    return QImage::fromData(png, "PNG");
}

// The pixel in the middle of the screen, read straight from the root window (e2eutils.cpp).
QColor screenCenterColour();

// Waits until the middle of the screen shows `colour` (the wallpaper is centred there).
inline Waited waitForCenterColour(const QColor &colour, int timeoutMs = 5000)
{
    QColor seen;
    const bool ok = waitUntil(
        [&] {
            seen = screenCenterColour();
            return seen.rgb() == colour.rgb();
        },
        timeoutMs, 100);
    return {ok, QStringLiteral("the middle of the screen is %1, not %2, after %3 ms")
                    .arg(seen.name(), colour.name())
                    .arg(timeoutMs)};
}

// Waits until the profile records `name` as the wallpaper ("" for none).
inline Waited waitForWallpaper(const QString &name, int timeoutMs = 5000)
{
    QString seen;
    const bool ok = waitUntil(
        [&] {
            seen = ReadCurrentWallpaper();
            return seen == name;
        },
        timeoutMs);
    return {ok, QStringLiteral("the profile names \"%1\" as the wallpaper, not \"%2\", after %3 ms")
                    .arg(seen, name)
                    .arg(timeoutMs)};
}

// Waits until the window `id` is no longer shown.
inline Waited waitGone(const QString &id, int timeoutMs = 3000)
{
    const bool ok = waitUntil(
        [&] {
            const QList<ProgramWindow> windows = programWindows();
            return std::none_of(windows.begin(), windows.end(),
                                [&](const ProgramWindow &w) { return w.id == id; });
        },
        timeoutMs);
    return {ok, QStringLiteral("the window %1 (\"%2\") is still shown after %3 ms")
                    .arg(id, windowName(id))
                    .arg(timeoutMs)};
}

// A profile as on a first start: no settings, no wallpaper recorded.
inline void clearProfile()
{
    testutils::clearStore();
    QFile::remove(platform::WinIniPath());
    // What earlier runs showed and excluded.
    QFile::remove(platform::WorkFolder() + QStringLiteral("history.json"));
    QFile::remove(platform::WorkFolder() + QStringLiteral("excluded.json"));
}

// One file set over the BMP pictures of `folder`, current, in `order` (0 random, 1 name,
// 2 date); "Order" is stored too, so the program starts hidden.
inline void storeCurrentSet(const QString &folder, const QString &setName, int order)
{
    testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("1"));
    testutils::writeStore(SectionFileSets, QStringLiteral("SetName1"), setName);
    testutils::writeStore(SectionFileSets, QStringLiteral("SetSpec1"), folder + QStringLiteral("*.bmp"));
    testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder1"), QString::number(order));
    testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("1"));
    testutils::writeStore(SectionSettings, QStringLiteral("Order"), QString::number(order));
}

// A 240 x 180 BMP picture of one colour; its path.
inline QString makePicture(const QString &folder, const QString &name, const QColor &colour)
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(colour);
    image.save(folder + name, "BMP");
    return folder + name;
}

inline void saveShot(const QImage &image, const QString &name)
{
    image.save(testutils::outputDir() + QLatin1Char('/') + name, "PNG");
}

// The program itself, started in the test's sandbox profile with the bare X11 desktop.
class Program
{
public:
    ~Program() { stop(); }

    void start(const QStringList &arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORELT_DESKTOP_BACKEND"), QStringLiteral("x11"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(testutils::binDir() + QStringLiteral("/Vorelt"), arguments);
        m_process.waitForStarted(5000);
    }

    // Ends a program that is still running and waits until its windows are gone.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool waitForEnd(int timeoutMs) { return m_process.waitForFinished(timeoutMs); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace e2e
