// SPDX-License-Identifier: MIT
#include "engine/wallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "core/strings.h"
#include "engine/bmpwriter.h"
#include "engine/compose.h"
#include "engine/fit.h"
#include "engine/fittedstream.h"
#include "engine/logging.h"
#include "engine/wallpaperdecode.h"
#include "platform/appinfo.h"
#include "platform/checkedfile.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/winini.h"
#include "sources/archivemember.h"

namespace {

const QString ConversionSuffix = QStringLiteral(".~$~");

// The text without its last `count` characters ("" when it is shorter).
QString WithoutLast(const QString &text, qsizetype count)
{
    return text.left(std::max<qsizetype>(0, text.size() - count));
}

// 32-bit pictures are converted a strip of rows at a time, with no second copy; palette
// ones by Qt's writer.
bool WriteBmp(QIODevice &out, const QImage &picture)
{
    return picture.format() == QImage::Format_RGB32 ? WriteBmp24(out, picture)
                                                    : picture.save(&out, "BMP");
}

void DeleteConversionFiles(const QString &workFolder, const QString &keep)
{
    QDir folder(workFolder);
    const QStringList names = folder.entryList({QLatin1Char('*') + ConversionSuffix},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        if (path != keep)
            QFile::remove(path);
    }
}

} // namespace

WallpaperEngine::WallpaperEngine(SharedState &state, WallpaperListener &listener,
                                 std::unique_ptr<platform::DesktopService> desktop)
    : m_state(state),
      m_listener(listener),
      m_desktop(desktop ? std::move(desktop) : platform::DesktopService::ForSession())
{
}

void WallpaperEngine::SetWallpaper(const QString &path, const FitOptions &fit)
{
    m_shown = {{path}, true};
    if (!m_state.SetIsArchive || m_copies) {
        ApplyFile(path, fit);
        return;
    }
    const sources::ExtractedMember extracted(m_state.SetFolder + m_state.SetArchiveName,
                                             ArchiveMemberOf(m_state, path), m_state.WorkFolder,
                                             QStringLiteral("wallpaper"));
    if (extracted.Path().isEmpty())
        return;
    QString target = extracted.Path();
    const QString shown = ShownMemberName(target);
    if (shown != target) {
        if (!QFile::rename(target, shown))
            return;
        target = shown;
    }
    ApplyFile(target, fit);
}

QString ArchiveMemberOf(const SharedState &state, const QString &path)
{
    return path.startsWith(state.SetFolder) ? path.mid(state.SetFolder.size()) : FileNamePart(path);
}

QString ShownMemberName(const QString &extracted)
{
    return extracted.right(3).toLower() == QLatin1String("bmp")
               ? WithoutLast(extracted, 3) + QStringLiteral("BM~")
               : extracted;
}

int WallpaperEngine::MonitorCount() const
{
    return m_desktop->ShowsSpanned() || m_desktop->ShowsPerOutput()
               ? std::max<int>(1, int(platform::MonitorPixels().size()))
               : 1;
}

void WallpaperEngine::Refit(const FitOptions &fit, bool perMonitor)
{
    const Shown shown = m_shown;
    if (shown.paths.isEmpty())
        return;
    if (!shown.ofSet) {
        ApplyWallpaper(shown.paths.first(), fit);
        return;
    }
    QStringList paths = shown.paths;
    const int count = perMonitor ? MonitorCount() : 1;
    while (paths.size() < count)
        paths.append(shown.paths[paths.size() % shown.paths.size()]);
    m_copies = shown.copies;
    SetWallpapers(paths.mid(0, count), fit);
    m_copies = false;
    // Nothing new was chosen: pictures a smaller layout has no room for come back on a larger.
    m_shown = shown;
}

void WallpaperEngine::SetWallpapers(const QStringList &paths, const FitOptions &fit)
{
    const QList<QRect> monitors = platform::MonitorPixels();
    if (paths.size() < 2 || monitors.size() < 2
        || (!m_desktop->ShowsSpanned() && !m_desktop->ShowsPerOutput())) {
        if (!paths.isEmpty())
            SetWallpaper(paths.first(), fit);
        return;
    }
    m_shown = {paths, true};
    // Archive members are extracted each to a folder of its own, kept until the file is made.
    std::vector<std::unique_ptr<sources::ExtractedMember>> extracted;
    QStringList files;
    for (qsizetype i = 0; i < paths.size() && i < monitors.size(); ++i) {
        if (!m_state.SetIsArchive || m_copies) {
            files.append(paths[i]);
            continue;
        }
        extracted.push_back(std::make_unique<sources::ExtractedMember>(
            m_state.SetFolder + m_state.SetArchiveName, ArchiveMemberOf(m_state, paths[i]),
            m_state.WorkFolder, QStringLiteral("wallpaper%1").arg(i)));
        files.append(extracted.back()->Path());
    }
    if (!ApplyComposed(files, paths.first(), monitors, fit))
        m_listener.EnableTimer();
}

