// SPDX-License-Identifier: MIT
// ui-tray: the program in the tray, measured against a bare Qt tray program in one run:
// start to icon in the tray, right click to menu on screen, and resident memory after the
// menu was opened once. Needs an X server with a tray host (bench/ui-bench.sh gives one)
// and a sandbox profile, since it writes the settings store.
// ui-soak: the program in the tray changing the wallpaper again and again (Vorelt --next),
// its resident memory at the start and every 50 changes (bench/soak.sh).
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <unistd.h>

#include "benchcommand.h"
#include "core/settings.h"
#include "platform/paths.h"

namespace {

// Runs a helper and returns its standard output once it has exited; one still running after 5 s is
// killed and gives an empty result, which Windows and IconCenter read as no windows.
QByteArray Run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return process.readAllStandardOutput();
}

// Visible windows of a program class: (width, height) per window.
std::vector<QSize> Windows(const QString &className)
{
    std::vector<QSize> sizes;
    // The class name is anchored with ^ and $ so only windows of exactly that class match, not
    // ones whose class merely contains it.
    const QStringList ids =
        QString::fromUtf8(Run(QStringLiteral("xdotool"),
                              {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--classname"), QLatin1Char('^') + className + QLatin1Char('$')}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        int w = 0, h = 0;
        const QString shell = QString::fromUtf8(
            Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}));
        // Geometry comes back as KEY=value lines; mid(6) and mid(7) skip WIDTH= and HEIGHT=, and a
        // missing line leaves that size at 0.
        for (const QString &line : shell.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("WIDTH=")))
                w = line.mid(6).toInt();
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                h = line.mid(7).toInt();
        }
        sizes.emplace_back(w, h);
    }
    return sizes;
}

// Tray-icon sized: width 1 to 64 and height at most 64, so a 22 x 22 icon passes while a 0-wide
// window or a wider menu does not.
bool IsIcon(QSize s) { return s.width() > 0 && s.width() <= 64 && s.height() <= 64; }

// Milliseconds until a window of the class satisfies `match`; -1 after the time limit.
template<typename Match>
qint64 WaitFor(const QString &className, const QElapsedTimer &since, Match match, int limitMs = 10000)
{
    // Polls without sleeping; each pass starts xdotool once plus once per window found, so the
    // returned time is accurate only to one pass.
    while (since.elapsed() < limitMs) {
        const auto windows = Windows(className);
        if (std::any_of(windows.begin(), windows.end(), match))
            return since.elapsed();
    }
    return -1;
}

QPoint IconCenter(const QString &className)
{
    // Same search as Windows, but keeps positions and returns the centre of the first icon-sized
    // window, for example X=100, Y=0, WIDTH=22, HEIGHT=22 gives (111, 11); (-1, -1) when none is
    // found.
    const QStringList ids =
        QString::fromUtf8(Run(QStringLiteral("xdotool"),
                              {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--classname"), QLatin1Char('^') + className + QLatin1Char('$')}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        int x = 0, y = 0, w = 0, h = 0;
        const QString shell = QString::fromUtf8(
            Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}));
        for (const QString &line : shell.split(QLatin1Char('\n'))) {
            const int v = line.section(QLatin1Char('='), 1).toInt();
            if (line.startsWith(QLatin1String("X="))) x = v;
            else if (line.startsWith(QLatin1String("Y="))) y = v;
            else if (line.startsWith(QLatin1String("WIDTH="))) w = v;
            else if (line.startsWith(QLatin1String("HEIGHT="))) h = v;
        }
        if (IsIcon(QSize(w, h)))
            return {x + w / 2, y + h / 2};
    }
    return {-1, -1};
}

qint64 RssKiB(qint64 pid)
{
    // Reads the VmRSS line, for example "VmRSS:   51234 kB" gives 51234; -1 when the process has
    // gone or has no such line.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Processor seconds the process has used (user and system).
double CpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Counting from the state as field 0, fields 11 and 12 are utime and stime in clock ticks, so
    // at least 13 are needed; their sum is divided by the ticks per second.
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<qint64> values)
{
    // An empty list gives -1; an even count averages the two middle values, so {4, 1, 3, 2} gives
    // 2.5.
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Drives one program started with no arguments: its window class is the program's file name
// (build/baretray gives baretray), and the destructor stops it, so each scoped Tray leaves nothing
// running for the next.
class Tray
{
public:
    explicit Tray(const QString &program) : m_program(program), m_class(QFileInfo(program).fileName()) {}
    ~Tray() { Stop(); }

    // Milliseconds from the start to the icon shown in the tray.
    qint64 Start()
    {
        QElapsedTimer clock;
        clock.start();
        m_process.start(m_program, {});
        // -1 when no icon-sized window shows within 10 s.
        return WaitFor(m_class, clock, IsIcon);
    }
    // Milliseconds from the right click to the menu on the screen; the menu is closed again.
    qint64 OpenMenu()
    {
        // Clicks the centre of the icon found; the menu counts as shown once a window of the class
        // is wider than 0 and not icon-sized.
        const QPoint at = IconCenter(m_class);
        QElapsedTimer clock;
        clock.start();
        Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                        QString::number(at.y()), QStringLiteral("click"), QStringLiteral("3")});
        const qint64 shown = WaitFor(m_class, clock, [](QSize s) { return !IsIcon(s) && s.width() > 0; });
        Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        QElapsedTimer gone;
        gone.start();
        // Waits up to 3 s for the class to be down to at most one window, so the menu is gone
        // before the next measurement.
        WaitFor(m_class, gone, [this](QSize) { return Windows(m_class).size() <= 1; }, 3000);
        return shown;
    }
    qint64 Rss() const { return RssKiB(m_process.processId()); }
    double Cpu() const { return CpuSeconds(m_process.processId()); }
    void Stop()
    {
        // Does nothing for a process not started or already ended; otherwise asks it to end, kills
        // it after 5 s, and waits again.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
        QThread::msleep(200);
    }

