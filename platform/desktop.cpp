// SPDX-License-Identifier: MIT
#include "platform/desktop.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "platform/desktopbackends.h"
#include "platform/paths.h"
#include "platform/screen.h"
#include "platform/winini.h"

namespace platform {

namespace {

// No desktop to set: the profile record is all there is.
class NullBackend : public DesktopBackend
{
public:
    bool Apply(const QString &, const QImage &) override { return false; }
};

// The numbers this program gives stay far below this (one change a minute for a million
// years); a file named with a larger or otherwise written number is not one of ours.
constexpr qint64 MaxDesktopNumber = Q_INT64_C(1000000000000);
const QString DesktopPrefix = QStringLiteral("desktop-");
const QString DesktopSuffix = QStringLiteral(".bmp");

// The n of desktop-<n>.bmp as this program writes it (1 to MaxDesktopNumber, plain digits), or 0.
qint64 DesktopNumber(const QString &name)
{
    const QString digits = name.mid(DesktopPrefix.size(),
                                    name.size() - DesktopPrefix.size() - DesktopSuffix.size());
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    return ok && n >= 1 && n <= MaxDesktopNumber && QString::number(n) == digits ? n : 0;
}

// desktop-<n>.bmp in the work folder: a new name per change for desktops that cache by path.
QString FreshDesktopFile(const QString &source)
{
    QDir folder(WorkFolder());
    QStringList existing;
    qint64 newest = 0;
    QList<qint64> numbers;
    for (const QString &name : folder.entryList({DesktopPrefix + QLatin1Char('*') + DesktopSuffix}, QDir::Files)) {
        const qint64 n = DesktopNumber(name);
        if (n == 0)
            continue;
        existing.append(name);
        numbers.append(n);
        newest = std::max(newest, n);
    }
    // Past the largest number, start again at 1: the two files kept are never 1 and 2 then.
    const qint64 next = newest < MaxDesktopNumber ? newest + 1 : 1;
    const QString target = folder.filePath(DesktopPrefix + QString::number(next) + DesktopSuffix);
    bool made = false;
    if (source.isEmpty()) {
        QImage black(1, 1, QImage::Format_RGB32);
        black.fill(Qt::black);
        made = black.save(target, "BMP");
    } else {
        // A hard link costs nothing; a copy where the picture lies on another file system.
        made = ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0
               || QFile::copy(source, target);
    }
    if (!made) {
        QFile::remove(target);
        return {};
    }
    // Keep the one shown until now (the desktop may still read it) and the new one.
    for (int i = 0; i < existing.size(); ++i) {
        if (numbers[i] != newest)
            folder.remove(existing[i]);
    }
    return target;
}

const QString OutputPrefix = QStringLiteral("output-");

// output-<n>-<i>.bmp in the work folder, one per picture, under a new n per change; the
// files of the change before stay (the desktop may still read them), older ones go. Empty
// when one could not be written.
QStringList FreshOutputFiles(const QList<QImage> &pictures)
{
    QDir folder(WorkFolder());
    const QStringList names = folder.entryList({OutputPrefix + QLatin1Char('*') + DesktopSuffix}, QDir::Files);
    const auto number = [](const QString &name) {
        const qint64 n = name.mid(OutputPrefix.size()).section(QLatin1Char('-'), 0, 0).toLongLong();
        return n >= 1 && n <= MaxDesktopNumber ? n : 0;
    };
    qint64 newest = 0;
    for (const QString &name : names)
        newest = std::max(newest, number(name));
    const qint64 next = newest < MaxDesktopNumber ? newest + 1 : 1;
    QStringList files;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        files.append(folder.filePath(OutputPrefix + QStringLiteral("%1-%2").arg(next).arg(i) + DesktopSuffix));
        if (!pictures[i].save(files.last(), "BMP")) {
            for (const QString &file : files)
                QFile::remove(file);
            return {};
        }
    }
    for (const QString &name : names) {
        if (number(name) != newest && number(name) != next)
            folder.remove(name);
    }
    return files;
}

} // namespace

