// SPDX-License-Identifier: MIT
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <condition_variable>
#include <mutex>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/winini.h"

using platform::DesktopKind;
using platform::DesktopRunner;
using platform::DesktopService;

namespace {

// Far longer than any apply of a recording runner takes.
constexpr int WaitMs = 20000;

// Records what the backends would run, and answers with canned output.
struct RecordingRunner : DesktopRunner
{
    // Each command as the program, a space, then its arguments joined by '|'; starts, ends and
    // D-Bus calls get their own prefixes, and the tests compare this list exactly, in order.
    QStringList calls;
    // Handed back only to a Run whose arguments contain "-l", which is how the xfconf listing of
    // properties asks for output.
    QByteArray listOutput;
    // When set, every Run finishes with exit code 1 and every D-Bus call reports failure; starts
    // and ends still succeed.
    bool fails = false;
    // StartDetached hands out 4000, 4001, … in call order, so the sway tests can tell which
    // background process each end names.
    qint64 nextPid = 4000;
    // The arguments of each D-Bus call, in the same order as the "dbus" entries of calls; the
    // tests read the shown file's path from here.
    QList<QVariantList> dbusArguments;

    // Always reports a finished process, so the backend never sees a timeout or crash from this
    // runner.
    Result Run(const QString &program, const QStringList &arguments) override
    {
        calls.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char('|')));
        Result result;
        result.finished = true;
        result.exitCode = fails ? 1 : 0;
        if (arguments.contains(QStringLiteral("-l")))
            result.standardOutput = listOutput;
        return result;
    }
    // Returns the current pid and then counts up, so the first start is 4000 and the next is 4001.
    qint64 StartDetached(const QString &program, const QStringList &arguments) override
    {
        calls.append(QStringLiteral("start ") + program + QLatin1Char(' ') + arguments.join(QLatin1Char('|')));
        return nextPid++;
    }
    // Always succeeds, so the service's handling of a failed end is never exercised here.
    bool Terminate(qint64 pid, const QString &programName) override
    {
        calls.append(QStringLiteral("terminate %1 %2").arg(pid).arg(programName));
        return true;
    }
    // The reply pointer is ignored, so a backend that reads a reply gets nothing back from this
    // runner.
    bool CallDBus(const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments, QVariantList *) override
    {
        calls.append(QStringLiteral("dbus %1 %2 %3.%4").arg(service, path, interface, method));
        dbusArguments.append(arguments);
        return !fails;
    }
};

