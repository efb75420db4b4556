// SPDX-License-Identifier: MIT
// A second start, the command line and a desktop without a notification area, with the real
// program on an X server.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QTest>

#include "core/settings.h"
#include "e2eutils.h"
#include "engine/wallpaper.h"
#include "platform/instancechannel.h"
#include "platform/paths.h"
#include "testutils.h"

using e2e::mainWindow;
using e2e::makePicture;
using e2e::ProgramWindow;

namespace {

// These colours differ widely in every channel, so waitForCenterColour, which compares exact RGB
// values, cannot take one for the other.
const QColor Red(200, 30, 30);
const QColor Green(30, 160, 60);

// A set of two pictures in name order, red before green; a profile that has run before.
void storeRedGreenSet()
{
    const QString folder = testutils::freshFolder(QStringLiteral("redgreen"));
    makePicture(folder, QStringLiteral("a.bmp"), Red);
    makePicture(folder, QStringLiteral("b.bmp"), Green);
    // Order 1 is name order, so a.bmp (red) comes before b.bmp (green); storeCurrentSet also
    // stores Order, which makes a plain start stay hidden in the tray.
    e2e::storeCurrentSet(folder, QStringLiteral("赤と緑"), 1);
}

// finished is false when the timeout struck first; status holds the exit code only after a normal
// exit, otherwise -1.
struct Outcome
{
    bool finished = false;
    int status = -1;
    QString out;
    QString err;
};

// Runs the program to its end, as a hotkey or a script would.
Outcome runProgram(const QStringList &arguments, bool withDisplay = true, int timeoutMs = 15000)
{
    // The same environment as e2e::Program::start (X11 backend, xcb platform, no session bus
    // address), so a one-shot start sees the same desktop as a running program.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORELT_DESKTOP_BACKEND"), QStringLiteral("x11"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Without DISPLAY the program has no X server to open; printsAndRefusesWithoutADisplay uses
    // this to check that parsing and printing need none.
    if (!withDisplay)
        env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(testutils::binDir() + QStringLiteral("/Vorelt"), arguments);
    Outcome outcome;
    outcome.finished = process.waitForFinished(timeoutMs);
    // A timed-out process is killed and reaped before its output is read, so the Outcome still
    // carries what it printed up to then.
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished();
    }
    // A killed or crashed process reports CrashExit; mapping that to -1 keeps its exit code from
    // matching an expected status of 0, 1 or 2.
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// Counts the visible program windows that match, tray icon included; a matcher that always returns
// true counts every window the program shows.
int count(const std::function<bool(const ProgramWindow &)> &match)
{
    int n = 0;
    for (const ProgramWindow &w : e2e::programWindows())
        n += match(w) ? 1 : 0;
    return n;
}

// Waits until the running program listens, so a request reaches it rather than a new start.
bool waitForListening(int timeoutMs = 8000)
{
    // Polls every 50 ms for the socket file; only its existence is checked, not that a connection
    // to it succeeds.
    return e2e::waitUntil([] { return QFile::exists(platform::InstanceSocketPath()); }, timeoutMs);
}

// A second X server of the test's own, with no tray host on it.
class BareXServer
{
public:
    bool start()
    {
        // DISPLAY is saved before it is changed, so the destructor can put it back.
        m_previous = qgetenv("DISPLAY");
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child gets the pipe's write end as descriptor 3, and -displayfd 3 makes Xvfb choose
        // a free display number and write it there followed by a newline.
        m_process.setChildProcessModifier([fd = fds[1]] { dup2(fd, 3); });
        m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("3"),
                                                 QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("1024x768x24"), QStringLiteral("-noreset"),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ::close(fds[1]);
        // The parent closed its write end just before, so this blocking read ends at the newline
        // or at end of file if Xvfb exits without writing; for example "99\n" gives DISPLAY ":99".
        QByteArray number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        ::close(fds[0]);
        // Nothing read means Xvfb closed the descriptor without announcing a display, for example
        // because it did not start.
        if (number.isEmpty())
            return false;
        // Every later child process, the program and xdotool included, inherits this DISPLAY, and
        // screenCenterColour's XOpenDisplay(nullptr) reads it too, so all of them use the bare
        // server.
        qputenv("DISPLAY", ":" + number);
        return true;
    }
    // DISPLAY is restored first, so later tests talk to the tray host's server again.
    ~BareXServer()
    {
        qputenv("DISPLAY", m_previous);
        // Only terminate and a three-second wait; unlike Program::stop, no kill follows.
        m_process.terminate();
        m_process.waitForFinished(3000);
    }

private:
    QProcess m_process;
    QByteArray m_previous;
};

} // namespace