QString DesktopFailureMessage(const DesktopFailure &failure)
{
    const QString &what = failure.what;
    QString detail;
    switch (failure.kind) {
    case DesktopFailure::Kind::NotStarted:
        detail = what + QStringLiteral(" を起動できませんでした");
        break;
    case DesktopFailure::Kind::ExitCode:
        detail = what + QStringLiteral(" が終了コード ") + QString::number(failure.exitCode)
                 + QStringLiteral(" を返しました");
        break;
    case DesktopFailure::Kind::TimedOut:
        detail = what + QStringLiteral(" が時間内に終わらなかったため、止めました");
        break;
    case DesktopFailure::Kind::Crashed:
        detail = what + QStringLiteral(" が異常終了しました");
        break;
    case DesktopFailure::Kind::BusCall:
        detail = what + QStringLiteral(" への D-Bus の呼び出しが失敗しました");
        break;
    case DesktopFailure::Kind::Refused:
        detail = DesktopKindName(failure.desktop) + QStringLiteral(" のデスクトップ");
        break;
    }
    return QStringLiteral("デスクトップが壁紙を受け付けませんでした（") + detail
           + QStringLiteral("）。");
}

// Passes every call on, noting the first one of an apply that failed: the backends only say
// whether the desktop took the picture, and the user is told what did not work.
class DesktopService::FailureWatch final : public DesktopRunner
{
public:
    explicit FailureWatch(DesktopRunner &runner) : m_runner(runner) {}

    // What failed first since the last call; nothing when every command went well.
    std::optional<DesktopFailure> Take() { return std::exchange(m_first, std::nullopt); }

    Result Run(const QString &program, const QStringList &arguments) override
    {
        Result result = m_runner.Run(program, arguments);
        if (!result.finished) {
            Note(result.stop == Stop::TimedOut  ? DesktopFailure::Kind::TimedOut
                 : result.stop == Stop::Crashed ? DesktopFailure::Kind::Crashed
                                                : DesktopFailure::Kind::NotStarted,
                 program);
        } else if (result.exitCode != 0) {
            Note(DesktopFailure::Kind::ExitCode, program, result.exitCode);
        }
        return result;
    }
    qint64 StartDetached(const QString &program, const QStringList &arguments) override
    {
        const qint64 pid = m_runner.StartDetached(program, arguments);
        if (pid <= 0)
            Note(DesktopFailure::Kind::NotStarted, program);
        return pid;
    }
    bool Terminate(qint64 pid, const QString &programName) override
    {
        return m_runner.Terminate(pid, programName);
    }
    bool CallDBus(const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments,
                  QVariantList *reply) override
    {
        const bool answered = m_runner.CallDBus(service, path, interface, method, arguments, reply);
        if (!answered)
            Note(DesktopFailure::Kind::BusCall, service);
        return answered;
    }

private:
    void Note(DesktopFailure::Kind kind, const QString &what, int exitCode = 0)
    {
        if (m_first)
            return;
        DesktopFailure failure;
        failure.kind = kind;
        failure.what = what;
        failure.exitCode = exitCode;
        m_first = failure;
    }

    DesktopRunner &m_runner;
    std::optional<DesktopFailure> m_first;
};

std::unique_ptr<DesktopBackend> CreateDesktopBackend(DesktopKind kind, DesktopRunner &runner)
{
    switch (kind) {
    case DesktopKind::X11:
        return CreateX11Backend();
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate:
        return CreateGSettingsBackend(kind, runner);
    case DesktopKind::Plasma:
        return CreatePlasmaBackend(runner);
    case DesktopKind::Xfce:
        return CreateXfceBackend(runner);
    case DesktopKind::Lxqt:
        return CreateLxqtBackend(runner);
    case DesktopKind::Lxde:
        return CreateLxdeBackend(runner);
    case DesktopKind::Sway:
        return CreateSwayBackend(runner);
    case DesktopKind::None:
        break;
    }
    return std::make_unique<NullBackend>();
}

