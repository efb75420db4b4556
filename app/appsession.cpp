// SPDX-License-Identifier: MIT
#include "app/appsession.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTime>
#include <QTimer>

#include "app/changehook.h"
#include "core/settings.h"
#include "core/strings.h"
#include "platform/desktop.h"
#include "platform/heap.h"
#include "platform/paths.h"
#include "platform/settingsstore.h"
#include "platform/singleinstance.h"
#include "platform/winini.h"
#include "sources/archivemember.h"
#include "sources/exclusions.h"
#include "sources/picturelist.h"
#include "sources/setsource.h"

using platform::InstanceReply;
using platform::InstanceRequest;

Q_LOGGING_CATEGORY(lcSession, "vorelt.session", QtWarningMsg)

namespace {

const QString HistoryFileName = QStringLiteral("history.json");
// Where a change's pictures are copied out of their set, inside the data folder.
const QString CopiesFolderName = QStringLiteral(".from-set/");

// A listing's messages, in their order, to be shown on the interface thread.
struct ListedSet
{
    std::vector<PictureEntry> pictures;
    QList<std::pair<bool, QString>> messages; // critical?, text
};

class CollectedMessages final : public MessageSink
{
public:
    void Critical(const QString &text) override { messages.append({true, text}); }
    void Warning(const QString &text) override { messages.append({false, text}); }
    QList<std::pair<bool, QString>> messages;
};

// `from` copied to `to` a block at a time, each block telling the reader the read moves on;
// nothing at `to` when it could not be copied whole.
bool CopyTelling(const QString &from, const QString &to)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    bool whole = true;
    for (;;) {
        const qint64 got = source.read(block.data(), block.size());
        if (got == 0)
            break;
        if (got < 0 || target.write(block.constData(), got) != got) {
            whole = false;
            break;
        }
        NoteSetReadProgress();
    }
    if (!target.flush())
        whole = false;
    target.close();
    if (!whole)
        QFile::remove(to);
    return whole;
}

// Copies `paths` (pictures of the set `state` describes, as the engine takes them) into the
// data folder, each under its own file name in a folder of its own; the copies of earlier
// changes go, except those in `keep` (the copies the desktop shows now). Archive
// members are extracted. A picture that cannot be copied gets a path where no file is, which
// the engine refuses as it refuses a picture it cannot read.
QStringList CopyOutOfSet(const SharedState &state, const QStringList &paths, const QStringList &keep)
{
    const QString copies = state.WorkFolder + CopiesFolderName;
    if (!platform::MakePrivateFolder(state.WorkFolder))
        qCWarning(lcSession) << "cannot make the work folder" << state.WorkFolder;
    QDirIterator earlier(copies, QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (earlier.hasNext()) {
        const QString file = earlier.next();
        if (!keep.contains(file))
            QFile::remove(file);
    }
    QStringList files;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths[i];
        ProbeSetRead(path);
        // Two folders per monitor, so that the copy the profile names is never overwritten.
        QString place = copies + QString::number(i) + QLatin1Char('a');
        if (std::any_of(keep.cbegin(), keep.cend(),
                        [&place](const QString &kept) { return kept.startsWith(place + QLatin1Char('/')); }))
            place.back() = QLatin1Char('b');
        place += QLatin1Char('/');
        QDir().mkpath(place);
        const QString name = FileNamePart(path);
        QString target = place + name;
        bool copied = false;
        if (state.SetIsArchive) {
            target = ShownMemberName(target);
            const sources::ExtractedMember extracted(state.SetFolder + state.SetArchiveName,
                                                     ArchiveMemberOf(state, path), state.WorkFolder,
                                                     QStringLiteral("wallpaper%1").arg(i));
            copied = !extracted.Path().isEmpty() && QFile::rename(extracted.Path(), target);
        } else {
            copied = CopyTelling(path, target);
        }
        if (!copied)
            qCInfo(lcSession) << "cannot copy" << path << "out of its set";
        files.append(target);
    }
    return files;
}

