// SPDX-License-Identifier: MIT
#include "app/appsession.h"

#include <cstdio>
#include <utility>

#include <QTime>
#include <QTimer>

#include "core/settings.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/settingsstore.h"
#include "platform/singleinstance.h"
#include "sources/archivemember.h"
#include "sources/picturelist.h"

using platform::InstanceReply;
using platform::InstanceRequest;

namespace {

// Until a window gives the session its message boxes, and for good in a change without
// windows (cron, a hotkey): nobody may be there to answer a box, so the words it would show
// go to standard error.
class StandardErrorMessages final : public MessageSink
{
public:
    void Critical(const QString &text) override { Print(text); }
    void Warning(const QString &text) override { Print(text); }

private:
    static void Print(const QString &text)
    {
        std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
        std::fflush(stderr);
    }
};

} // namespace

AppSession::AppSession(Options options, QObject *parent)
    : QObject(parent),
      m_ownMessages(std::make_unique<StandardErrorMessages>()),
      m_messages(m_ownMessages.get()),
      m_engine(m_state, *this, std::move(options.desktop)),
      m_instance(std::move(options.instance)),
      m_clock(options.clock ? std::move(options.clock) : ChangeClock(&MonotonicMilliseconds))
{
}

AppSession::~AppSession() = default;

void AppSession::SetMessages(MessageSink *messages)
{
    m_messages = messages ? messages : m_ownMessages.get();
}

bool AppSession::StartUp()
{
    if (m_started)
        return true;
    if (!m_instance)
        m_instance = std::make_unique<platform::SingleInstance>();
    if (!m_instance->tryAcquire())
        return false;
    m_started = true;
    // Later starts hand their requests over from now on; those that come during the
    // start-up wait for its end.
    m_server = new platform::InstanceServer(
        [this](InstanceRequest request) { return HandleRequest(request); }, this);
    m_server->listen(platform::InstanceSocketPath());
    TidyUp();
    return true;
}

void AppSession::TidyUp()
{
    if (m_tidied)
        return;
    m_tidied = true;
    // Only as the one instance: what an interrupted run left behind goes, and a settings file
    // this program did not write is set aside before anything reads it.
    sources::RemoveLeftovers(platform::WorkFolder());
    const QString setAside = platform::SetAsideOversizedStore();
    if (!setAside.isEmpty())
        m_messages->Warning(QStringLiteral("設定ファイルが壊れているため、") + setAside
                            + QStringLiteral(" に移して、既定の設定で起動します。"));

    m_random.seed(static_cast<std::uint64_t>(QTime::currentTime().msecsSinceStartOfDay()));
    m_lastChangeTime = m_clock();
    m_state.LastIndex = -1;
    m_state.WindowsDir = platform::WindowsDir();
    m_state.WorkFolder = platform::WorkFolder();
}

int AppSession::MakeSetCurrent(bool moveOnToPictures)
{
    FileSetModel sets;
    int current = sets.Load(m_state.WindowsDir);
    if (current < 0)
        return -1;
    sets.ApplyCurrentSet(current, m_state, *this, *m_messages);
    if (!moveOnToPictures)
        return current;
    const int count = sets.rowCount();
    for (int step = 0; step < count; ++step) {
        const int next = (current + 1) % count;
        if (next != current) {
            current = next;
            sets.ApplyCurrentSet(current, m_state, *this, *m_messages);
        }
        BuildPictureList(m_state, OrderRandom, *m_messages);
        const bool found = m_state.PictureCount() >= 1;
        m_state.ReleasePictureList();
        if (found)
            break;
    }
    return current;
}

void AppSession::FinishStartUp()
{
    m_startupDone = true;
    if (m_pendingRequests.isEmpty())
        return;
    QTimer::singleShot(0, this, [this] {
        const auto pending = std::exchange(m_pendingRequests, {});
        for (const auto request : pending)
            HandleRequest(request);
    });
}

QString AppSession::ServerName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