// One thread and one waiting apply: whoever asks replaces the apply that has not started.
class DesktopService::ApplyThread
{
public:
    ApplyThread()
    {
        m_thread.reset(QThread::create([this] { Loop(); }));
        m_thread->setObjectName(QStringLiteral("desktop apply"));
        m_thread->start();
    }
    ~ApplyThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread->wait();
    }

    void Post(std::function<void()> apply)
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting = std::move(apply);
        }
        m_wake.notify_all();
    }

    bool WaitForIdle(int ms)
    {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return !m_waiting && !m_busy; });
    }

private:
    void Loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_waiting || m_stopping; });
            if (!m_waiting)
                return; // stopping, with nothing left to apply
            std::function<void()> apply = std::move(*m_waiting);
            m_waiting.reset();
            m_busy = true;
            lock.unlock();
            apply();
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<std::function<void()>> m_waiting;
    bool m_busy = false;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

DesktopService::DesktopService(DesktopKind kind, std::unique_ptr<DesktopRunner> runner)
    : m_kind(kind),
      m_runner(runner ? std::move(runner) : std::make_unique<DesktopRunner>()),
      m_watch(std::make_unique<FailureWatch>(*m_runner)),
      m_backend(CreateDesktopBackend(kind, *m_watch)),
      m_spans(m_backend->ShowsSpanned())
{
    // Bare X11 draws the pixels itself, through its own display connection, while the
    // picture is decoded on this thread; every other desktop waits on another program.
    if (kind != DesktopKind::None && kind != DesktopKind::X11)
        m_thread = std::make_unique<ApplyThread>();
}

DesktopService::~DesktopService()
{
    // The thread first: it still uses the backend and the runner.
    m_thread.reset();
}

bool DesktopService::WaitForIdle(int ms)
{
    return !m_thread || m_thread->WaitForIdle(ms);
}

std::unique_ptr<DesktopService> DesktopService::ForSession()
{
    return std::make_unique<DesktopService>(DetectDesktop().kind, std::make_unique<DesktopRunner>());
}

bool DesktopService::SetDeskWallpaper(const QString &file)
{
    if (!RecordWallpaper(file)) {
        qCWarning(lcDesktop) << "could not record the wallpaper in" << WinIniPath()
                             << "- the desktop is left as it was";
        return false;
    }
    ShowDeskWallpaper(file);
    return true;
}

std::unique_ptr<PictureStrips> DesktopService::StartStrips(QSize size)
{
    // Desktops that get a copy of the file under a new name read that file.
    // (Strips go to the backend on the caller's thread: only desktops applied there take them.)
    if (m_kind == DesktopKind::None || m_thread || m_backend->CachesByPath() || size.isEmpty())
        return nullptr;
    return m_backend->StartStrips(size);
}

std::unique_ptr<PictureStrips> DesktopService::StartSpannedStrips(QSize size)
{
    if (m_kind == DesktopKind::None || m_thread || m_backend->CachesByPath() || size.isEmpty()
        || !m_spans)
        return nullptr;
    return m_backend->StartSpannedStrips(size);
}

void DesktopService::ShowDeskWallpaper(const QString &file, PictureStrips &strips)
{
    const QString name = DesktopKindName(m_kind);
    qCDebug(lcDesktop) << "showing" << file << "through" << name << "as it was decoded";
    m_watch->Take();
    if (m_backend->ApplyStrips(file, strips)) {
        qCDebug(lcDesktop) << name << "shows" << file;
    } else {
        qCInfo(lcDesktop) << "the" << name << "desktop did not take" << file;
        Report(m_watch->Take().value_or(DesktopFailure()));
    }
}

void DesktopService::Report(const DesktopFailure &failure)
{
    DesktopFailure told = failure;
    told.desktop = m_kind;
    for (const DesktopFailure &earlier : std::as_const(m_told)) {
        if (earlier.SameKindAs(told))
            return;
    }
    m_told.append(told);
    qCInfo(lcDesktop).noquote() << "telling the user:" << DesktopFailureMessage(told);
    if (m_report)
        m_report(told);
}

