// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/history.h"
#include "app/monitors.h"
#include "app/periodic.h"
#include "app/setreader.h"
#include "core/messages.h"
#include "core/state.h"
#include "engine/nextwallpaper.h"
#include "engine/wallpaper.h"
#include "platform/desktop.h"
#include "platform/instancechannel.h"
#include "platform/singleinstance.h"
#include "sources/filesets.h"

// The running program without its windows: the shared state, the wallpaper engine, the
// periodic change's clock, the instance lock and the socket later starts talk to, the start-up
// tidying and the random generator. The windows (or the one-shot change of the command line)
// call its actions and follow its signals; it never shows a window itself, and its messages go
// to the sink it is given (standard error until one is). Lives on the interface thread.
class AppSession : public QObject, public WallpaperListener, public ChangeHost, public FileSetHost
{
    Q_OBJECT
public:
    struct Options
    {
        // Replaces the monotonic clock of the periodic change (tests).
        ChangeClock clock;
        // The instance lock when the caller already holds it; otherwise StartUp takes it.
        std::unique_ptr<platform::SingleInstance> instance;
        // Without one, the desktop detected from this session.
        std::unique_ptr<platform::DesktopService> desktop;
        // How long (ms) a read of the set's folder or archive may take before it is given up;
        // without one, SetAnswerLimitMs.
        std::optional<int> setAnswerMs;
    };
    explicit AppSession(Options options = {}, QObject *parent = nullptr);
    ~AppSession() override;

    SharedState &State() { return m_state; }
    const SharedState &State() const { return m_state; }
    MessageSink &Messages() { return *m_messages; }
    // Where messages go from now on (null: standard error again); the sink must outlive its
    // use here.
    void SetMessages(MessageSink *messages);

    // The start-up as the one instance: takes the lock (false, with nothing else done, when
    // another instance holds it), listens for later starts, then tidies up once.
    bool StartUp();
    // Without the socket: what the lock holder does before anything else, whichever way it
    // started. Runs once; later calls do nothing.
    void TidyUp();
    // The wallpaper the profile names, on the desktop again (a bare X server keeps none from
    // one session to the next). A start calls it unless its own change replaced it at once.
    void ShowRecordedWallpaper();
    // Makes the stored current set current (which selects its default order); with
    // `moveOnToPictures`, then moves on to the next set after it that has pictures, at most
    // once round the list. Returns the index of the set made current, -1 when there is none.
    int MakeSetCurrent(bool moveOnToPictures);
    // The start-up is over: requests that came during it run now, in their order.
    void FinishStartUp();
    bool Started() const { return m_started; }

    // The socket later starts talk to (empty when it could not be made).
    QString ServerName() const;
    // A request of a later start (or of this start's command line). While the settings dialog
    // is open, showing the program or the dialog raises the dialog; the rest is refused then
    // and while a change runs; otherwise it acts right after the answer (after the
    // start-up when it comes during it).
    platform::InstanceReply HandleRequest(platform::InstanceRequest request);

    // What the user can ask for.
    // NoAnswer: the set's folder or archive did not answer in time, and the change was given
    // up (logged).
    enum class ChangeResult { Changed, NoPicture, NotShown, Busy, NoAnswer };
    // The next picture of the current set in the selected order.
    ChangeResult ChangeNow();
    // The panic wallpaper at once, and no periodic change after it. True when the desktop
    // took the picture.
    bool Panic();
    // A picture of the current set: SetFolder + name (for an archive set a member name).
    void SetWallpaper(const QString &path);
    // The wallpaper shown before the one shown now, again (pictures that are gone are passed
    // over); repeated, it walks further back. The next change in name or date order goes on
    // from it.
    ChangeResult Back();
    // Lists the current set into State().PictureList as BuildPictureList does, read where a
    // folder that stops answering holds up only that read; false (and an empty list) when it
    // did not answer in time.
    bool ListSet(int order) { return ListSet(m_state, order, *m_messages); }
    // `read` of the current set's folder or archive for a window (the browser's listing, its
    // cache files), read as ListSet reads, with the session busy meanwhile: false when it did
    // not answer in time (logged). `read` must own all it touches: it may outlive the call.
    bool ReadSet(std::function<void()> read, const QString &what);
    // False while a read of a set given up on has not come back.
    bool SetFolderAnswering() const { return !m_reader.Stuck(); }
    // What was shown, kept in the data folder (null before the tidying up).
    const WallpaperHistory *History() const { return m_history.get(); }

    // Never again: the picture shown now (the last one this program set) leaves its set's
    // rotation for good; the file stays. Then the next picture is shown. False when no
    // picture of a set is shown.
    bool ExcludeShown();