InstanceReply AppSession::HandleRequest(InstanceRequest request)
{
    if (!m_startupDone) {
        m_pendingRequests.append(request);
        return InstanceReply::Done;
    }
    // A start that only asks to see the program finds the open settings dialog instead:
    // started from a launcher, a refusal on standard error would show nothing at all.
    if (m_state.SettingsOpen && !ChangeRunning()
        && (request == InstanceRequest::Show || request == InstanceRequest::Settings)) {
        Q_EMIT raiseSettingsRequested();
        return InstanceReply::Done;
    }
    // As tray clicks are: nothing else while the settings dialog is open or a change runs.
    if (m_state.SettingsOpen || ChangeRunning())
        return InstanceReply::Busy;
    // After the answer: the settings dialog runs a modal loop of its own.
    QTimer::singleShot(0, this, [this, request] { RunRequest(request); });
    return InstanceReply::Done;
}

void AppSession::RunRequest(InstanceRequest request)
{
    if (m_state.SettingsOpen || ChangeRunning())
        return;
    switch (request) {
    case InstanceRequest::Show:
        Q_EMIT showMainWindowRequested();
        break;
    case InstanceRequest::Next:
        ChangeNow();
        break;
    case InstanceRequest::Panic:
        Panic();
        break;
    case InstanceRequest::Settings:
        Q_EMIT showSettingsRequested();
        break;
    case InstanceRequest::Browse:
        Q_EMIT showBrowserRequested();
        break;
    case InstanceRequest::Quit:
        Q_EMIT quitRequested();
        break;
    }
}

AppSession::ChangeResult AppSession::ChangeNow()
{
    if (ChangeRunning())
        return ChangeResult::Busy;
    m_pictureSet = false;
    m_shown = false;
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    ::ChangeToNextWallpaper(
        m_state, *this, *m_messages,
        [this](const QString &path) { m_engine.SetWallpaper(path, FitOptionsSetting()); },
        [this, &uniform] { return uniform(m_random); });
    if (!m_pictureSet)
        return ChangeResult::NoPicture;
    return m_shown ? ChangeResult::Changed : ChangeResult::NotShown;
}

bool AppSession::Panic()
{
    m_shown = false;
    Q_EMIT waitBegan();
    m_engine.ApplyWallpaper(PanicFileSetting().trimmed(), FitOptionsSetting());
    Q_EMIT periodicStopped();
    Q_EMIT waitEnded();
    return m_shown;
}

void AppSession::SetWallpaper(const QString &path)
{
    m_engine.SetWallpaper(path, FitOptionsSetting());
}

bool AppSession::ChangeIfDue(const QString &intervalText)
{
    if (m_state.SettingsOpen || !IntervalCanRun(intervalText))
        return false;
    const double minutes = NumericValue(intervalText);
    if (!PeriodElapsed(minutes, m_lastChangeTime, m_clock()) || ChangeRunning())
        return false;
    ChangeNow();
    // Also when no picture was found: an empty set or a broken archive is tried again after a
    // full interval, not at every tick.
    m_lastChangeTime = m_clock();
    return true;
}

void AppSession::WallpaperShown(const QString &caption, const QString &trayTip)
{
    // The engine names the picture only once the desktop has it.
    m_shown = true;
    Q_EMIT wallpaperShown(caption, trayTip);
}

void AppSession::EnableTimer()
{
    Q_EMIT periodicResumed();
}

bool AppSession::ChangeRunning() const
{
    return m_changeRunning || (m_busyCheck && m_busyCheck());
}

void AppSession::BeginChange()
{
    m_changeRunning = true;
    Q_EMIT changeBegan();
}

void AppSession::EndChange()
{
    m_changeRunning = false;
    Q_EMIT changeEnded();
}

void AppSession::PictureSet()
{
    m_pictureSet = true;
    m_lastChangeTime = m_clock();
}

void AppSession::SelectOrder(int order)
{
    if (!ChangeOrderFromNumber(order))
        return;
    m_currentOrder = order;
    Q_EMIT orderSelected(order);
}