// A history entry can be shown again while its file, or its archive, is still there.
bool PictureStillThere(const HistoryEntry &entry)
{
    const SetSpec spec = SetSpec::Parse(entry.setSpec);
    if (spec.IsArchive())
        return QFileInfo(spec.Folder() + spec.ArchiveName()).isFile();
    return QFileInfo(spec.Folder() + entry.picture).isFile();
}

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
      m_engine(m_state, *this, TellingFailures(std::move(options.desktop))),
      m_reader(options.setAnswerMs.value_or(SetAnswerLimitMs)),
      m_instance(std::move(options.instance)),
      m_clock(options.clock ? std::move(options.clock) : ChangeClock(&MonotonicMilliseconds))
{
}

AppSession::~AppSession() = default;

std::unique_ptr<platform::DesktopService> AppSession::TellingFailures(
    std::unique_ptr<platform::DesktopService> desktop)
{
    if (!desktop)
        desktop = platform::DesktopService::ForSession();
    // Told on the desktop's own thread: the signal goes out on this one. The service ends
    // its thread before the session is gone, and a call still queued then is dropped.
    // The message crosses under a mutex of ours and the event that wakes this thread carries
    // nothing, so ThreadSanitizer sees the hand-over.
    desktop->SetFailureReport([this](const platform::DesktopFailure &failure) {
        {
            const std::lock_guard<std::mutex> guard(m_failuresMutex);
            m_failures.append(platform::DesktopFailureMessage(failure));
        }
        QMetaObject::invokeMethod(this, "TellDesktopFailures", Qt::QueuedConnection);
    });
    return desktop;
}

void AppSession::TellDesktopFailures()
{
    QStringList failures;
    {
        const std::lock_guard<std::mutex> guard(m_failuresMutex);
        failures.swap(m_failures);
    }
    for (const QString &message : std::as_const(failures))
        Q_EMIT desktopFailed(message);
}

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
    // The program that stays running keeps its wallpaper fitted to the monitors there are.
    m_monitors = new MonitorWatcher(1000, this);
    connect(m_monitors, &MonitorWatcher::layoutSettled, this, &AppSession::RefitToMonitors);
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
    m_history = std::make_unique<WallpaperHistory>(m_state.WorkFolder + HistoryFileName);
    m_history->Load();
}

void AppSession::ShowRecordedWallpaper()
{
    m_engine.ShowRecordedWallpaper();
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
        const bool answered = ListSet(m_state, OrderRandom, *m_messages);
        const bool found = m_state.PictureCount() >= 1;
        m_state.ReleasePictureList();
        // A set that does not answer stays current: the next sets would wait for it too.
        if (found || !answered)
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
    case InstanceRequest::Pause:
        SetPeriodicChange(false);
        break;
    case InstanceRequest::Resume:
        SetPeriodicChange(true);
        break;
    case InstanceRequest::Previous:
        Back();
        break;
    case InstanceRequest::Exclude:
        ExcludeShown();
        break;
    }
}

AppSession::ChangeResult AppSession::ChangeNow()
{
    if (ChangeRunning())
        return ChangeResult::Busy;
    m_pictureSet = false;
    m_shown = false;
    m_noAnswer = false;
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const int monitors = PerMonitorWallpaperSetting() ? m_engine.MonitorCount() : 1;
    if (monitors > 1)
        // The primary monitor's picture (the first) is the one the history keeps.
        ::ChangeToNextWallpapers(
            m_state, *this, *m_messages, monitors,
            [this](const QStringList &paths) {
                if (!paths.isEmpty())
                    NoteComing(paths.first());
                ShowFromSet(paths);
            },
            [this, &uniform] { return uniform(m_random); });
    else
        ::ChangeToNextWallpaper(
            m_state, *this, *m_messages,
            [this](const QString &path) {
                NoteComing(path);
                ShowFromSet({path});
            },
            [this, &uniform] { return uniform(m_random); });
    if (m_noAnswer)
        return ChangeResult::NoAnswer;
    if (!m_pictureSet)
        return ChangeResult::NoPicture;
    return m_shown ? ChangeResult::Changed : ChangeResult::NotShown;
}