void WallpaperEngine::SetCopiedWallpapers(const QStringList &files, const FitOptions &fit,
                                          const QStringList &originals)
{
    m_originals.clear();
    for (qsizetype i = 0; i < files.size() && i < originals.size(); ++i)
        m_originals.insert(files[i], originals[i]);
    m_copies = true;
    SetWallpapers(files, fit);
    m_copies = false;
    m_shown.copies = true;
}

namespace {

std::mutex hookMutex;
std::function<void(const QString &)> decodeHook;
std::atomic<int> decodesRunning{0};

// A picture fitted to monitor `index` of `canvas` as the fit options say, drawn into it as it is
// decoded (`drawn` after each strip); false when it cannot be read (the monitor stays black).
bool DrawFitted(MonitorCanvas &canvas, int index, const QString &file, QSize monitor,
                const FitOptions &options, const std::function<void()> &drawn = {})
{
    WallpaperPicture source;
    if (file.isEmpty() || !source.Open(file)) {
        qCInfo(lcEngine) << "picture refused:" << file;
        return false;
    }
    std::optional<FitResult> fitted;
    if (options.fitToScreen && !monitor.isEmpty() && source.Size() != monitor)
        fitted = ComputeFit(source.Size(), monitor, options.proportional, options.mode);
    if (JpegBandDecoder *jpeg = source.BandDecoder()) {
        // Fitted while it is decoded, as a single wallpaper is: no whole decoded photo, and
        // its rows go on to the file and the desktop while the rest is decoded.
        FittedJpegStream stream;
        if (stream.Start(*jpeg, source.Size(), fitted)) {
            canvas.Begin(index, stream.Size());
            if (stream.Deliver([&](int top, const QImage &strip) {
                    if (!canvas.Draw(index, top, strip))
                        return false;
                    if (drawn)
                        drawn();
                    return true;
                }))
                return true;
        }
        qCInfo(lcEngine) << "picture refused:" << file;
        return false;
    }
    const QImage picture = DecodeWallpaperPicture(source, fitted);
    if (picture.isNull()) {
        qCInfo(lcEngine) << "picture refused:" << file;
        return false;
    }
    // Transparent pictures are shown on black.
    QImage flat = picture;
    if (flat.format() != QImage::Format_RGB32) {
        flat = QImage(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::black);
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
    }
    canvas.Begin(index, flat.size());
    canvas.Draw(index, 0, flat);
    if (drawn)
        drawn();
    return true;
}

// Monitor `index`'s picture on a thread of its own, which shares the canvas: given up on, it
// still draws only into memory it owns, and stops at its next strip.
bool StartOtherMonitor(const std::shared_ptr<MonitorCanvas> &canvas, int index, const QString &file,
                       QSize monitor, const FitOptions &options)
{
    ++decodesRunning;
    try {
        std::thread([shared = canvas, index, file, monitor, options]() mutable {
            std::function<void(const QString &)> hook;
            {
                const std::lock_guard lock(hookMutex);
                hook = decodeHook;
            }
            if (hook)
                hook(file);
            DrawFitted(*shared, index, file, monitor, options);
            shared->Finish(index);
            shared.reset();
            --decodesRunning;
        }).detach();
        return true;
    } catch (const std::system_error &error) {
        --decodesRunning;
        qCWarning(lcEngine) << "no thread for a monitor's picture:" << error.what();
        return false;
    }
}

} // namespace

void SetMonitorDecodeHook(std::function<void(const QString &)> hook)
{
    const std::lock_guard lock(hookMutex);
    decodeHook = std::move(hook);
}

int MonitorDecodesRunning()
{
    return decodesRunning;
}

