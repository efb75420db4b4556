// SPDX-License-Identifier: MIT
// The application core without any window: start-up, sets, requests and the periodic change.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/appsession.h"
#include "app/changehook.h"
#include "app/history.h"
#include "app/oneshot.h"
#include "core/settings.h"
#include "engine/wallpaper.h"
#include "engine/wallpaperdecode.h"
#include "platform/checkedfile.h"
#include "platform/paths.h"
#include "platform/winini.h"
#include "platform/settingsstore.h"
#include "sources/picturelist.h"
#include "heldsetread.h"
#include "jobgate.h"
#include "platform/instancechannel.h"
#include "recordingmessages.h"
#include "testutils.h"

using platform::InstanceReply;
using platform::InstanceRequest;

Q_DECLARE_METATYPE(InstanceRequest)

namespace {

void makePicture(const QString &folder, const QString &name)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(folder + name, "BMP"));
}

// The sets, in order, each a folder of the given pictures with default order `n` (its
// position), the first one current.
QStringList storeSets(const QList<QStringList> &pictures)
{
    QStringList folders;
    for (int i = 0; i < pictures.size(); ++i) {
        const QString n = QString::number(i + 1);
        const QString folder = testutils::freshFolder(QStringLiteral("set") + n);
        for (const QString &name : pictures[i])
            makePicture(folder, name);
        testutils::writeStore(SectionFileSets, QStringLiteral("SetName") + n, n);
        testutils::writeStore(SectionFileSets, QStringLiteral("SetSpec") + n,
                              folder + QStringLiteral("*.bmp"));
        testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder") + n,
                              QString::number(i % 3));
        folders << folder;
    }
    testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"),
                          QString::number(pictures.size()));
    testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("1"));
    return folders;
}

// A file the way an interrupted run leaves one in the work folder.
QString leaveLeftover(const QString &name)
{
    QDir().mkpath(platform::WorkFolder());
    const QString path = platform::WorkFolder() + QLatin1String(platform::TemporaryPrefix) + name
                         + QStringLiteral(".tmp");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

// A settings file no version of the program wrote: larger than the store ever is.
void writeOversizedStore()
{
    QDir().mkpath(QFileInfo(testutils::configFile()).path());
    QFile file(testutils::configFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(platform::MaxStoreBytes + 1, '#'));
}

// What the code under test writes to standard error meanwhile.
class StandardErrorCapture
{
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        std::fclose(m_file);
    }
    QString Text()
    {
        std::fflush(stderr);
        std::rewind(m_file);
        QByteArray bytes;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            bytes.append(buffer, qsizetype(got));
        return QString::fromUtf8(bytes);
    }

private:
    int m_saved = -1;
    std::FILE *m_file = nullptr;
};

} // namespace