void DesktopService::ShowDeskWallpaper(const QString &file, const QImage &picture)
{
    // The profile already names `file`: the desktop only ever changes after it.
    if (m_thread)
        m_thread->Post([this, file, picture] { ShowNow(file, picture); });
    else
        ShowNow(file, picture);
}

void DesktopService::ShowSpannedWallpaper(const QString &file, const QImage &picture)
{
    if (m_thread)
        m_thread->Post([this, file, picture] { ShowNow(file, picture, true); });
    else
        ShowNow(file, picture, true);
}

bool DesktopService::ShowsPerOutput() const
{
    return m_backend->ShowsPerOutput()
           && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void DesktopService::ShowPerOutput(const QStringList &outputs, const QList<QImage> &pictures)
{
    const auto show = [this, outputs, pictures] {
        const QStringList files = FreshOutputFiles(pictures);
        if (files.isEmpty()) {
            qCInfo(lcDesktop) << "no output files could be made in" << WorkFolder()
                              << "- the desktop is left as it was";
            return;
        }
        const QString name = DesktopKindName(m_kind);
        if (m_backend->ApplyPerOutput(outputs, files))
            qCDebug(lcDesktop) << name << "shows" << files << "on" << outputs;
        else
            qCInfo(lcDesktop) << "the" << name << "desktop did not take" << files;
    };
    if (m_thread)
        m_thread->Post(show);
    else
        show();
}

void DesktopService::ShowNow(const QString &file, const QImage &picture, bool spanned)
{
    const bool none = file == QLatin1String(" ");
    QString shown = file;
    if (m_kind != DesktopKind::None) {
        if (none && m_backend->ClearsWithPicture())
            shown = FreshDesktopFile(QString());
        else if (!none && m_backend->CachesByPath())
            shown = FreshDesktopFile(file);
    }
    if (shown.isEmpty()) {
        qCInfo(lcDesktop) << "no copy of" << file << "could be made in" << WorkFolder()
                          << "- the desktop is left as it was";
        return;
    }
    const QString name = DesktopKindName(m_kind);
    qCDebug(lcDesktop) << "showing" << shown << "through" << name;
    const QImage given = shown == file ? picture : QImage();
    m_watch->Take();
    if (spanned ? m_backend->ApplySpanned(shown, given) : m_backend->Apply(shown, given)) {
        qCDebug(lcDesktop) << name << "shows" << shown;
    } else if (m_kind == DesktopKind::None) {
        qCDebug(lcDesktop) << "no desktop to show" << shown << "on";
    } else {
        qCInfo(lcDesktop) << "the" << name << "desktop did not take" << shown;
        // A command that failed names the cause; without one the backend itself said no.
        Report(m_watch->Take().value_or(DesktopFailure()));
    }
}

static const QScreen *PrimaryScreen()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::primaryScreen();
}

QSize ScreenSize()
{
    const QScreen *screen = PrimaryScreen();
    // Pictures are fitted to device pixels, not to the scaled logical size.
    return screen ? DeviceSize(*screen) : QSize();
}

QRect WorkAreaPixels()
{
    const QScreen *screen = PrimaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QList<QRect> MonitorPixels()
{
    QList<QRect> monitors;
    if (!PrimaryScreen())
        return monitors;
    const QScreen *primary = PrimaryScreen();
    QRect box;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect place = DeviceGeometry(*screen);
        if (place.isEmpty())
            continue;
        box = box.united(place);
        if (screen == primary)
            monitors.prepend(place);
        else
            monitors.append(place);
    }
    for (QRect &monitor : monitors)
        monitor.translate(-box.topLeft());
    return monitors;
}

QStringList MonitorNames()
{
    QStringList names;
    const QScreen *primary = PrimaryScreen();
    if (!primary)
        return names;
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (DeviceGeometry(*screen).isEmpty())
            continue;
        if (screen == primary)
            names.prepend(screen->name());
        else
            names.append(screen->name());
    }
    return names;
}

} // namespace platform