    // Pause and resume: the periodic change's stored switch, which the main window's check
    // box shows; resumed, the period counts from now.
    void SetPeriodicChange(bool on);
    // The monitors changed: the pictures shown are fitted again to them (none chosen anew).
    void RefitToMonitors();

    // The periodic change, asked at every tick while it is switched on: changes when the
    // interval (the text of the interval box) has passed since the last change and no change
    // runs. True when it changed (or tried to: an empty set is tried again a full interval
    // later, not at every tick).
    bool ChangeIfDue(const QString &intervalText);
    // The period counts from now (the periodic change was just switched on).
    void RestartPeriod() { m_lastChangeTime = m_clock(); }
    qint64 LastChangeTime() const { return m_lastChangeTime; }
    void SetLastChangeTime(qint64 ms) { m_lastChangeTime = ms; }

    // The selected change order (0 random, 1 name, 2 date).
    void SetCurrentOrder(int order) { m_currentOrder = order; }
    // Windows that know of a change under way the session did not start (the main window,
    // disabled, shows one) say so here.
    void SetBusyCheck(std::function<bool()> busy) { m_busyCheck = std::move(busy); }

    // WallpaperListener
    void WallpaperShown(const QString &caption, const QString &trayTip) override;
    void EnableTimer() override;
    // ChangeHost
    bool ChangeRunning() const override;
    void BeginChange() override;
    void EndChange() override;
    int CurrentOrder() const override { return m_currentOrder; }
    void PictureSet() override;
    void ListPictures(SharedState &state, int order, MessageSink &messages) override
    {
        ListSet(state, order, messages);
    }
    // FileSetHost
    void SelectOrder(int order) override;
    bool SettingsDialogVisible() const override { return false; }

Q_SIGNALS:
    // The desktop shows a new wallpaper: the name caption ("&" doubled; "" for none) and the
    // tray tip.
    void wallpaperShown(const QString &caption, const QString &trayTip);
    void changeBegan();
    void changeEnded();
    // A wait the user should see (the panic wallpaper being applied).
    void waitBegan();
    void waitEnded();
    // A set made current selects its default order.
    void orderSelected(int order);
    // The periodic change may run again / stops (the panic wallpaper).
    void periodicResumed();
    void periodicStopped();
    // The periodic change was switched on or off (pause and resume).
    void periodicChangeSwitched(bool on);
    void showMainWindowRequested();
    void showBrowserRequested();
    void showSettingsRequested();
    // The settings dialog is open and a later start asked to see the program or the dialog.
    void raiseSettingsRequested();
    void quitRequested();
    // The desktop did not take a picture (a desktop command failed): the words to show the
    // user. Once per kind of failure in a run; every failure is logged besides.
    void desktopFailed(const QString &message);

private:
    // `desktop` (or the one of this session) with its failures told through desktopFailed.
    std::unique_ptr<platform::DesktopService> TellingFailures(
        std::unique_ptr<platform::DesktopService> desktop);
    // The desktop's failures noted on its thread, told here (queued by name).
    Q_INVOKABLE void TellDesktopFailures();
    void RunRequest(platform::InstanceRequest request);
    // The picture about to be set, so that it enters the history once the desktop shows it.
    // `record`: it enters the history (not when Back shows it again).
    void NoteComing(const QString &path, bool record = true);
    int ListIndexOf(const QString &picture);
    bool ListSet(SharedState &state, int order, MessageSink &messages);
    // Pictures of the current set (as the engine takes them) shown through copies out of the
    // set, made where a folder that stops answering holds up only that copy.
    void ShowFromSet(const QStringList &paths);

    SharedState m_state;
    std::unique_ptr<MessageSink> m_ownMessages;
    MessageSink *m_messages;
    WallpaperEngine m_engine;
    SetReader m_reader;
    std::unique_ptr<platform::SingleInstance> m_instance;
    platform::InstanceServer *m_server = nullptr;
    MonitorWatcher *m_monitors = nullptr;
    ChangeClock m_clock;
    std::mt19937_64 m_random;
    std::function<bool()> m_busyCheck;
    QList<platform::InstanceRequest> m_pendingRequests;
    // Desktop failures not told yet; written on the desktop's thread.
    std::mutex m_failuresMutex;
    QStringList m_failures;
    std::unique_ptr<WallpaperHistory> m_history;
    // The set (SetSpec text) and picture set last and not yet shown; empty for none.
    QString m_comingSpec;
    QString m_comingPicture;
    bool m_comingRecorded = false;
    qint64 m_lastChangeTime = 0; // monotonic milliseconds
    int m_currentOrder = 0;
    bool m_started = false;
    bool m_tidied = false;
    bool m_startupDone = false;
    bool m_changeRunning = false;
    // What the change under way has done so far.
    bool m_pictureSet = false;
    bool m_shown = false;
    bool m_noAnswer = false; // a read of the set was given up
};