bool AppSession::Panic()
{
    m_shown = false;
    NoteComing(QString());
    Q_EMIT waitBegan();
    m_engine.ApplyWallpaper(PanicFileSetting().trimmed(), FitOptionsSetting());
    Q_EMIT periodicStopped();
    Q_EMIT waitEnded();
    return m_shown;
}

void AppSession::RefitToMonitors()
{
    if (ChangeRunning())
        return;
    m_engine.Refit(FitOptionsSetting(), PerMonitorWallpaperSetting());
}

void AppSession::SetWallpaper(const QString &path)
{
    // Nothing else starts while the picture is copied out of its set.
    const bool wasRunning = std::exchange(m_changeRunning, true);
    const auto restore = qScopeGuard([this, wasRunning] { m_changeRunning = wasRunning; });
    NoteComing(path);
    ShowFromSet({path});
}

void AppSession::NoteComing(const QString &path, bool record)
{
    m_comingRecorded = record;
    if (path.isEmpty()) {
        m_comingSpec.clear();
        m_comingPicture.clear();
        return;
    }
    m_comingSpec = SetSpec::Current(m_state).Text();
    m_comingPicture = path.startsWith(m_state.SetFolder) ? path.mid(m_state.SetFolder.size())
                                                         : FileNamePart(path);
}

bool AppSession::ListSet(SharedState &state, int order, MessageSink &messages)
{
    state.ReleasePictureList();
    // Nothing else starts while the listing is waited for (tray clicks and later starts are
    // answered as busy), also when no change is under way.
    const bool wasRunning = std::exchange(m_changeRunning, true);
    const auto restore = qScopeGuard([this, wasRunning] { m_changeRunning = wasRunning; });
    SharedState set = state;
    const std::optional<ListedSet> listed = m_reader.Read<ListedSet>(
        [set, order]() mutable {
            CollectedMessages collected;
            BuildPictureList(set, order, collected);
            return ListedSet{std::move(set.PictureList), std::move(collected.messages)};
        },
        QStringLiteral("listing ") + set.SetFolder + set.SetArchiveName);
    if (!listed) {
        m_noAnswer = true;
        return false;
    }
    for (const auto &[critical, text] : listed->messages) {
        if (critical)
            messages.Critical(text);
        else
            messages.Warning(text);
    }
    state.PictureList = listed->pictures;
    return true;
}

bool AppSession::ReadSet(std::function<void()> read, const QString &what)
{
    // As for a listing: nothing else starts while the read is waited for.
    const bool wasRunning = std::exchange(m_changeRunning, true);
    const auto restore = qScopeGuard([this, wasRunning] { m_changeRunning = wasRunning; });
    return m_reader
        .Read<bool>(
            [read = std::move(read)] {
                read();
                return true;
            },
            what)
        .has_value();
}

void AppSession::ShowFromSet(const QStringList &paths)
{
    const SharedState set = m_state;
    // The copies shown now stay until this change has shown its own: a change given up
    // leaves the desktop, and a refit after a monitor change, with them.
    const QStringList keep = m_engine.ShownFiles() << platform::RecordedWallpaper();
    const std::optional<QStringList> copies = m_reader.Read<QStringList>(
        [set, paths, keep] { return CopyOutOfSet(set, paths, keep); },
        QStringLiteral("reading ") + paths.join(QStringLiteral(", ")));
    if (!copies) {
        m_noAnswer = true;
        NoteComing(QString());
        return;
    }
    m_engine.SetCopiedWallpapers(*copies, FitOptionsSetting(), set.SetIsArchive ? QStringList() : paths);
}

int AppSession::ListIndexOf(const QString &picture)
{
    ListSet(m_state, m_currentOrder, *m_messages);
    int found = -1;
    for (std::size_t i = 0; i < m_state.PictureList.size(); ++i) {
        if (m_state.PictureList[i].name == picture) {
            found = int(i);
            break;
        }
    }
    m_state.ReleasePictureList();
    return found;
}