private:
    QString m_program;
    QString m_class;
    QProcess m_process;
};

void MakeSet(const QString &folder, int count)
{
    // Pictures of 32 x 24 with the hue stepping by 7 degrees each; names are zero-padded to five
    // digits, so picture00042.bmp sorts in number order.
    QDir().mkpath(folder);
    QImage image(32, 24, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        image.fill(QColor::fromHsv(i * 7 % 360, 200, 200));
        image.save(folder + QStringLiteral("/picture%1.bmp").arg(i, 5, 10, QLatin1Char('0')), "BMP");
    }
}

void StoreSet(const QString &folder, bool startupChange, const QString &pattern = QStringLiteral("*.bmp"))
{
    // Writes a settings store holding one set, number 1, named bench and made current, with the
    // spec folder/pattern and order 0 in both places.
    SaveSettingText(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("1"));
    SaveSettingText(SectionFileSets, QStringLiteral("SetName1"), QStringLiteral("bench"));
    SaveSettingText(SectionFileSets, QStringLiteral("SetSpec1"), folder + QStringLiteral("/") + pattern);
    SaveSettingText(SectionFileSets, QStringLiteral("DefaultOrder1"), QStringLiteral("0"));
    SaveSettingText(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("1"));
    SaveSettingText(SectionSettings, QStringLiteral("Order"), QStringLiteral("0"));
    SaveSettingFlag(SectionSettings, QStringLiteral("Startup"), startupChange);
}

void Print(const char *name, double value)
{
    // Flushes at once so each figure reaches a pipe even if a later step hangs.
    std::printf("%s=%.1f\n", name, value);
    std::fflush(stdout);
}

// Every run's value, in run order: the spread behind a median.
void PrintRuns(const char *name, const std::vector<qint64> &values, double divisor)
{
    // Values are joined by commas after dividing, e.g. {2048, 3072} with divisor 1024 prints
    // 2.0,3.0.
    std::printf("%s=", name);
    for (std::size_t i = 0; i < values.size(); ++i)
        std::printf("%s%.1f", i ? "," : "", values[i] / divisor);
    std::printf("\n");
    std::fflush(stdout);
}