class TestAppSession : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        InstallDecodeLimits();
        // The files and the profile only, never a real desktop.
        qputenv("VORELT_DESKTOP_BACKEND", "none");
    }

    void init()
    {
        testutils::clearStore();
        QFile::remove(platform::WinIniPath());
        QFile::remove(platform::WorkFolder() + QStringLiteral("history.json"));
        QFile::remove(platform::WorkFolder() + QStringLiteral("excluded.json"));
    }

    // The core must run where no widget can: the one-shot change from cron.
    void runsWithoutWidgets()
    {
        QVERIFY(!QCoreApplication::instance()->inherits("QApplication"));
    }

    void tidiesUpOnce()
    {
        const QString first = leaveLeftover(QStringLiteral("first"));
        writeOversizedStore();
        AppSession session;
        RecordingMessages messages;
        session.SetMessages(&messages);
        session.TidyUp();
        QVERIFY(!QFile::exists(first));
        QCOMPARE(messages.warning.size(), 1);
        QVERIFY2(messages.warning[0].startsWith(QStringLiteral("設定ファイルが壊れているため、")),
                 qPrintable(messages.warning[0]));
        QCOMPARE(session.State().WindowsDir, platform::WindowsDir());
        QCOMPARE(session.State().WorkFolder, platform::WorkFolder());

        // A second call (the start-up after a tidying, or twice) leaves what is there now.
        const QString second = leaveLeftover(QStringLiteral("second"));
        writeOversizedStore();
        session.TidyUp();
        QVERIFY(QFile::exists(second));
        QCOMPARE(messages.warning.size(), 1);
        QFile::remove(second);
        testutils::clearStore();
    }

    void makeSetCurrent_data()
    {
        QTest::addColumn<QList<QStringList>>("pictures");
        QTest::addColumn<bool>("moveOn");
        QTest::addColumn<int>("current");
        const QStringList none;
        const QStringList some{QStringLiteral("a.bmp")};
        QTest::newRow("stored set, moving off") << QList<QStringList>{none, some} << false << 0;
        // Moving on means at every start, also from a set with pictures.
        QTest::newRow("moves on from pictures") << QList<QStringList>{some, some} << true << 1;
        QTest::newRow("round to the stored set") << QList<QStringList>{some, none, none} << true << 0;
        QTest::newRow("next with pictures") << QList<QStringList>{none, none, some} << true << 2;
        QTest::newRow("none has pictures: once round") << QList<QStringList>{none, none} << true << 0;
    }
    void makeSetCurrent()
    {
        QFETCH(QList<QStringList>, pictures);
        QFETCH(bool, moveOn);
        QFETCH(int, current);
        const QStringList folders = storeSets(pictures);
        AppSession session;
        RecordingMessages messages;
        session.SetMessages(&messages);
        session.TidyUp();
        QSignalSpy orders(&session, &AppSession::orderSelected);
        QCOMPARE(session.MakeSetCurrent(moveOn), current);
        QCOMPARE(session.State().SetFolder, folders[current]);
        // The set's default order is selected, last of all the sets passed.
        QVERIFY(!orders.isEmpty());
        QCOMPARE(orders.last().at(0).toInt(), current % 3);
        QCOMPARE(session.CurrentOrder(), current % 3);
        QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("CurrentSet")),
                 QString::number(current + 1));
        QCOMPARE(session.State().PictureCount(), 0);
        QVERIFY(messages.warning.isEmpty());
    }

    void requestsAnswered_data()
    {
        QTest::addColumn<InstanceRequest>("request");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("show") << InstanceRequest::Show
                              << QByteArray(SIGNAL(showMainWindowRequested()));
        QTest::newRow("browse") << InstanceRequest::Browse
                                << QByteArray(SIGNAL(showBrowserRequested()));
        QTest::newRow("settings") << InstanceRequest::Settings
                                  << QByteArray(SIGNAL(showSettingsRequested()));
        QTest::newRow("quit") << InstanceRequest::Quit << QByteArray(SIGNAL(quitRequested()));
    }
    void requestsAnswered()
    {
        QFETCH(InstanceRequest, request);
        QFETCH(QByteArray, signal);
        AppSession session;
        session.TidyUp();
        QSignalSpy asked(&session, signal.constData());

        // During the start-up: taken, and acted on once it is over.
        QCOMPARE(session.HandleRequest(request), InstanceReply::Done);
        QTest::qWait(20);
        QCOMPARE(asked.size(), 0);
        session.FinishStartUp();
        QVERIFY2(asked.wait(2000), "the request from the start-up was not acted on");
        QCOMPARE(asked.size(), 1);

        // Refused while the settings dialog is open, a change runs or a window is busy; only
        // asking to see the program or the dialog brings the open dialog up instead.
        const bool raises = request == InstanceRequest::Show || request == InstanceRequest::Settings;
        QSignalSpy raised(&session, &AppSession::raiseSettingsRequested);
        session.State().SettingsOpen = true;
        QCOMPARE(session.HandleRequest(request), raises ? InstanceReply::Done : InstanceReply::Busy);
        QCOMPARE(raised.size(), raises ? 1 : 0);
        QTest::qWait(20);
        QCOMPARE(asked.size(), 1);
        session.State().SettingsOpen = false;
        session.BeginChange();
        QCOMPARE(session.HandleRequest(request), InstanceReply::Busy);
        session.EndChange();
        bool busy = true;
        session.SetBusyCheck([&] { return busy; });
        QCOMPARE(session.HandleRequest(request), InstanceReply::Busy);
        busy = false;

        // Otherwise answered first, acted on after.
        QCOMPARE(session.HandleRequest(request), InstanceReply::Done);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.wait(2000), "the request was not acted on");
        QCOMPARE(asked.size(), 2);
    }

    void changeNowReportsItsResult()
    {
        const QStringList folders = storeSets({{}, {QStringLiteral("a.bmp")}});
        AppSession session;
        session.TidyUp();
        QSignalSpy shown(&session, &AppSession::wallpaperShown);
        session.MakeSetCurrent(false);
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::NoPicture);
        QCOMPARE(ReadCurrentWallpaper(), QString());
        QCOMPARE(shown.size(), 0);

        session.MakeSetCurrent(true);
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].at(0).toString(), QStringLiteral("a"));

        session.BeginChange();
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Busy);
        session.EndChange();
    }

    void periodicChangeDueByClock()
    {
        storeSets({{QStringLiteral("a.bmp")}});
        qint64 now = 1'000'000;
        AppSession::Options options;
        options.clock = [&] { return now; };
        AppSession session(std::move(options));
        session.TidyUp();
        QCOMPARE(session.LastChangeTime(), now);
        session.MakeSetCurrent(false);
        const qint64 start = now;

        // A minute counted in whole seconds: not a moment before.
        now = start + 59'999;
        QVERIFY(!session.ChangeIfDue(QStringLiteral("1")));
        QCOMPARE(session.LastChangeTime(), start);
        QCOMPARE(ReadCurrentWallpaper(), QString());

        // Due, but not while the settings dialog is open or a change runs.
        now = start + 60'000;
        session.State().SettingsOpen = true;
        QVERIFY(!session.ChangeIfDue(QStringLiteral("1")));
        session.State().SettingsOpen = false;
        session.SetBusyCheck([] { return true; });
        QVERIFY(!session.ChangeIfDue(QStringLiteral("1")));
        session.SetBusyCheck({});
        // An interval too short to run never changes.
        QVERIFY(!session.ChangeIfDue(QStringLiteral("0.05")));
        QCOMPARE(ReadCurrentWallpaper(), QString());

        QVERIFY(session.ChangeIfDue(QStringLiteral("1")));
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        QCOMPARE(session.LastChangeTime(), now);
        // The period counts from that change.
        now += 30'000;
        QVERIFY(!session.ChangeIfDue(QStringLiteral("1")));
    }

    void panicStopsThePeriodicChange()
    {
        const QStringList folders = storeSets({{QStringLiteral("a.bmp")}});
        testutils::writeStore(SectionSettings, QStringLiteral("PanicFile"),
                              folders[0] + QStringLiteral("a.bmp"));
        AppSession session;
        session.TidyUp();
        QSignalSpy stopped(&session, &AppSession::periodicStopped);
        QVERIFY(session.Panic());
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        QCOMPARE(stopped.size(), 1);
    }

    // What was shown stays known to the next run, in order, with its set and time.
    void historyReadBackAfterRestart()
    {
        const QStringList folders =
            storeSets({{QStringLiteral("a.bmp"), QStringLiteral("b.bmp"), QStringLiteral("c.bmp")}});
        testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder1"), QStringLiteral("1"));
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        std::vector<HistoryEntry> written;
        {
            AppSession session;
            session.TidyUp();
            session.MakeSetCurrent(false);
            QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
            QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
            written = session.History()->Entries();
        }
        QCOMPARE(written.size(), std::size_t(2));
        QCOMPARE(written[0].picture, QStringLiteral("a.bmp"));
        QCOMPARE(written[1].picture, QStringLiteral("b.bmp"));
        QCOMPARE(written[0].setSpec, folders[0] + QStringLiteral("*.bmp"));
        QVERIFY(written[0].shownAt >= before);

        AppSession restarted;
        restarted.TidyUp();
        QCOMPARE(restarted.History()->Entries(), written);
        QCOMPARE(restarted.History()->Position(), 1);
        // Back in the new run shows what the old one showed before its last change.
        restarted.MakeSetCurrent(false);
        QCOMPARE(restarted.Back(), AppSession::ChangeResult::Changed);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
    }

    // Only the last entries are kept; a file that cannot be replaced keeps the old one.
    void historyKeepsTheLastHundred()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("history"));
        WallpaperHistory history(folder + QStringLiteral("history.json"));
        for (int i = 0; i < WallpaperHistory::MaxEntries + 5; ++i)
            history.Add({QStringLiteral("/set/*.jpg"), QString::number(i), QDateTime::currentDateTimeUtc()});
        WallpaperHistory read(history.Path());
        read.Load();
        QCOMPARE(read.Entries().size(), std::size_t(WallpaperHistory::MaxEntries));
        QCOMPARE(read.Entries().front().picture, QStringLiteral("5"));
        QCOMPARE(read.Entries().back().picture, QString::number(WallpaperHistory::MaxEntries + 4));

        // The folder can no longer take a new file: the history on disk stays whole.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (QFileInfo(folder).isWritable())
            QSKIP("running with rights that ignore folder permissions");
        QVERIFY(!history.Save());
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner);
        read.Load();
        QCOMPARE(read.Entries().size(), std::size_t(WallpaperHistory::MaxEntries));
    }

    // A picture deleted since it was shown is passed over; repeated Back walks further; at
    // the oldest entry Back finds nothing and leaves the desktop alone.
    void backPassesOverDeletedPicture()
    {
        const QStringList folders = storeSets(
            {{QStringLiteral("a.bmp"), QStringLiteral("b.bmp"), QStringLiteral("c.bmp"), QStringLiteral("d.bmp")}});
        testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder1"), QStringLiteral("1"));
        AppSession session;
        session.TidyUp();
        session.MakeSetCurrent(false);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("d.bmp"));
        QVERIFY(QFile::remove(folders[0] + QStringLiteral("c.bmp")));

        QCOMPARE(session.Back(), AppSession::ChangeResult::Changed);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
        QCOMPARE(session.Back(), AppSession::ChangeResult::Changed);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        QCOMPARE(session.Back(), AppSession::ChangeResult::NoPicture);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        // Going back adds nothing to the history.
        QCOMPARE(session.History()->Entries().size(), std::size_t(4));
    }

    // After Back, the next change in name order goes on from the picture shown again, and
    // a new change ends the walk.
    void backThenChangeNowInNameOrder()
    {
        storeSets({{QStringLiteral("a.bmp"), QStringLiteral("b.bmp"), QStringLiteral("c.bmp"),
                    QStringLiteral("d.bmp")}});
        testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder1"), QStringLiteral("1"));
        AppSession session;
        session.TidyUp();
        session.MakeSetCurrent(false);
        QCOMPARE(session.CurrentOrder(), 1);
        for (int i = 0; i < 3; ++i)
            session.ChangeNow();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("c.bmp"));
        session.Back();
        session.Back();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
        // The walk is over: what was walked back over leaves the history.
        QCOMPARE(session.History()->Position(), 1);
        QCOMPARE(session.History()->Entries().size(), std::size_t(2));
        // Back now returns to a.bmp, the picture shown before.
        session.Back();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
    }

    void pauseAndResumeRequests()
    {
        qint64 now = 1'000'000;
        AppSession::Options options;
        options.clock = [&] { return now; };
        AppSession session(std::move(options));
        session.TidyUp();
        session.FinishStartUp();
        SavePeriodicChangeSetting(true);
        QSignalSpy switched(&session, &AppSession::periodicChangeSwitched);
        QCOMPARE(session.HandleRequest(InstanceRequest::Pause), InstanceReply::Done);
        QVERIFY2(switched.wait(2000), "the pause was not acted on");
        QCOMPARE(switched[0].at(0).toBool(), false);
        QVERIFY(!PeriodicChangeSetting());

        now += 500'000;
        QCOMPARE(session.HandleRequest(InstanceRequest::Resume), InstanceReply::Done);
        QVERIFY2(switched.wait(2000), "the resume was not acted on");
        QCOMPARE(switched[1].at(0).toBool(), true);
        QVERIFY(PeriodicChangeSetting());
        // Resumed, the period counts from now: no change at once.
        QCOMPARE(session.LastChangeTime(), now);
    }

    // A picture excluded from set 2 stays excluded when set 1, before it, is deleted and set
    // 2 becomes set 1; the file itself stays.
    void exclusionSurvivesDeletingAnEarlierSet()
    {
        const QStringList folders =
            storeSets({{QStringLiteral("x.bmp")}, {QStringLiteral("a.bmp"), QStringLiteral("b.bmp")}});
        testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("2"));
        {
            AppSession session;
            session.TidyUp();
            session.MakeSetCurrent(false);
            QCOMPARE(session.CurrentOrder(), 1);
            QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
            QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
            QVERIFY(session.ExcludeShown());
            // Away from the desktop at once.
            QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
        }
        QVERIFY(QFile::exists(folders[1] + QStringLiteral("a.bmp")));

        // Set 1 deleted: the old set 2 is set 1 now.
        testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("1"));
        testutils::writeStore(SectionFileSets, QStringLiteral("SetName1"), QStringLiteral("2"));
        testutils::writeStore(SectionFileSets, QStringLiteral("SetSpec1"),
                              folders[1] + QStringLiteral("*.bmp"));
        testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder1"), QStringLiteral("1"));
        testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("1"));
        AppSession session;
        session.TidyUp();
        session.MakeSetCurrent(false);
        BuildPictureList(session.State(), 1, session.Messages());
        QCOMPARE(session.State().PictureCount(), 1);
        QCOMPARE(session.State().PictureList[0].name, QStringLiteral("b.bmp"));
        session.State().ReleasePictureList();
    }

    // Every picture excluded: the set is empty, and the start-up moves on past it.
    void allExcludedIsAnEmptySet()
    {
        storeSets({{QStringLiteral("a.bmp")}, {QStringLiteral("b.bmp")}});
        AppSession session;
        session.TidyUp();
        session.MakeSetCurrent(false);
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        QVERIFY(session.ExcludeShown());
        // The set's only picture is gone from it: no change finds a picture there.
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::NoPicture);
        QCOMPARE(session.MakeSetCurrent(true), 1);
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
    }

    // The user's hook runs once per change with the file the desktop got and the picture's
    // own path; writable by others it is ignored.
    void hookRunsOncePerChange()
    {
        const QStringList folders = storeSets({{QStringLiteral("a.bmp"), QStringLiteral("b.bmp")}});
        testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder1"), QStringLiteral("1"));
        const QString out = testutils::freshFolder(QStringLiteral("hook")) + QStringLiteral("calls");
        const QString hook = ChangeHookPath();
        QDir().mkpath(QFileInfo(hook).path());
        {
            QFile file(hook);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" >> '" + QFile::encodeName(out)
                       + "'\n");
        }
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QVERIFY(QFile::setPermissions(hook, ownerOnly | QFileDevice::WriteOther | QFileDevice::ExeOther));
        QVERIFY(!ChangeHookUsable(hook));

        AppSession session;
        session.TidyUp();
        session.MakeSetCurrent(false);
        // Ignored: writable by others.
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        QVERIFY(QFile::setPermissions(hook, ownerOnly));
        QVERIFY(ChangeHookUsable(hook));
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        const QString first = platform::RecordedWallpaper() + QLatin1Char('|') + folders[0]
                              + QStringLiteral("b.bmp");
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        const QString second = platform::RecordedWallpaper() + QLatin1Char('|') + folders[0]
                               + QStringLiteral("a.bmp");

        const auto calls = [&] {
            QFile file(out);
            return file.open(QIODevice::ReadOnly)
                       ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       : QStringList();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(calls().size() >= 2, "the hook did not run for both changes", 10000);
        QTest::qWait(200); // a third call, from the ignored hook, would have come by now
        QStringList seen = calls();
        seen.sort();
        QStringList expected{first, second};
        expected.sort();
        QCOMPARE(seen, expected);
        QFile::remove(hook);
    }

    // A desktop command that fails (here the real gsettings backend running a gsettings of
    // the test's own) is told once per kind of failure: two changes failing alike give one
    // message, a failure of another kind one more.
    void desktopFailureToldOncePerKind()
    {
        storeSets({{QStringLiteral("a.bmp"), QStringLiteral("b.bmp")}});
        const QString bin = testutils::freshFolder(QStringLiteral("fakebin"));
        const QString gsettings = bin + QStringLiteral("gsettings");
        const auto fakeGSettings = [&](const QByteArray &body) {
            QFile::remove(gsettings);
            if (body.isEmpty())
                return; // missing
            QFile file(gsettings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + body + "\n");
            file.close();
            QVERIFY(QFile::setPermissions(gsettings, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner));
        };
        const QByteArray path = qgetenv("PATH");
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        // Only the test's own: the system's gsettings must not answer once the fake is gone.
        qputenv("PATH", QFile::encodeName(bin.chopped(1)));

        AppSession::Options options;
        options.desktop = std::make_unique<platform::DesktopService>(
            platform::DesktopKind::Gnome, std::make_unique<platform::DesktopRunner>());
        platform::DesktopService *desktop = options.desktop.get();
        AppSession session(std::move(options));
        QSignalSpy failed(&session, &AppSession::desktopFailed);
        session.TidyUp();
        session.MakeSetCurrent(false);
        const auto change = [&] {
            QVERIFY(session.ChangeNow() != AppSession::ChangeResult::NoPicture);
            QVERIFY2(desktop->WaitForIdle(30000), "the desktop apply did not end");
            // The failure is told before the apply ends; the signal is queued to this thread.
            QCoreApplication::processEvents();
        };
        const QString head = QStringLiteral("デスクトップが壁紙を受け付けませんでした（gsettings ");

        fakeGSettings("exit 1");
        change();
        change();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0].at(0).toString(), head + QStringLiteral("が終了コード 1 を返しました）。"));
        // Another exit code is the same kind of failure.
        fakeGSettings("exit 4");
        change();
        QCOMPARE(failed.size(), 1);

        fakeGSettings(QByteArray());
        change();
        change();
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed[1].at(0).toString(), head + QStringLiteral("を起動できませんでした）。"));

        fakeGSettings("kill -KILL $$");
        change();
        QCOMPARE(failed.size(), 3);
        QCOMPARE(failed[2].at(0).toString(), head + QStringLiteral("が異常終了しました）。"));

        // Working again: nothing more to tell.
        fakeGSettings("exit 0");
        change();
        QCOMPARE(failed.size(), 3);
    }

    // A set on a mount that stops answering (its server gone): the read hangs in the kernel.
    // Only that read may wait; the interface thread goes on with its events and answers later
    // starts, gives the change up after the bound, and changes again once the set answers.
    void aSetThatStopsAnsweringBlocksOnlyItsRead_data()
    {
        QTest::addColumn<QString>("hangs"); // the read that hangs: "list" or the picture's name
        QTest::newRow("listing") << QStringLiteral("list");
        QTest::newRow("picture") << QStringLiteral("a.bmp");
    }
    void aSetThatStopsAnsweringBlocksOnlyItsRead()
    {
        QFETCH(QString, hangs);
        storeSets({{QStringLiteral("a.bmp")}});
        // Held far longer than the session waits; released by the test.
        auto gate = std::make_shared<JobGate>(false, std::chrono::seconds(4));
        SetSetReadProbe([gate, hangs](const QString &what) {
            if (what == hangs || what.endsWith(QLatin1Char('/') + hangs))
                gate->Pass();
        });
        const auto noProbe = qScopeGuard([] { SetSetReadProbe({}); });

        AppSession::Options options;
        options.setAnswerMs = 1000;
        AppSession session(std::move(options));
        QVERIFY(session.StartUp());
        session.FinishStartUp();
        session.MakeSetCurrent(false);

        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        // A later start asks to see the program while the read hangs.
        const QString socket = session.ServerName();
        std::atomic<int> reply{-1};
        std::thread later([&] {
            if (gate->WaitArrived(1, std::chrono::seconds(5)))
                reply = int(platform::SendInstanceRequest(socket, QStringLiteral("show"), 1500));
        });
        const auto joined = qScopeGuard([&] {
            if (later.joinable())
                later.join();
        });

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("does not answer within 1000 ms")));
        QElapsedTimer clock;
        clock.start();
        const AppSession::ChangeResult result = session.ChangeNow();
        const qint64 took = clock.elapsed();
        QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("the event loop stood still during the "
                                                       "read: %1 ticks in %2 ms").arg(ticks).arg(took)));
        QCOMPARE(result, AppSession::ChangeResult::NoAnswer);
        QVERIFY2(took >= 900 && took < 3000, qPrintable(QString::number(took)));
        QCOMPARE(ReadCurrentWallpaper(), QString());
        QVERIFY(!session.ChangeRunning());
        later.join();
        QCOMPARE(reply.load(), int(platform::SendResult::Busy));

        // While it still hangs, a change is given up at once instead of waiting behind it.
        QVERIFY(!session.SetFolderAnswering());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("an earlier read still waits")));
        clock.restart();
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::NoAnswer);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));

        // The mount answers again: what the hung read found is thrown away, and work goes on.
        gate->Open();
        QTRY_VERIFY2_WITH_TIMEOUT(session.SetFolderAnswering(), "the hung read never came back", 5000);
        QCOMPARE(ReadCurrentWallpaper(), QString());
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        // What was read is a copy out of the set, but a BMP shown as it is goes to the desktop
        // by the set's own name, also when the same picture comes again.
        for (int again = 0; again < 2; ++again) {
            QCOMPARE(platform::RecordedWallpaper(), session.State().SetFolder + QStringLiteral("a.bmp"));
            QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        }
        QCOMPARE(platform::RecordedWallpaper(), session.State().SetFolder + QStringLiteral("a.bmp"));
    }

    // A change given up while it reads its picture leaves the copy the desktop shows now: a
    // refit after a monitor change still has it to read.
    void aChangeGivenUpKeepsTheShownCopy()
    {
        storeSets({{QStringLiteral("a.bmp"), QStringLiteral("b.bmp")}});
        AppSession::Options options;
        options.setAnswerMs = 500;
        AppSession session(std::move(options));
        session.TidyUp();
        session.MakeSetCurrent(false);
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::Changed);
        const QString copies = session.State().WorkFolder + QStringLiteral(".from-set/");
        const QStringList shown = testutils::filesBelow(copies);
        QCOMPARE(shown.size(), 1);

        auto gate = std::make_shared<JobGate>(false, std::chrono::seconds(3));
        SetSetReadProbe([gate](const QString &what) {
            if (what != QStringLiteral("list"))
                gate->Pass();
        });
        const auto noProbe = qScopeGuard([gate] {
            SetSetReadProbe({});
            gate->Open();
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not answer within 500 ms")));
        QCOMPARE(session.ChangeNow(), AppSession::ChangeResult::NoAnswer);
        for (const QString &file : shown)
            QVERIFY2(QFileInfo::exists(copies + file), qPrintable(file + QStringLiteral(" was taken away")));
    }

    // From cron or a hotkey there is no window to keep answering: the change waits as long as
    // a running program would, then says why it failed.
    void oneShotChangeGivesUpOnASetThatDoesNotAnswer()
    {
        storeSets({{QStringLiteral("a.bmp")}});
        HeldSetRead held(QStringLiteral("list"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("does not answer within 500 ms")));
        QString errors;
        int status = -1;
        {
            StandardErrorCapture capture;
            status = RunOneShotChange(InstanceRequest::Next, 500);
            errors = capture.Text();
        }
        QCOMPARE(status, 1);
        QCOMPARE(errors, QStringLiteral("現在のセットのフォルダーが応答しません。\n"));
        QCOMPARE(ReadCurrentWallpaper(), QString());
    }
};

QTEST_MAIN(TestAppSession)
#include "test_appsession.moc"