AppSession::ChangeResult AppSession::Back()
{
    if (ChangeRunning())
        return ChangeResult::Busy;
    if (!m_history)
        return ChangeResult::NoPicture;
    m_noAnswer = false;
    const std::optional<HistoryEntry> entry =
        m_history->StepBack([this](const HistoryEntry &earlier) {
            // Where the set does not answer, the walk stops: the change is given up below.
            if (m_noAnswer)
                return true;
            const std::optional<bool> there = m_reader.Read<bool>(
                [earlier] { return PictureStillThere(earlier); },
                QStringLiteral("looking for ") + earlier.picture);
            m_noAnswer = !there;
            return there.value_or(true);
        });
    if (m_noAnswer)
        return ChangeResult::NoAnswer;
    if (!entry) {
        qCInfo(lcSession) << "no earlier wallpaper to go back to";
        return ChangeResult::NoPicture;
    }
    BeginChange();
    m_shown = false;
    const SetSpec current = SetSpec::Current(m_state);
    const SetSpec spec = SetSpec::Parse(entry->setSpec);
    if (spec.Text() == current.Text()) {
        // Shown again, it is not shown anew: the history keeps its place in the walk.
        NoteComing(m_state.SetFolder + entry->picture, false);
        ShowFromSet({m_state.SetFolder + entry->picture});
        // The next change in name or date order goes on from this picture.
        m_state.LastIndex = ListIndexOf(entry->picture);
    } else {
        // A picture of another set: shown from that set, the current set stays.
        spec.MakeCurrent(m_state);
        NoteComing(m_state.SetFolder + entry->picture, false);
        ShowFromSet({m_state.SetFolder + entry->picture});
        current.MakeCurrent(m_state);
        m_state.LastIndex = -1;
    }
    m_lastChangeTime = m_clock();
    EndChange();
    if (m_noAnswer)
        return ChangeResult::NoAnswer;
    return m_shown ? ChangeResult::Changed : ChangeResult::NotShown;
}

bool AppSession::ExcludeShown()
{
    if (ChangeRunning() || !m_history || m_history->Position() < 0)
        return false;
    const HistoryEntry shown = m_history->Entries()[std::size_t(m_history->Position())];
    sources::ExcludedPictures excluded = sources::ExcludedPictures::Load(m_state.WorkFolder);
    excluded.Add(shown.setSpec, shown.picture);
    if (!excluded.Save(m_state.WorkFolder)) {
        m_messages->Warning(QStringLiteral("表示しない壁紙を記録できませんでした。"));
        return false;
    }
    qCInfo(lcSession) << "excluded for good:" << shown.picture << "of" << shown.setSpec;
    // Away from the desktop at once, when it belongs to the current set: in name or date
    // order the picture that followed it in the list comes next.
    if (shown.setSpec != SetSpec::Current(m_state).Text())
        return true;
    if (m_currentOrder == OrderRandom) {
        m_state.LastIndex = -1;
    } else if (m_state.LastIndex >= 0 && --m_state.LastIndex < 0) {
        ListSet(m_state, m_currentOrder, *m_messages);
        m_state.LastIndex = m_state.PictureCount() - 1;
        m_state.ReleasePictureList();
    }
    ChangeNow();
    return true;
}

void AppSession::SetPeriodicChange(bool on)
{
    SavePeriodicChangeSetting(on);
    if (on)
        RestartPeriod();
    Q_EMIT periodicChangeSwitched(on);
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
    if (!m_comingPicture.isEmpty()) {
        if (m_history && m_comingRecorded) {
            // The data folder may have been removed while the program runs.
            platform::MakePrivateFolder(m_state.WorkFolder);
            m_history->Add({m_comingSpec, m_comingPicture, QDateTime::currentDateTimeUtc()});
        }
        const SetSpec spec = SetSpec::Parse(m_comingSpec);
        StartChangeHook(platform::RecordedWallpaper(),
                        spec.Folder() + spec.ArchiveName()
                            + (spec.IsArchive() ? QStringLiteral("/") : QString()) + m_comingPicture);
    }
    NoteComing(QString());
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
    // The decode's buffers are freed by now: their pages go back instead of staying with
    // the program until the next change.
    platform::ReturnFreedMemory();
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