// Each test starts from init's profile, cleared and then given the red-and-green set as current;
// all but withoutTrayTheWindowShowsItself run on the tray host's X server.
class TestCommandLineE2e : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }

    void init()
    {
        e2e::clearProfile();
        storeRedGreenSet();
    }

    void secondStartShowsTheFirstOnesWindow()
    {
        e2e::Program first;
        first.start();
        QVERIFY(e2e::waitForTrayIcon());
        QVERIFY(waitForListening());
        // Only 300 ms: the window must be absent before the second start, or the later check of it
        // would prove nothing.
        QVERIFY(!mainWindow(300));

        // As from the application menu: no argument.
        const Outcome second = runProgram({});
        QVERIFY(second.finished);
        QCOMPARE(second.status, 0);
        QVERIFY2(mainWindow(), "the running program did not show its window");
        QVERIFY(first.running());
        // A single tray icon: the second start did not stay running with an icon of its own.
        QCOMPARE(count([](const ProgramWindow &w) { return e2e::isTrayIcon(w); }), 1);

        // Its socket: this user's only.
        struct stat info{};
        // lstat rather than stat, so the socket node itself is examined and not what a link might
        // point to.
        QCOMPARE(lstat(QFile::encodeName(platform::InstanceSocketPath()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_uid, getuid());
        // Only the permission bits are compared: read, write and search for the owner, nothing for
        // group or others.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

    void nextChangesTheRunningInstance()
    {
        e2e::Program program;
        program.start();
        QVERIFY(e2e::waitForTrayIcon());
        QVERIFY(waitForListening());
        QCOMPARE(runProgram({QStringLiteral("--next")}).status, 0);
        // Polled, because the requesting start may end before the running program has written the
        // profile.
        QTRY_COMPARE_WITH_TIMEOUT(ReadCurrentWallpaper(), QStringLiteral("a.bmp"), 5000);
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Red));
        QCOMPARE(runProgram({QStringLiteral("--next")}).status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ReadCurrentWallpaper(), QStringLiteral("b.bmp"), 5000);
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Green));
        QVERIFY(program.running());

        // Back: the root shows the red picture again.
        QCOMPARE(runProgram({QStringLiteral("--previous")}).status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ReadCurrentWallpaper(), QStringLiteral("a.bmp"), 5000);
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Red));
        // Pause and resume switch the stored periodic change the running program follows.
        SavePeriodicChangeSetting(true);
        QCOMPARE(runProgram({QStringLiteral("--pause")}).status, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!PeriodicChangeSetting(), 5000);
        QCOMPARE(runProgram({QStringLiteral("--resume")}).status, 0);
        QTRY_VERIFY_WITH_TIMEOUT(PeriodicChangeSetting(), 5000);
        QVERIFY(program.running());

        // The requester's status and the running program's own exit code are both checked, after
        // the program has actually ended.
        const Outcome quit = runProgram({QStringLiteral("--quit")});
        QCOMPARE(quit.status, 0);
        QVERIFY(program.waitForEnd(5000));
        QCOMPARE(program.process().exitCode(), 0);
    }

    void nextWithoutInstanceChangesOnceAndEnds()
    {
        const Outcome first = runProgram({QStringLiteral("--next")});
        QVERIFY(first.finished);
        QCOMPARE(first.status, 0);
        // No polling here, unlike with a running program: the one-shot start changes the wallpaper
        // itself before it ends.
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Red));
        // No window, no icon, no process, and the lock is free for the next one.
        QCOMPARE(count([](const ProgramWindow &) { return true; }), 0);
        // Continuing from a.bmp to b.bmp shows that the place in the set is kept between separate
        // processes.
        const Outcome second = runProgram({QStringLiteral("--next")});
        QCOMPARE(second.status, 0);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Green));
        // Back without a running program: the history of the earlier runs takes it back.
        QCOMPARE(runProgram({QStringLiteral("--previous")}).status, 0);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Red));
        // Pause only stores the switch.
        SavePeriodicChangeSetting(true);
        QCOMPARE(runProgram({QStringLiteral("--pause")}).status, 0);
        // Checked at once: the one-shot start stored the switch before ending.
        QVERIFY(!PeriodicChangeSetting());
        QCOMPARE(count([](const ProgramWindow &) { return true; }), 0);
        // Nothing runs, so there is nothing to end.
        QCOMPARE(runProgram({QStringLiteral("--quit")}).status, 0);
    }

    // From cron or a hotkey nobody answers a window: a message goes to standard error, the
    // status says nothing changed, and the lock is free again for the next start.
    void oneShotWithDamagedArchiveEndsWithItsMessage()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("damaged"));
        QFile archive(folder + QStringLiteral("broken.lzh"));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        // 300 identical bytes give a file that cannot be opened as an archive.
        archive.write(QByteArray(300, '\x5a'));
        archive.close();
        // The set's spec is the archive path itself, not a folder pattern.
        e2e::storeCurrentSet(folder + QStringLiteral("broken.lzh"), QStringLiteral("壊れた書庫"), 1);

        // The second pass repeats every check, so a first run that left something behind would
        // show up as another status or a window.
        for (int run = 0; run < 2; ++run) {
            const Outcome outcome = runProgram({QStringLiteral("--next")}, true, 8000);
            QVERIFY2(outcome.finished, "the one-shot change did not end");
            // Status 1 here, 0 on success and 2 for a bad command line, as
            // printsAndRefusesWithoutADisplay checks.
            QCOMPARE(outcome.status, 1);
            // The message holds the full archive path, then a line break, then the text, so the
            // path must match exactly.
            QVERIFY2(outcome.err.contains(folder + QStringLiteral("broken.lzh\nを開けません。")),
                     qPrintable(outcome.err));
            QVERIFY2(outcome.err.contains(QStringLiteral("壁紙にできる画像がありません")),
                     qPrintable(outcome.err));
            QCOMPARE(ReadCurrentWallpaper(), QString());
            QCOMPARE(count([](const ProgramWindow &) { return true; }), 0);
        }
    }

    void panicWithoutInstance()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("panic"));
        makePicture(folder, QStringLiteral("calm.bmp"), Green);
        // PanicFile names a picture outside the current set.
        testutils::writeStore(SectionSettings, QStringLiteral("PanicFile"), folder + QStringLiteral("calm.bmp"));
        QCOMPARE(runProgram({QStringLiteral("--panic")}).status, 0);
        // The profile records only the file name, not the folder.
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("calm.bmp"));
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Green));
    }

    // --settings starts the program with this dialog open; a --next from another start is refused
    // until Escape closes it, and then the same request succeeds.
    void settingsThenBusy()
    {
        e2e::Program program;
        program.start({QStringLiteral("--settings")});
        const auto dialog = e2e::waitForWindowNamed(QStringLiteral("その他の設定"), 8000);
        QVERIFY2(dialog, "--settings did not open the dialog");
        // While it is open the program takes no request, and says so.
        const Outcome refused = runProgram({QStringLiteral("--next")});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("受け付けられませんでした")), qPrintable(refused.err));
        QCOMPARE(ReadCurrentWallpaper(), QString());
        e2e::focusWindow(dialog->id);
        e2e::keys({QStringLiteral("Escape")});
        // Each try waits 100 ms for the dialog, and QTRY repeats this until it no longer turns up.
        QTRY_VERIFY_WITH_TIMEOUT(!e2e::waitForWindowNamed(QStringLiteral("その他の設定"), 100), 5000);
        QCOMPARE(runProgram({QStringLiteral("--next")}).status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(ReadCurrentWallpaper(), QStringLiteral("a.bmp"), 5000);
    }

    // An empty expected text means that stream must stay empty; a non-empty one need only occur in
    // it.
    void printsAndRefusesWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "使い方：Vorelt" << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Vorelt 壁紙チェンジャー (Ver." << "";
        QTest::newRow("unknown") << QStringList{"--format"} << 2 << "" << "不明なオプションです：--format";
        QTest::newRow("two") << QStringList{"--next", "--show"} << 2 << "" << "一つだけ";
        // With nothing running, --quit succeeds even without a display.
        QTest::newRow("quit, nothing running") << QStringList{"--quit"} << 0 << "" << "";
    }
    void printsAndRefusesWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Outcome outcome = runProgram(arguments, false);
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.status, status);
        QVERIFY2(out.isEmpty() ? outcome.out.isEmpty() : outcome.out.contains(out), qPrintable(outcome.out));
        QVERIFY2(err.isEmpty() ? outcome.err.isEmpty() : outcome.err.contains(err), qPrintable(outcome.err));
    }

    // The bare Xvfb has no tray host, so the program stays hidden for the six seconds checked and
    // then shows its main window by itself.
    void withoutTrayTheWindowShowsItself()
    {
        BareXServer bare;
        QVERIFY(bare.start());
        e2e::Program program;
        program.start();
        QVERIFY(waitForListening());
        // Some time for a tray to appear: nothing yet.
        QVERIFY(!mainWindow(6000));
        // Up to eight seconds more, fourteen in all after the socket appeared.
        const auto window = mainWindow(8000);
        QVERIFY2(window, "without a tray the window never appeared");
        e2e::saveShot(e2e::grabScreen(), QStringLiteral("no-tray.png"));
        // Hidden again with OK (Escape), a second start brings it back.
        e2e::focusWindow(window->id);
        e2e::keys({QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!mainWindow(100), 5000);
        // A start with no argument gets status 0 and brings the window back, so Escape hid it
        // without ending the program.
        QCOMPARE(runProgram({}).status, 0);
        QVERIFY(mainWindow());
        // Ended here, before bare goes out of scope and terminates Xvfb.
        program.stop();
    }
};

// No GUI application object in the test process: the windows checked belong to the program's own
// process and are found through xdotool.
QTEST_GUILESS_MAIN(TestCommandLineE2e)
#include "test_commandline_e2e.moc"