// A missing file gives an empty array, so a test that expects an empty profile cannot tell "empty"
// from "absent".
QByteArray WinIni()
{
    QFile file(platform::WinIniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Desktop commands that hang until the test lets them go (or a few seconds pass), with what
// WIN.INI said when each began. Kept by the test: it outlives the service and its runner.
struct Hangs
{
    // Guards letGo, shown and winIni; the condition variable waits on it.
    std::mutex mutex;
    std::condition_variable released;
    // Once set it stays set, so every later Hang passes straight through.
    bool letGo = false;
    // Counted before the lock is taken, so the test can poll it while a command is still blocked.
    std::atomic<int> started{0};
    // Counted only after the wait ends and the results are stored, so it stays 0 while a command
    // hangs.
    std::atomic<int> ended{0};
    QStringList shown;        // guarded by mutex
    QList<QByteArray> winIni; // guarded by mutex

    // The profile is read before the wait, so each entry shows what WIN.INI held when the command
    // began, not when it ended. The wait gives up after five seconds even without LetGo, so a
    // failing test cannot hang forever; the predicate also covers a LetGo that came before the
    // wait began.
    void Hang(const QString &what)
    {
        const QByteArray profile = WinIni();
        ++started;
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(5), [this] { return letGo; });
        shown.append(what);
        winIni.append(profile);
        ++ended;
    }
    // The flag is set under the lock and the notify comes after it is dropped, so a Hang that is
    // just about to wait still sees letGo through the predicate.
    void LetGo()
    {
        {
            std::lock_guard lock(mutex);
            letGo = true;
        }
        released.notify_all();
    }
};

struct HangingRunner : DesktopRunner
{
    // Holds a reference only; the test keeps the Hangs alive longer than the service that owns
    // this runner.
    explicit HangingRunner(Hangs &hangs) : hangs(hangs) {}
    Hangs &hangs;

    // Blocks in Hang and then reports success with no output, so a listing through Run returns
    // nothing.
    Result Run(const QString &program, const QStringList &arguments) override
    {
        hangs.Hang(program + QLatin1Char(' ') + arguments.join(QLatin1Char('|')));
        Result result;
        result.finished = true;
        result.exitCode = 0;
        return result;
    }
    // Records only the first argument; for the LXQt call that is the path of the file shown.
    bool CallDBus(const QString &, const QString &, const QString &, const QString &,
                  const QVariantList &arguments, QVariantList *) override
    {
        hangs.Hang(arguments.value(0).toString());
        return true;
    }
};

// Answers every command the same way: the way a broken desktop fails. A command whose
// arguments contain `onlyFailing` (when given) is the only one that fails.
struct FailingRunner : DesktopRunner
{
    // Copied as the answer for every failing command; the test sets finished, exitCode and stop
    // from its data row.
    Result failure;
    // When empty, every Run fails; otherwise only a Run whose arguments contain this exact string
    // fails.
    QString onlyFailing;
    // The result of every D-Bus call, whatever it is asked.
    bool busAnswers = true;
    // What StartDetached returns; the "swaybg missing" row sets it to 0.
    qint64 pid = 4000;
    QByteArray listOutput;

    // Commands that are not the failing one succeed, and a listing still gets listOutput, so a
    // backend gets past its listing to the command under test.
    Result Run(const QString &, const QStringList &arguments) override
    {
        if (!onlyFailing.isEmpty() && !arguments.contains(onlyFailing)) {
            Result ok;
            ok.finished = true;
            ok.exitCode = 0;
            ok.standardOutput = arguments.contains(QStringLiteral("-l")) ? listOutput : QByteArray();
            return ok;
        }
        // Even a failing listing carries listOutput, so the xfce rows can make the listing itself
        // fail with monitors present.
        Result result = failure;
        if (arguments.contains(QStringLiteral("-l")))
            result.standardOutput = listOutput;
        return result;
    }
    qint64 StartDetached(const QString &, const QStringList &) override { return pid; }
    bool Terminate(qint64, const QString &) override { return true; }
    bool CallDBus(const QString &, const QString &, const QString &, const QString &,
                  const QVariantList &, QVariantList *) override
    {
        return busAnswers;
    }
};

// QVERIFY in a void helper returns only from this helper; opening WriteOnly truncates any earlier
// profile.
void WriteWinIni(const QByteArray &text)
{
    QFile file(platform::WinIniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Sorted by name, so value(0) is the first copy; init removes these before each test, so inside a
// test they are the service's own copies.
QStringList DesktopFiles()
{
    return QDir(platform::WorkFolder()).entryList({QStringLiteral("desktop-*.bmp")}, QDir::Files, QDir::Name);
}

// An 8×8 red BMP in the work folder; a later call with the same name overwrites it. The save
// result is not checked.
QString Picture(const QString &name)
{
    const QString path = platform::WorkFolder() + name;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(path, "BMP");
    return path;
}

} // namespace

// init clears the service, WIN.INI and the copied files before each slot, so each slot starts from
// an empty work folder state.
class TestDesktop : public QObject
{
    Q_OBJECT
private:
    // Does not own: it points into the runner that m_service owns, so it is valid only while that
    // service lives, and only after Service() has set it.
    RecordingRunner *m_runnerPointer = nullptr;
    std::unique_ptr<DesktopService> m_service;

    // A service of `kind` whose commands are recorded in Runner().
    DesktopService &Service(DesktopKind kind)
    {
        // The raw pointer is taken before the move, because after it the unique_ptr is empty.
        auto runner = std::make_unique<RecordingRunner>();
        m_runnerPointer = runner.get();
        // Assigning destroys any earlier service of the same test before the new one takes over.
        m_service = std::make_unique<DesktopService>(kind, std::move(runner));
        return *m_service;
    }
    // Dereferences without a check, so it may be used only after Service(); tests that build
    // m_service themselves must not call it.
    RecordingRunner &Runner() { return *m_runnerPointer; }

private Q_SLOTS:
    // Set once for the whole run, before any slot touches the platform paths.
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
    }
    void init()
    {
        // The service goes first, so its runner and any apply it still runs are gone before the
        // files below are removed.
        m_service.reset();
        m_runnerPointer = nullptr;
        // No profile is left over, so each test starts without WIN.INI.
        QFile::remove(platform::WinIniPath());
        for (const QString &name : DesktopFiles())
            QFile::remove(platform::WorkFolder() + name);
    }

    void recordWallpaper_data()
    {
        QTest::addColumn<QByteArray>("before"); // "<none>": no file
        QTest::addColumn<QByteArray>("after");
        // With no file, a [Desktop] section is created holding only the new line.
        QTest::newRow("no file yet") << QByteArray("<none>") << QByteArray("[Desktop]\nWallpaper=/p/a b.bmp\n");
        QTest::newRow("other sections kept")
            << QByteArray("[Fonts]\nx=1\n") << QByteArray("[Fonts]\nx=1\n[Desktop]\nWallpaper=/p/a b.bmp\n");
        // The new key goes right after the existing header, whose lower-case spelling is kept, and
        // the section's other keys follow it.
        QTest::newRow("into the existing section")
            << QByteArray("[desktop]\nTileWallpaper=0\n[Other]\n")
            << QByteArray("[desktop]\nWallpaper=/p/a b.bmp\nTileWallpaper=0\n[Other]\n");
        // The key is matched without regard to case and in any section: the first match is
        // rewritten, with the spelling "Wallpaper", and the later one in [Desktop] is left as it
        // was.
        QTest::newRow("first line read back is replaced")
            << QByteArray("[Other]\nWALLPAPER=/old.bmp\n[Desktop]\nWallpaper=/older.bmp\n")
            << QByteArray("[Other]\nWallpaper=/p/a b.bmp\n[Desktop]\nWallpaper=/older.bmp\n");
        // A key with a blank before '=' is not a match, so a new line is added at the start of the
        // section and the old line stays.
        QTest::newRow("blank before = does not count")
            << QByteArray("[Desktop]\nwallpaper = x.bmp\n")
            << QByteArray("[Desktop]\nWallpaper=/p/a b.bmp\nwallpaper = x.bmp\n");
        // Lines keep their CR LF endings, and the replaced line gets one too.
        QTest::newRow("CR LF kept")
            << QByteArray("[Desktop]\r\nWallpaper=/old.bmp\r\nPattern=0\r\n")
            << QByteArray("[Desktop]\r\nWallpaper=/p/a b.bmp\r\nPattern=0\r\n");
    }
    void recordWallpaper()
    {
        QFETCH(QByteArray, before);
        if (before != "<none>")
            WriteWinIni(before);
        // The path has a space and is written as it stands, with no quoting.
        QVERIFY(platform::RecordWallpaper(QStringLiteral("/p/a b.bmp")));
        QTEST(WinIni(), "after");
    }

    // forced, current, session and display go to VORELT_DESKTOP_BACKEND, XDG_CURRENT_DESKTOP,
    // DESKTOP_SESSION and DISPLAY; an empty value unsets the variable. backend is the expected
    // kind name.
    void detect_data()
    {
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("warns");
        // A forced name wins over the detected desktop and is matched without regard to case.
        QTest::newRow("forced") << "XFCE" << "GNOME" << "" << ":0" << "xfce" << false;
        QTest::newRow("forced none") << "none" << "GNOME" << "" << ":0" << "none" << false;
        // A forced name that is not a kind name is warned about and then ignored, so detection
        // decides.
        QTest::newRow("unknown forced name: warned, then detected")
            << "xfce4" << "GNOME" << "" << ":0" << "gnome" << true;
        QTest::newRow("gnome") << "" << "GNOME" << "" << ":0" << "gnome" << false;
        // XDG_CURRENT_DESKTOP is a colon-separated list: these rows show that a GNOME-based entry
        // anywhere in it gives gnome, even with no DISPLAY.
        QTest::newRow("ubuntu") << "" << "ubuntu:GNOME" << "" << ":0" << "gnome" << false;
        QTest::newRow("budgie") << "" << "Budgie:GNOME" << "" << "" << "gnome" << false;
        QTest::newRow("unity") << "" << "Unity:Unity7:ubuntu" << "" << "" << "gnome" << false;
        QTest::newRow("cinnamon") << "" << "X-Cinnamon" << "" << ":0" << "cinnamon" << false;
        QTest::newRow("mate") << "" << "MATE" << "" << ":0" << "mate" << false;
        QTest::newRow("plasma") << "" << "KDE" << "" << ":0" << "plasma" << false;
        // With no current desktop, the session name alone decides.
        QTest::newRow("plasma wayland session") << "" << "" << "plasmawayland" << "" << "plasma" << false;
        QTest::newRow("xfce") << "" << "XFCE" << "" << ":0" << "xfce" << false;
        QTest::newRow("lxqt") << "" << "LXQt" << "" << ":0" << "lxqt" << false;
        QTest::newRow("sway") << "" << "sway" << "" << "" << "sway" << false;
        QTest::newRow("session name only") << "" << "" << "mate" << ":0" << "mate" << false;
        // An unknown desktop with a DISPLAY falls back to the X11 root window; with neither, the
        // last row gets none.
        QTest::newRow("unknown desktop on X") << "" << "i3" << "" << ":0" << "x11" << false;
        QTest::newRow("pantheon") << "" << "Pantheon" << "" << ":0" << "gnome" << false;
        QTest::newRow("lxde") << "" << "LXDE" << "" << ":0" << "lxde" << false;
        // A session name that only starts with LXDE still gives lxde.
        QTest::newRow("raspberry pi lxde") << "" << "" << "LXDE-pi-x" << ":0" << "lxde" << false;
        QTest::newRow("nothing at all") << "" << "" << "" << "" << "none" << false;
    }
    void detect()
    {
        QFETCH(QString, forced);
        QFETCH(QString, current);
        QFETCH(QString, session);
        QFETCH(QString, display);
        QFETCH(bool, warns);
        // Unsetting empty values keeps variables from an earlier row from leaking into this one.
        auto set = [](const char *name, const QString &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value.toUtf8());
        };
        set("VORELT_DESKTOP_BACKEND", forced);
        set("XDG_CURRENT_DESKTOP", current);
        set("DESKTOP_SESSION", session);
        set("DISPLAY", display);
        // The Wayland variables are cleared so these rows test only the non-Wayland rules;
        // detectWayland covers the others.
        qunsetenv("SWAYSOCK");
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        // Must be registered before the call that warns; the pattern needs both the variable's
        // name and the forced value in the message.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("VORELT_DESKTOP_BACKEND.*") + forced));
        // DetectDesktop is called without a compositor probe here.
        QTEST(platform::DesktopKindName(platform::DetectDesktop().kind), "backend");
        // Cleared so later rows and tests start without these variables.
        qunsetenv("VORELT_DESKTOP_BACKEND");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        qunsetenv("DISPLAY");
    }

    // Sessions by what they name and what their compositor offers. A Wayland session never
    // falls to the X11 root window, whose picture no compositor shows, even with XWayland's
    // DISPLAY; the compositor is asked only in a Wayland session whose desktop is unknown.
    void detectWayland_data()
    {
        // layerShell is what the probe answers; asked says whether the probe must be called
        // exactly once or not at all.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("swaysock");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("layerShell");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("asked");
        // Hyprland is no known name, so the compositor is asked; a yes gives the sway backend even
        // though XWayland's DISPLAY is set.
        QTest::newRow("hyprland with XWayland") << "Hyprland" << "wayland" << "wayland-1" << "" << ":1" << true << "sway" << true;
        QTest::newRow("niri, no session type") << "niri" << "" << "wayland-1" << "" << ":0" << true << "sway" << true;
        QTest::newRow("cosmic") << "COSMIC" << "wayland" << "wayland-1" << "" << "" << true << "sway" << true;
        QTest::newRow("session type alone") << "" << "wayland" << "" << "" << ":0" << true << "sway" << true;
        // A no gives none, never x11, though DISPLAY is set.
        QTest::newRow("no layer shell: nothing, not X11") << "Weston" << "wayland" << "wayland-1" << "" << ":0" << false << "none" << true;
        // SWAYSOCK alone is enough for sway, and the probe is not called.
        QTest::newRow("sway socket without a desktop name") << "" << "wayland" << "wayland-1" << "/run/sway.sock" << ":0" << false << "sway" << false;
        QTest::newRow("known desktop: not asked") << "GNOME" << "wayland" << "wayland-0" << "" << ":0" << true << "gnome" << false;
        QTest::newRow("lxde on wayfire") << "LXDE-pi-wayfire" << "wayland" << "wayland-1" << "" << ":0" << true << "lxde" << false;
        // A session type of x11 outweighs a stray WAYLAND_DISPLAY: X11 is chosen and nothing is
        // asked.
        QTest::newRow("x11 session with a stray socket") << "i3" << "x11" << "wayland-1" << "" << ":0" << true << "x11" << false;
        QTest::newRow("x11, no socket") << "i3" << "" << "" << "" << ":0" << true << "x11" << false;
    }
    void detectWayland()
    {
        QFETCH(QString, current);
        QFETCH(QString, sessionType);
        QFETCH(QString, wayland);
        QFETCH(QString, swaysock);
        QFETCH(QString, display);
        QFETCH(bool, layerShell);
        QFETCH(bool, asked);
        auto set = [](const char *name, const QString &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value.toUtf8());
        };
        // These two are unset so only the row's variables decide the outcome.
        qunsetenv("VORELT_DESKTOP_BACKEND");
        qunsetenv("DESKTOP_SESSION");
        set("XDG_CURRENT_DESKTOP", current);
        set("XDG_SESSION_TYPE", sessionType);
        set("WAYLAND_DISPLAY", wayland);
        set("SWAYSOCK", swaysock);
        set("DISPLAY", display);
        // The probe counts its calls; the count is read once DetectDesktop has returned.
        int asks = 0;
        const auto choice = platform::DetectDesktop([&] {
            ++asks;
            return layerShell;
        });
        // Cleared before the checks, because a failing QTEST or QCOMPARE returns from the slot and
        // would skip anything after it.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "SWAYSOCK", "DISPLAY"})
            qunsetenv(name);
        QTEST(platform::DesktopKindName(choice.kind), "backend");
        QCOMPARE(asks, asked ? 1 : 0);
    }

    // The real question to a compositor: a socket that accepts and never answers gives "no"
    // within the time limit instead of holding the start; no socket at all gives "no" at once.
    void layerShellProbeGivesUp()
    {
        // A folder of its own for the socket; the sandbox's runtime folder (where the swaybg
        // id is kept) stays as it was.
        QTemporaryDir folder;
        // The socket gets its own folder, and XDG_RUNTIME_DIR points there so the probe looks for
        // WAYLAND_DISPLAY inside it.
        QVERIFY(folder.isValid());
        const QString runtime = folder.path();
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        // Restores the environment on every exit, including the early return of a failed QVERIFY.
        auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
            qunsetenv("WAYLAND_DISPLAY");
        });
        qputenv("WAYLAND_DISPLAY", "wayland-silent");
        // No socket exists at this path yet, so the answer is no without waiting out the 200 ms
        // limit.
        QVERIFY(!platform::WaylandOffersLayerShell(200));
        const QString socketPath = runtime + QStringLiteral("/wayland-silent");
        // Removes a leftover, since bind fails on a path that already exists.
        QFile::remove(socketPath);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The address is zeroed first, so the copied path is followed by a NUL.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
        // Listening lets the probe connect, but nothing ever accepts or writes, so it can only
        // give up at its limit.
        QVERIFY(::listen(fd, 1) == 0);
        QElapsedTimer clock;
        clock.start();
        // The argument is the time limit in milliseconds; the timing check below holds the probe
        // to it.
        QVERIFY(!platform::WaylandOffersLayerShell(300));
        const qint64 took = clock.elapsed();
        ::close(fd);
        QFile::remove(socketPath);
        // At least 250 ms shows it waited roughly its 300 ms limit; under 5000 ms shows it gave up
        // instead of hanging.
        QVERIFY2(took >= 250 && took < 5000, qPrintable(QString::number(took)));
    }

    // Every kind can be forced by the name the log shows for it.
    void everyKindHasItsName()
    {
        // Ten names, one for each kind the test counts.
        const QStringList names{"none", "x11", "gnome", "cinnamon", "mate", "plasma", "xfce", "lxqt", "lxde", "sway"};
        QSet<int> kinds;
        for (const QString &name : names) {
            // Upper-cased on purpose: matching ignores case.
            const auto kind = platform::DesktopKindNamed(name.toUpper());
            QVERIFY2(kind.has_value(), qPrintable(name));
            QCOMPARE(platform::DesktopKindName(*kind), name);
            kinds.insert(int(*kind));
        }
        // As many distinct kinds as names, so no two names map to one kind.
        QCOMPARE(kinds.size(), names.size());
        // Detection maps KDE to plasma, but "kde" is not a name that forcing accepts.
        QVERIFY(!platform::DesktopKindNamed(QStringLiteral("kde")).has_value());
    }

    // No desktop: the profile still records the picture, nothing is run, no copy is made.
    void noDesktopRecordsOnly()
    {
        const QString picture = Picture(QStringLiteral("sea.bmp"));
        // With kind None, no runner call is made at all.
        Service(DesktopKind::None).SetDeskWallpaper(picture);
        QVERIFY2(m_service->WaitForIdle(WaitMs), "the desktop apply did not end");
        QVERIFY(Runner().calls.isEmpty());
        QVERIFY(DesktopFiles().isEmpty());
        // The profile names the original picture, not a copy, and nothing else is written.
        QCOMPARE(WinIni(), QByteArray("[Desktop]\nWallpaper=") + picture.toUtf8() + '\n');
    }

    // A desktop that refuses the picture is no longer silent: the log names it.
    void failedBackendIsLogged()
    {
        // The info messages of this category are off by default; enabling them lets ignoreMessage
        // consume the expected line. The rules are cleared afterwards.
        QLoggingCategory::setFilterRules(QStringLiteral("vorelt.desktop.info=true"));
        DesktopService &service = Service(DesktopKind::Lxqt);
        // Makes the LXQt D-Bus call report failure.
        Runner().fails = true;
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("lxqt.*did not take")));
        service.SetDeskWallpaper(Picture(QStringLiteral("sea.bmp")));
        QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
        QLoggingCategory::setFilterRules(QString());
        // Exactly one call: a refused picture is not retried.
        QCOMPARE(Runner().calls.size(), 1);
    }

    // A desktop that does not take the picture is told with what failed, once per kind of
    // failure however often it fails; a command the backend gets over (a key only newer
    // schemas have) is no failure.
    void failureToldOncePerKind_data()
    {
        // Each row describes how the FailingRunner answers and which single message, if any, the
        // report must receive over three changes.
        QTest::addColumn<DesktopKind>("kind");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QString>("onlyFailing");
        QTest::addColumn<bool>("busAnswers");
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QByteArray>("listOutput");
        QTest::addColumn<QString>("told"); // "": nothing
        // Stop values travel through the data table as ints and are cast back in the test.
        const auto notStarted = int(DesktopRunner::Stop::NotStarted);
        const auto timedOut = int(DesktopRunner::Stop::TimedOut);
        const auto crashed = int(DesktopRunner::Stop::Crashed);
        // One listing line that is a monitor's last-image, enough for the xfce backend to find a
        // monitor.
        const QByteArray monitor = "/backdrop/screen0/monitor0/workspace0/last-image\n";
        // The shared start of every expected message; each row adds its own cause and the closing
        // bracket.
        const QString head = QStringLiteral("デスクトップが壁紙を受け付けませんでした（");
        // The exit code, 3 here, appears in the message with the tool's name.
        QTest::newRow("gsettings exit code")
            << DesktopKind::Gnome << true << 3 << notStarted << QString() << true << qint64(1)
            << QByteArray() << head + QStringLiteral("gsettings が終了コード 3 を返しました）。");
        // Not finished and NotStarted means the program could not be launched.
        QTest::newRow("gsettings missing")
            << DesktopKind::Mate << false << -1 << notStarted << QString() << true << qint64(1)
            << QByteArray() << head + QStringLiteral("gsettings を起動できませんでした）。");
        // TimedOut gets its own message saying the command was stopped.
        QTest::newRow("gsettings hangs")
            << DesktopKind::Cinnamon << false << -1 << timedOut << QString() << true << qint64(1)
            << QByteArray()
            << head + QStringLiteral("gsettings が時間内に終わらなかったため、止めました）。");
        QTest::newRow("pcmanfm crashes")
            << DesktopKind::Lxde << false << -1 << crashed << QString() << true << qint64(1)
            << QByteArray() << head + QStringLiteral("pcmanfm が異常終了しました）。");
        // Here the listing itself exits with 1, although its output names a monitor.
        QTest::newRow("xfconf-query exit code on listing")
            << DesktopKind::Xfce << true << 1 << notStarted << QString() << true << qint64(1)
            << monitor << head + QStringLiteral("xfconf-query が終了コード 1 を返しました）。");
        // A listing that succeeds but has no monitor's last-image is a failure of the desktop
        // itself, named as xfce.
        QTest::newRow("xfce without a monitor property")
            << DesktopKind::Xfce << true << 0 << notStarted << QString() << true << qint64(1)
            << QByteArray("/desktop-icons/style\n") << head + QStringLiteral("xfce のデスクトップ）。");
        // Plasma and LXQt go over D-Bus, so a bus that does not answer is the failure, named by
        // the service.
        QTest::newRow("plasma shell away")
            << DesktopKind::Plasma << true << 0 << notStarted << QString() << false << qint64(1)
            << QByteArray()
            << head + QStringLiteral("org.kde.plasmashell への D-Bus の呼び出しが失敗しました）。");
        QTest::newRow("pcmanfm-qt away")
            << DesktopKind::Lxqt << true << 0 << notStarted << QString() << false << qint64(1)
            << QByteArray()
            << head + QStringLiteral("org.pcmanfm.PCManFM への D-Bus の呼び出しが失敗しました）。");
        // StartDetached returning 0 counts as swaybg not starting.
        QTest::newRow("swaybg missing")
            << DesktopKind::Sway << true << 0 << notStarted << QString() << true << qint64(0)
            << QByteArray() << head + QStringLiteral("swaybg を起動できませんでした）。");
        // Only the command that sets picture-uri-dark fails; the backend carries on and nothing is
        // reported.
        QTest::newRow("older gnome schema without the dark key")
            << DesktopKind::Gnome << true << 1 << notStarted << QStringLiteral("picture-uri-dark")
            << true << qint64(1) << QByteArray() << QString();
        QTest::newRow("everything went well")
            << DesktopKind::Gnome << true << 0 << notStarted << QString() << true << qint64(1)
            << QByteArray() << QString();
    }
    void failureToldOncePerKind()
    {
        QFETCH(DesktopKind, kind);
        QFETCH(QString, told);
        auto runner = std::make_unique<FailingRunner>();
        QFETCH(bool, finished);
        runner->failure.finished = finished;
        QFETCH(int, exitCode);
        runner->failure.exitCode = exitCode;
        QFETCH(int, stop);
        runner->failure.stop = DesktopRunner::Stop(stop);
        QFETCH(QString, onlyFailing);
        runner->onlyFailing = onlyFailing;
        QFETCH(bool, busAnswers);
        runner->busAnswers = busAnswers;
        QFETCH(qint64, pid);
        runner->pid = pid;
        QFETCH(QByteArray, listOutput);
        runner->listOutput = listOutput;
        // m_service is set directly, so Runner() is not valid in this test.
        m_service = std::make_unique<DesktopService>(kind, std::move(runner));

        // Told on the thread that applied: the messages are gathered under a lock.
        std::mutex mutex;
        QStringList messages;
        QList<DesktopKind> desktops;
        // Runs on the thread that applies the change, so the lists are filled under the mutex.
        m_service->SetFailureReport([&](const platform::DesktopFailure &failure) {
            std::lock_guard lock(mutex);
            messages << platform::DesktopFailureMessage(failure);
            desktops << failure.desktop;
        });
        // Two pictures and then " ", each waited for, so three separate applies fail the same way
        // but are reported once.
        for (const QString &name : {QStringLiteral("sea.bmp"), QStringLiteral("sky.bmp"),
                                    QStringLiteral(" ")}) {
            // " " is passed as it stands, the way other tests ask for no picture.
            m_service->SetDeskWallpaper(name == QLatin1String(" ") ? name : Picture(name));
            QVERIFY2(m_service->WaitForIdle(WaitMs), "the desktop apply did not end");
        }
        std::lock_guard lock(mutex);
        // Exactly one message or, when told is empty, none.
        QCOMPARE(messages, told.isEmpty() ? QStringList() : QStringList{told});
        for (const DesktopKind desktop : std::as_const(desktops))
            QCOMPARE(desktop, kind);
    }

    // A desktop command that hangs never holds the windows: the call returns while the
    // command still runs, the interface thread's timers keep firing, and the desktop is told
    // only after WIN.INI names the picture.
    void hangingDesktopCommandDoesNotBlock_data()
    {
        // gnome and xfce block through Run, lxqt through CallDBus, so both blocking paths of
        // HangingRunner are covered.
        QTest::addColumn<QString>("backend");
        QTest::newRow("gsettings") << "gnome";
        QTest::newRow("xfconf") << "xfce";
        QTest::newRow("d-bus") << "lxqt";
    }
    void hangingDesktopCommandDoesNotBlock()
    {
        QFETCH(QString, backend);
        // Declared first, so it is destroyed after the service that refers to it.
        Hangs runner;
        DesktopService service(*platform::DesktopKindNamed(backend),
                               std::make_unique<HangingRunner>(runner));
        int ticks = 0;
        QTimer timer;
        // The timer fires on this thread's event loop, which the QTRY macros spin.
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);
        const QString picture = Picture(QStringLiteral("sea.bmp"));

        service.SetDeskWallpaper(picture);
        // The call has already returned while no command has ended: the apply runs off this
        // thread.
        QCOMPARE(runner.ended.load(), 0);
        // One command has begun and is blocked in Hang.
        QTRY_VERIFY2_WITH_TIMEOUT(runner.started.load() == 1, "the desktop was never told", 5000);
        // Three ticks at 10 ms show the event loop still runs while the command hangs.
        QTRY_VERIFY2_WITH_TIMEOUT(ticks >= 3, "the interface thread's timer stopped", 5000);
        QCOMPARE(runner.ended.load(), 0);
        // A zero wait reports busy while the command is held.
        QVERIFY(!service.WaitForIdle(0));

        runner.LetGo();
        // After LetGo the hung command ends and the service becomes idle.
        QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
        // shown and winIni are guarded by the Hangs mutex.
        std::lock_guard lock(runner.mutex);
        QVERIFY(!runner.shown.isEmpty());
        // Every snapshot already names the picture, so WIN.INI is written before any desktop
        // command starts.
        for (const QByteArray &profile : runner.winIni)
            QCOMPARE(profile, QByteArray("[Desktop]\nWallpaper=") + picture.toUtf8() + '\n');
    }

    // Changes asked for while the desktop is busy: the one under way ends, the newest one
    // follows, those in between are skipped; destroying the service still shows the newest.
    void latestChangeWins()
    {
        Hangs runner;
        auto service = std::make_unique<DesktopService>(DesktopKind::Lxqt,
                                                        std::make_unique<HangingRunner>(runner));
        // The last picture is blue while the others are red, so the shown file can be told apart
        // by colour.
        QImage blue(8, 8, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        const QString sea = Picture(QStringLiteral("sea.bmp"));
        const QString lake = Picture(QStringLiteral("lake.bmp"));
        const QString sky = platform::WorkFolder() + QStringLiteral("sky.bmp");
        QVERIFY(blue.save(sky, "BMP"));

        service->SetDeskWallpaper(sea);
        // Waits until the sea command is blocked, so lake and sky arrive while the desktop is
        // busy.
        QTRY_VERIFY2_WITH_TIMEOUT(runner.started.load() == 1, "the desktop was never told", 5000);
        service->SetDeskWallpaper(lake);
        service->SetDeskWallpaper(sky);
        runner.LetGo();
        // Destroying the service lets the queued change finish first; the counts below are read
        // after it.
        service.reset();

        // Two commands: sea, then sky; lake was skipped.
        QCOMPARE(runner.ended.load(), 2);
        // The second shown file is the copy made for sky, so its first pixel is blue.
        QCOMPARE(QImage(runner.shown.at(1), "BMP").pixel(0, 0), qRgb(0, 0, 255));
        // When that command began, WIN.INI already named sky.bmp.
        QVERIFY(runner.winIni.at(1).contains("sky.bmp"));
    }

    // The script handed to plasmashell, run against a stand-in for the scripting interface
    // that knows only its documented names: desktops(), wallpaperPlugin,
    // currentConfigGroup and writeConfig(). Any other name the script used would throw.
    void plasmaScriptRunsOnTheScriptingInterface()
    {
        // The check needs node; without it the test is skipped, not failed.
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            QSKIP("node is missing (scripts/setup-deps.sh installs nodejs)");
        const QString picture = Picture(QStringLiteral("sea.bmp"));
        Service(DesktopKind::Plasma).SetDeskWallpaper(picture);
        QVERIFY2(m_service->WaitForIdle(WaitMs), "the desktop apply did not end");
        // Plasma is told with a single D-Bus call that evaluates a script.
        QCOMPARE(Runner().calls, QStringList{QStringLiteral(
                     "dbus org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript")});
        // The script is the first argument of that call.
        const QString script = Runner().dbusArguments.first().first().toString();
        const QString shown = platform::WorkFolder() + DesktopFiles().value(0);

        QProcess process;
        // The script is fed on standard input and the helper prints the config writes it saw as a
        // JSON array.
        process.start(node, {QStringLiteral(VORELT_SOURCE_DIR "/tests/platform/plasma-scripting.js")});
        QVERIFY(process.waitForStarted());
        process.write(script.toUtf8());
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(20000));
        // The helper's error output is shown if it fails.
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        const QJsonArray writes = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
        // The stand-in has an image desktop on two screens and a slideshow on a third.
        const QString group = QStringLiteral("Wallpaper/org.kde.image/General");
        QJsonArray expected;
        // Writes are expected only for desktops 0 and 2; each write is desktop index, group, key
        // and value, in the order Color, FillMode, Image.
        for (int desktop : {0, 2}) {
            expected.append(QJsonArray{desktop, group, QStringLiteral("Color"), QStringLiteral("#000000")});
            expected.append(QJsonArray{desktop, group, QStringLiteral("FillMode"), 6});
            // Image is the fully encoded file URL of the copy, not of the original picture.
            expected.append(QJsonArray{desktop, group, QStringLiteral("Image"),
                                       QUrl::fromLocalFile(shown).toString(QUrl::FullyEncoded)});
        }
        QCOMPARE(writes, expected);
    }

    void xfceSetsEveryListedMonitor()
    {
        DesktopService &service = Service(DesktopKind::Xfce);
        // Two monitors each have a last-image; their other properties and the icon property add no
        // monitors.
        Runner().listOutput = "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                              "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                              "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n"
                              "/backdrop/screen0/monitoreDP-1/workspace0/color-style\n"
                              "/desktop-icons/style\n";
        service.SetDeskWallpaper(Picture(QStringLiteral("sea.bmp")));
        QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
        const QString shown = platform::WorkFolder() + DesktopFiles().value(0);
        const QString hdmi = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/");
        const QString edp = QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/");
        const QString set = QStringLiteral("xfconf-query -c|xfce4-desktop|-p|");
        // The listing comes first; then, for each monitor in listing order, four sets end with
        // last-image naming the copy.
        QStringList expected{QStringLiteral("xfconf-query -c|xfce4-desktop|-l")};
        for (const QString &monitor : {hdmi, edp}) {
            expected << set + monitor + QStringLiteral("color-style|-n|-t|int|-s|0")
                     << set + monitor + QStringLiteral("rgba1|-n|-t|double|-s|0|-t|double|-s|0|-t|double|-s|0|-t|double|-s|1")
                     << set + monitor + QStringLiteral("image-style|-n|-t|int|-s|1")
                     << set + monitor + QStringLiteral("last-image|-s|") + shown;
        }
        QCOMPARE(Runner().calls, expected);
    }

    void lxqtAndGSettingsFlavours_data()
    {
        QTest::addColumn<QString>("backend");
        // "%1" in each expected call is replaced by the path of the copy shown.
        QTest::addColumn<QStringList>("calls"); // %1: the file shown
        QTest::newRow("lxqt") << "lxqt" << QStringList{QStringLiteral(
            "dbus org.pcmanfm.PCManFM /Application org.pcmanfm.Application.setWallpaper")};
        QTest::newRow("lxde") << "lxde" << QStringList{QStringLiteral(
            "pcmanfm --set-wallpaper=%1|--wallpaper-mode=center")};
        QTest::newRow("cinnamon") << "cinnamon" << QStringList{
            QStringLiteral("gsettings set|org.cinnamon.desktop.background|picture-uri|'file://%1'"),
            QStringLiteral("gsettings set|org.cinnamon.desktop.background|primary-color|'#000000'"),
            QStringLiteral("gsettings set|org.cinnamon.desktop.background|color-shading-type|'solid'"),
            QStringLiteral("gsettings set|org.cinnamon.desktop.background|picture-options|'centered'")};
        QTest::newRow("mate") << "mate" << QStringList{
            QStringLiteral("gsettings set|org.mate.background|picture-filename|'%1'"),
            QStringLiteral("gsettings set|org.mate.background|primary-color|'#000000'"),
            QStringLiteral("gsettings set|org.mate.background|color-shading-type|'solid'"),
            QStringLiteral("gsettings set|org.mate.background|picture-options|'centered'")};
    }
    void lxqtAndGSettingsFlavours()
    {
        QFETCH(QString, backend);
        QFETCH(QStringList, calls);
        Service(*platform::DesktopKindNamed(backend)).SetDeskWallpaper(Picture(QStringLiteral("sea.bmp")));
        QVERIFY2(m_service->WaitForIdle(WaitMs), "the desktop apply did not end");
        const QString shown = platform::WorkFolder() + DesktopFiles().value(0);
        // The copy's name is known only after the apply, so the placeholder is filled in here.
        for (QString &call : calls)
            call.replace(QLatin1String("%1"), shown);
        QCOMPARE(Runner().calls, calls);
        // For LXQt the D-Bus arguments are the shown path and the mode "center".
        if (backend == QLatin1String("lxqt"))
            QCOMPARE(Runner().dbusArguments.first(), (QVariantList{shown, QStringLiteral("center")}));
    }

    void swayReplacesItsBackgroundProcess()
    {
        DesktopService &service = Service(DesktopKind::Sway);
        service.SetDeskWallpaper(Picture(QStringLiteral("sea.bmp")));
        QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
        // The path of the first copy, needed for the first expected start.
        const QString first = platform::WorkFolder() + DesktopFiles().value(0);
        // " " starts a swaybg with only the black colour.
        service.SetDeskWallpaper(QStringLiteral(" "));
        QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
        // The new swaybg starts before the old one, pid 4000, is ended.
        QCOMPARE(Runner().calls, (QStringList{
            QStringLiteral("start swaybg -o|*|-i|") + first + QStringLiteral("|-m|center|-c|#000000"),
            QStringLiteral("start swaybg -o|*|-c|#000000"),
            QStringLiteral("terminate 4000 swaybg")}));
    }

    // A picture per output in one swaybg, each output by name, the others black; the files of
    // the change before stay while the new swaybg starts, older ones go. Off the Wayland
    // platform this program's screens are not the compositor's outputs.
    void swayPerOutput()
    {
        DesktopService &service = Service(DesktopKind::Sway);
        // Under the GUI-less test platform, the per-output mode is off.
        QCOMPARE(service.ShowsPerOutput(), false);
        // Two sizes and colours so each output's file can be matched to its image.
        QImage left(64, 48, QImage::Format_RGB32), right(32, 24, QImage::Format_RGB32);
        left.fill(Qt::red);
        right.fill(Qt::blue);
        QList<QStringList> given;
        for (int change = 0; change < 3; ++change) {
            service.ShowPerOutput({QStringLiteral("HEADLESS-1"), QStringLiteral("DP-2")}, {left, right});
            QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
            // One more start per change.
            const QStringList starts = Runner().calls.filter(QRegularExpression(QStringLiteral("^start ")));
            QCOMPARE(starts.size(), change + 1);
            const QStringList arguments = starts.last().split(QLatin1Char('|'));
            // 20 pieces: the first piece holds the program and its first argument; then the black
            // default for "*", then per output its name, file, centre mode and black.
            QCOMPARE(arguments.size(), 20);
            // Pieces 7 and 15 are the two files, one for each output.
            QStringList files{arguments[7], arguments[15]};
            QCOMPARE(arguments, (QStringList{QStringLiteral("start swaybg -o"), QStringLiteral("*"),
                                             QStringLiteral("-c"), QStringLiteral("#000000"),
                                             QStringLiteral("-o"), QStringLiteral("HEADLESS-1"),
                                             QStringLiteral("-i"), files[0], QStringLiteral("-m"),
                                             QStringLiteral("center"), QStringLiteral("-c"),
                                             QStringLiteral("#000000"), QStringLiteral("-o"),
                                             QStringLiteral("DP-2"), QStringLiteral("-i"), files[1],
                                             QStringLiteral("-m"), QStringLiteral("center"),
                                             QStringLiteral("-c"), QStringLiteral("#000000")}));
            QCOMPARE(QImage(files[0], "BMP").convertToFormat(QImage::Format_RGB32), left);
            QCOMPARE(QImage(files[1], "BMP").convertToFormat(QImage::Format_RGB32), right);
            given.append(files);
        }
        // Every change gets files under new names.
        QVERIFY(given[0][0] != given[1][0] && given[1][0] != given[2][0]);
        // After the third change, the first change's files are gone and the last two changes'
        // files remain.
        for (const QString &file : given[0])
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        for (const QString &file : given[1] + given[2])
            QVERIFY2(QFile::exists(file), qPrintable(file));
        // Each swaybg ends the one before it.
        const QStringList ended = Runner().calls.filter(QStringLiteral("terminate"));
        // The second start ended 4000 and the third ended 4001.
        QVERIFY(ended.size() >= 2);
        QCOMPARE(ended.sliced(ended.size() - 2).join(QLatin1Char(',')),
                 QStringLiteral("terminate 4000 swaybg,terminate 4001 swaybg"));
    }

    // Desktops that cache by path get a new name each time; the current and the previous
    // file stay, older ones go.
    void freshNamesKeepTwo()
    {
        DesktopService &service = Service(DesktopKind::Lxqt);
        const QString picture = Picture(QStringLiteral("sea.bmp"));
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            service.SetDeskWallpaper(picture);
            QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
            // The file shown is the first argument of the latest D-Bus call.
            shown.append(Runner().dbusArguments.last().first().toString());
        }
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown[0] != shown[1] && shown[1] != shown[2]);
        // After three applies, only the last two copies are kept.
        QVERIFY(!QFile::exists(shown[0]));
        QVERIFY(QFile::exists(shown[1]));
        QVERIFY(QFile::exists(shown[2]));
        // The copy has the same pixels as the picture.
        QCOMPARE(QImage(shown[2], "BMP"), QImage(picture, "BMP"));
        // No picture: a black one under a new name, for desktops that need a file.
        service.SetDeskWallpaper(QStringLiteral(" "));
        QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
        const QString blank = Runner().dbusArguments.last().first().toString();
        // Even the black picture gets a new name.
        QVERIFY(blank != shown[2]);
        QCOMPARE(QImage(blank, "BMP").pixel(0, 0), qRgb(0, 0, 0));
        // WIN.INI records " " itself, not the black file.
        QVERIFY(WinIni().contains("Wallpaper= \n"));
    }

    // Files named like ours with numbers this program never gives (as a huge one at the end of
    // the range) are left alone and never break the numbering.
    void freshNamesIgnoreForeignNumbers()
    {
        DesktopService &service = Service(DesktopKind::Lxqt);
        // The largest 64-bit number, one beyond that range, leading zeros, a minus sign and no
        // number at all.
        const QStringList foreign{QStringLiteral("desktop-9223372036854775807.bmp"),
                                  QStringLiteral("desktop-99999999999999999999.bmp"),
                                  QStringLiteral("desktop-007.bmp"), QStringLiteral("desktop--3.bmp"),
                                  QStringLiteral("desktop-x.bmp")};
        for (const QString &name : foreign)
            Picture(name);
        const QString picture = Picture(QStringLiteral("sea.bmp"));
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            service.SetDeskWallpaper(picture);
            QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
            shown.append(Runner().dbusArguments.last().first().toString());
        }
        QVERIFY(shown[0] != shown[1] && shown[1] != shown[2]);
        QVERIFY(!QFile::exists(shown[0]));
        QVERIFY(QFile::exists(shown[1]));
        QVERIFY(QFile::exists(shown[2]));
        // None of the foreign files is removed, and the numbering still gives three distinct
        // names.
        for (const QString &name : foreign)
            QVERIFY2(QFile::exists(platform::WorkFolder() + name), qPrintable(name));
        // Removed here so the next test does not see them among its copies.
        for (const QString &name : foreign)
            QFile::remove(platform::WorkFolder() + name);
    }

    // The real gsettings with its keyfile backend and each desktop's own schema, read back.
    void gsettingsKeyfile_data()
    {
        // uriKeys are read back as file URIs, pathKeys as plain paths; noPicture is a key and the
        // value expected after " ".
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QStringList>("uriKeys");
        QTest::addColumn<QStringList>("pathKeys");
        QTest::addColumn<QStringList>("noPicture"); // key, value read back after " "
        // Each row is skipped when the desktop's schema is not installed.
        QTest::newRow("gnome") << "gnome" << "org.gnome.desktop.background" << "gsettings-desktop-schemas"
                               << QStringList{"picture-uri", "picture-uri-dark"} << QStringList{}
                               << QStringList{"picture-options", "'none'"};
        QTest::newRow("cinnamon") << "cinnamon" << "org.cinnamon.desktop.background" << "cinnamon-desktop-data"
                                  << QStringList{"picture-uri"} << QStringList{}
                                  << QStringList{"picture-options", "'none'"};
        // MATE's picture options know no "none"; an empty file name draws the colour alone.
        QTest::newRow("mate") << "mate" << "org.mate.background" << "mate-desktop-common"
                              << QStringList{} << QStringList{"picture-filename"}
                              << QStringList{"picture-filename", "''"};
    }
    void gsettingsKeyfile()
    {
        QFETCH(QString, backend);
        QFETCH(QString, schema);
        QFETCH(QString, package);
        QFETCH(QStringList, uriKeys);
        QFETCH(QStringList, pathKeys);
        QFETCH(QStringList, noPicture);
        // Runs the real gsettings, waits up to ten seconds and returns its trimmed output.
        auto gsettings = [](const QStringList &arguments) {
            QProcess process;
            process.start(QStringLiteral("gsettings"), arguments);
            process.waitForFinished(10000);
            return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        };
        // Schemas are listed one per line; a missing schema skips the row.
        if (!gsettings({QStringLiteral("list-schemas")}).split(QLatin1Char('\n')).contains(schema))
            QSKIP(qPrintable(schema + QStringLiteral(" is missing (package ") + package
                             + QStringLiteral(", installed by scripts/setup-deps.sh)")));
        auto get = [&](const QString &key) { return gsettings({QStringLiteral("get"), schema, key}); };
        // The keyfile backend keeps the writes in a file instead of a running desktop.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        // No runner is given; the values read back below show that real gsettings commands ran.
        DesktopService service(*platform::DesktopKindNamed(backend), nullptr);
        // A name with an apostrophe, non-ASCII text, a backslash and spaces, which would need
        // quoting as a gsettings value.
        const QString picture = Picture(QStringLiteral("it's 海 \\ sea.bmp"));
        service.SetDeskWallpaper(picture);
        QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
        const QString shown = platform::WorkFolder() + DesktopFiles().value(0);
        QVERIFY(shown != picture);
        // The desktop gets a copy under a plain name of the work folder (its name needs no
        // escaping), as a file URI or as a path.
        QVERIFY(QFileInfo(shown).fileName().startsWith(QLatin1String("desktop-")));
        for (const QString &key : uriKeys)
            QCOMPARE(get(key), QStringLiteral("'file://") + shown + QLatin1Char('\''));
        for (const QString &key : pathKeys)
            QCOMPARE(get(key), QLatin1Char('\'') + shown + QLatin1Char('\''));
        QCOMPARE(get(QStringLiteral("picture-options")), QStringLiteral("'centered'"));
        QCOMPARE(get(QStringLiteral("primary-color")), QStringLiteral("'#000000'"));
        QCOMPARE(get(QStringLiteral("color-shading-type")), QStringLiteral("'solid'"));
        // A picture made of every monitor's is laid over them all, and a single one is centred
        // again after it.
        QVERIFY(service.ShowsSpanned());
        // The second argument is an empty image.
        service.ShowSpannedWallpaper(picture, QImage());
        QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
        QCOMPARE(get(QStringLiteral("picture-options")), QStringLiteral("'spanned'"));
        // The spanned picture is a different copy from the centred one.
        const QString spanned = get(uriKeys.isEmpty() ? pathKeys[0] : uriKeys[0]);
        QVERIFY2(spanned.contains(QLatin1String("/desktop-")) && !spanned.contains(shown), qPrintable(spanned));
        // Showing a single picture again sets centred.
        service.ShowDeskWallpaper(picture);
        QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
        QCOMPARE(get(QStringLiteral("picture-options")), QStringLiteral("'centered'"));
        service.SetDeskWallpaper(QStringLiteral(" "));
        QVERIFY2(service.WaitForIdle(WaitMs), "the desktop apply did not end");
        // MATE clears the file name; the others set picture-options to 'none'.
        QCOMPARE(get(noPicture[0]), noPicture[1]);
        QCOMPARE(get(QStringLiteral("primary-color")), QStringLiteral("'#000000'"));
        // Later tests use the default backend again.
        qunsetenv("GSETTINGS_BACKEND");
    }
};

// Runs without a GUI platform, so no compositor outputs are known to this program.
QTEST_GUILESS_MAIN(TestDesktop)
#include "test_desktop.moc"