bool WallpaperEngine::ApplyComposed(const QStringList &files, const QString &primaryPath,
                                    const QList<QRect> &monitors, const FitOptions &fit)
{
    if (!platform::MakePrivateFolder(m_state.WorkFolder))
        qCWarning(lcEngine) << "cannot make the work folder" << m_state.WorkFolder;
    const auto canvas = std::make_shared<MonitorCanvas>(monitors);
    if (canvas->IsNull())
        return false;
    // The other monitors' pictures are decoded beside the primary's, and every row goes to the
    // file and the desktop once all the monitors over it have drawn it: with two monitors a
    // change then takes little longer than with one.
    for (qsizetype i = 1; i < files.size(); ++i) {
        if (!StartOtherMonitor(canvas, int(i), files[i], monitors[i].size(), fit))
            canvas->Finish(int(i));
    }
    const QString conversion = m_state.WorkFolder + NameWithoutExtension(FileNamePart(primaryPath))
                               + ConversionSuffix;
    platform::CheckedSaveFile bmp(conversion);
    BmpStripWriter writer(bmp);
    bool written = bmp.Open()
                   && writer.Start(canvas->Size(), canvas->DotsPerMeterX(), canvas->DotsPerMeterY());
    std::unique_ptr<platform::PictureStrips> strips = m_desktop->StartSpannedStrips(canvas->Size());
    int handed = 0;
    const auto handOn = [&](int ready) {
        if (ready <= handed || !written)
            return;
        const QImage rows = canvas->Rows(handed, ready - handed);
        written = writer.Add(handed, rows);
        // A desktop that fails here still gets the file afterwards.
        if (strips && !strips->Add(handed, rows))
            strips.reset();
        handed = ready;
    };
    const bool primary = DrawFitted(*canvas, 0, files.first(), monitors.first().size(), fit,
                                    [&] { handOn(canvas->ReadyRows()); });
    canvas->Finish(0);
    // Without the primary's picture nothing changes, as with one monitor.
    if (!primary) {
        canvas->Abandon();
        bmp.Cancel();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + m_othersWait;
    while (written && handed < canvas->Size().height()) {
        const int ready = canvas->WaitForRows(handed, deadline);
        if (ready <= handed) {
            canvas->Abandon();
            bmp.Cancel();
            qCWarning(lcEngine) << "another monitor's picture was not ready within"
                                << m_othersWait.count() << "ms: the wallpaper stays as it was";
            return false;
        }
        handOn(ready);
    }
    if (!written || !bmp.Finish()) {
        canvas->Abandon();
        bmp.Cancel();
        qCWarning(lcEngine) << "cannot write" << conversion;
        return false;
    }
    if (!platform::RecordWallpaper(conversion)) {
        qCWarning(lcEngine) << "cannot record the wallpaper in" << platform::WinIniPath();
        return false;
    }
    if (!bmp.Commit())
        qCWarning(lcEngine) << "cannot put" << conversion << "in place";
    if (m_desktop->ShowsPerOutput()) {
        // Each output its own monitor's part: exactly its fitted picture, centred on black.
        QList<QImage> parts;
        for (const QRect &monitor : monitors)
            parts.append(canvas->Image().copy(monitor));
        m_desktop->ShowPerOutput(platform::MonitorNames(), parts);
    } else if (strips) {
        m_desktop->ShowDeskWallpaper(conversion, *strips);
    } else {
        m_desktop->ShowSpannedWallpaper(conversion, canvas->Image());
    }
    DeleteConversionFiles(m_state.WorkFolder, conversion);
    ShowName(QFileInfo::exists(conversion) ? primaryPath : QString());
    m_listener.EnableTimer();
    return true;
}

void WallpaperEngine::ApplyWallpaper(const QString &path, const FitOptions &fit)
{
    m_shown = {{path}, false};
    ApplyFile(path, fit);
}

void WallpaperEngine::ApplyFile(const QString &path, const FitOptions &options)
{
    if (path.isEmpty()) {
        if (m_desktop->SetDeskWallpaper(QStringLiteral(" ")))
            ShowName(QString());
        m_listener.EnableTimer();
        return;
    }
    // The data folder may have been removed while the program runs.
    if (!platform::MakePrivateFolder(m_state.WorkFolder))
        qCWarning(lcEngine) << "cannot make the work folder" << m_state.WorkFolder;
    const QString conversion = m_state.WorkFolder + NameWithoutExtension(FileNamePart(path)) + ConversionSuffix;
    const bool fit = options.fitToScreen;
    const QSize screen = platform::ScreenSize();
    const bool isBmp = path.right(3).toUpper() == QLatin1String("BMP");

    WallpaperPicture source;
    if (!source.Open(path)) {
        qCInfo(lcEngine) << "picture refused:" << path;
        m_listener.EnableTimer();
        return;
    }
    std::optional<FitResult> fitted;
    if (fit && !screen.isEmpty() && source.Size() != screen)
        fitted = ComputeFit(source.Size(), screen, options.proportional, options.mode);
    // The new BMP is written whole before the profile changes: on a full disk the earlier
    // profile, conversion file and desktop all stay as they were. A picture that cannot be
    // read leaves them all as well.
    const bool convert = !isBmp || fitted.has_value();
    // A picture shown as it is goes to the desktop by its own name, also when what was read is
    // a copy of it: the profile names the set's file.
    const QString handed = convert ? conversion : m_originals.value(path, path);
    platform::CheckedSaveFile bmp(conversion);
    std::unique_ptr<platform::PictureStrips> strips;
    QImage picture;
    if (convert && source.BandDecoder()) {
        if (!WriteStreamed(source, fitted, bmp, strips)) {
            m_listener.EnableTimer();
            return;
        }
    } else {
        picture = DecodeWallpaperPicture(source, fitted);
        if (picture.isNull()) {
            qCInfo(lcEngine) << "picture refused:" << path;
            m_listener.EnableTimer();
            return;
        }
        if (convert && (!bmp.Open() || !WriteBmp(bmp, picture) || !bmp.Finish())) {
            qCWarning(lcEngine) << "cannot write" << conversion;
            m_listener.EnableTimer();
            return;
        }
    }
    // The profile names a complete file at every moment, whenever the program is killed: the
    // conversion file takes its name first, and the profile names it after that. Should the
    // profile then not be written, the new file goes again (unless the profile names that
    // very name, which now holds the new picture whole).
    if (convert && !platform::CanRecordWallpaper(handed)) {
        bmp.Cancel();
        qCWarning(lcEngine) << "cannot record" << handed << "in" << platform::WinIniPath();
        m_listener.EnableTimer();
        return;
    }
    if (convert && !bmp.Commit()) {
        qCWarning(lcEngine) << "cannot put" << conversion << "in place";
        m_listener.EnableTimer();
        return;
    }
    if (!platform::RecordWallpaper(handed)) {
        qCWarning(lcEngine) << "cannot record the wallpaper in" << platform::WinIniPath();
        if (convert && platform::RecordedWallpaper() != handed)
            QFile::remove(handed);
        m_listener.EnableTimer();
        return;
    }
    if (strips)
        m_desktop->ShowDeskWallpaper(handed, *strips);
    else
        m_desktop->ShowDeskWallpaper(handed, picture);
    // The old conversion file goes only once the new one is recorded.
    DeleteConversionFiles(m_state.WorkFolder, handed);
    // What was read stands for the set's own file: the set's folder is not asked again here.
    ShowName(QFileInfo::exists(convert ? handed : path) ? path : QString());
    m_listener.EnableTimer();
}

void WallpaperEngine::ShowRecordedWallpaper()
{
    const QString recorded = platform::RecordedWallpaper();
    if (recorded.isEmpty() || !QFileInfo(recorded).isFile())
        return;
    m_desktop->ShowDeskWallpaper(recorded);
}

bool WallpaperEngine::WriteStreamed(WallpaperPicture &source, const std::optional<FitResult> &fit,
                                    platform::CheckedSaveFile &bmp,
                                    std::unique_ptr<platform::PictureStrips> &strips)
{
    // The decoding starts first; the file and the desktop get ready meanwhile.
    FittedJpegStream stream;
    if (!stream.Start(*source.BandDecoder(), source.Size(), fit)) {
        qCInfo(lcEngine) << "picture refused: the JPEG band cannot be decoded";
        return false;
    }
    BmpStripWriter writer(bmp);
    bool written = bmp.Open()
                   && writer.Start(stream.Size(), stream.DotsPerMeterX(), stream.DotsPerMeterY());
    strips = m_desktop->StartStrips(stream.Size());
    const bool whole = written && stream.Deliver([&](int top, const QImage &strip) {
        written = writer.Add(top, strip);
        // A desktop that fails here still gets the file afterwards.
        if (strips && !strips->Add(top, strip))
            strips.reset();
        return written;
    });
    if (!written) {
        qCWarning(lcEngine) << "cannot write the conversion file";
    } else if (!whole) {
        qCInfo(lcEngine) << "picture refused: the JPEG is damaged or incomplete";
    } else if (!bmp.Finish()) {
        qCWarning(lcEngine) << "cannot write the conversion file";
        written = false;
    }
    if (written && whole)
        return true;
    strips.reset();
    bmp.Cancel();
    return false;
}

void WallpaperEngine::ShowName(const QString &path)
{
    if (path.isEmpty()) {
        m_listener.WallpaperShown(QString(), platform::ApplicationTitle());
        return;
    }
    const QString caption = EscapeAmpersands(NameWithoutExtension(FileNamePart(path)));
    m_listener.WallpaperShown(caption, WallpaperTip(caption));
}