int UiTray(const QStringList &args)
{
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vorelt-bench ui-tray VORELT BARETRAY [RUNS]\n");
        return 2;
    }
    const QString vorelt = args[0];
    const QString bare = args[1];
    // Five runs by default; a RUNS that does not parse gives 0 runs, and the medians of the empty
    // lists then print as -1.
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    // Both sets are made before any run and reused by every run.
    const QString set1000 = platform::WindowsDir() + QStringLiteral("bench1000");
    const QString set5000 = platform::WindowsDir() + QStringLiteral("bench5000");
    MakeSet(set1000, 1000);
    MakeSet(set5000, 5000);

    std::vector<qint64> bareStart, plainStart, startupStart, bareMenu, menu1000, menu5000;
    qint64 bareRss = 0, rss1000 = 0, rss5000 = 0;
    // Each run's figures too, for the spread.
    std::vector<qint64> bareRssRuns, rss5000Runs;
    // Each run starts four programs in turn, each in its own scope so the Tray destructor stops it
    // before the settings are rewritten: the bare tray, the program on 1000 pictures, again with
    // the Startup flag set, and on 5000 pictures.
    for (int run = 0; run < runs; ++run) {
        {
            Tray tray(bare);
            bareStart.push_back(tray.Start());
            bareMenu.push_back(tray.OpenMenu());
            QThread::msleep(1000);
            bareRssRuns.push_back(tray.Rss());
            // Resident size is read a second after the menu closed; the printed figures keep the
            // largest over the runs.
            bareRss = std::max(bareRss, bareRssRuns.back());
        }
        StoreSet(set1000, false);
        {
            Tray tray(vorelt);
            plainStart.push_back(tray.Start());
            menu1000.push_back(tray.OpenMenu());
            QThread::msleep(1000);
            rss1000 = std::max(rss1000, tray.Rss());
        }
        StoreSet(set1000, true);
        {
            Tray tray(vorelt);
            // With the Startup flag set only the time to the icon is taken, no menu or memory.
            startupStart.push_back(tray.Start());
        }
        StoreSet(set5000, false);
        {
            Tray tray(vorelt);
            tray.Start();
            menu5000.push_back(tray.OpenMenu());
            QThread::msleep(1000);
            rss5000Runs.push_back(tray.Rss());
            rss5000 = std::max(rss5000, rss5000Runs.back());
        }
    }
    Print("bare_start_to_icon_ms", Median(bareStart));
    Print("start_to_icon_1000_ms", Median(plainStart));
    Print("start_to_icon_1000_startup_change_ms", Median(startupStart));
    // Ratio of medians, e.g. 120 ms against 40 ms prints 3.0; start_ratio_precise repeats it with
    // three decimals.
    Print("start_ratio", Median(plainStart) / Median(bareStart));
    Print("bare_menu_open_ms", Median(bareMenu));
    Print("menu_open_1000_ms", Median(menu1000));
    Print("menu_open_5000_ms", Median(menu5000));
    Print("menu_5000_ratio", Median(menu5000) / Median(bareMenu));
    Print("bare_idle_rss_mib", bareRss / 1024.0);
    Print("idle_rss_5000_mib", rss5000 / 1024.0);
    Print("rss_ratio", double(rss1000) / double(bareRss));
    Print("idle_rss_1000_mib", rss1000 / 1024.0);
    std::printf("rss_5000_ratio=%.3f\nstart_ratio_precise=%.3f\n", double(rss5000) / double(bareRss),
                Median(plainStart) / Median(bareStart));
    PrintRuns("bare_start_to_icon_ms_runs", bareStart, 1);
    PrintRuns("start_to_icon_1000_ms_runs", plainStart, 1);
    PrintRuns("bare_idle_rss_mib_runs", bareRssRuns, 1024);
    PrintRuns("idle_rss_5000_mib_runs", rss5000Runs, 1024);
    return 0;
}

BenchRegistration registration("ui-tray", UiTray);

// Photographs of 1920 x 1080 with some grain, different enough that each change decodes anew.
void MakePhotoSet(const QString &folder, int count)
{
    QDir().mkpath(folder);
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (int i = 0; i < count; ++i) {
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The product is a 32-bit unsigned value, so shifting by 28 keeps its top 4 bits:
                // grain runs from 0 to 15 and varies from pixel to pixel.
                const int grain = int((unsigned(x * 7919 + y * 104729 + i * 31) * 2654435761u) >> 28);
                // The picture number i shifts the red and blue ramps, so every picture's colours
                // differ.
                line[x] = qRgb((x / 8 + i * 40) & 255, (y / 5 + grain) & 255, ((x + y) / 12 + i * 90) & 255);
            }
        }
        image.save(folder + QStringLiteral("/photo%1.jpg").arg(i, 3, 10, QLatin1Char('0')), "JPEG", 85);
    }
}

int UiSoak(const QStringList &args)
{
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: vorelt-bench ui-soak VORELT [CHANGES]\n");
        return 2;
    }
    const QString vorelt = args[0];
    // 300 changes by default, over a set of 12 photographs stored as the only set with pattern
    // *.jpg.
    const int changes = args.size() > 1 ? args[1].toInt() : 300;
    const QString set = platform::WindowsDir() + QStringLiteral("soak");
    MakePhotoSet(set, 12);
    StoreSet(set, false, QStringLiteral("*.jpg"));
    Tray tray(vorelt);
    if (tray.Start() < 0) {
        std::fprintf(stderr, "ui-soak: no icon in the tray\n");
        return 1;
    }
    QThread::msleep(1000);
    const qint64 idle = tray.Rss();
    Print("rss_idle_mib", idle / 1024.0);
    qint64 last = idle;
    for (int change = 1; change <= changes; ++change) {
        // Each --next run waits for that second process to exit, at most 5 s, before the pause
        // below.
        Run(vorelt, {QStringLiteral("--next")});
        // The running program answers before the change is done; a change of a 1920 x 1080
        // JPEG takes some 30 ms.
        QThread::msleep(150);
        // Every 50th change waits a further 500 ms and reads the memory: 300 changes give six
        // readings, and fewer than 50 leave the growth at 0.
        if (change % 50 == 0) {
            QThread::msleep(500);
            last = tray.Rss();
            std::printf("rss_after_%d_mib=%.1f\n", change, last / 1024.0);
            std::fflush(stdout);
        }
    }
    Print("rss_growth_mib", (last - idle) / 1024.0);
    // About 0.03 s a change: far less means the changes did not happen.
    std::printf("cpu_s=%.2f\n", tray.Cpu());
    return 0;
}

BenchRegistration soakRegistration("ui-soak", UiSoak);

} // namespace
