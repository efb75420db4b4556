// SPDX-License-Identifier: MIT
#include "engine/wallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include "core/settings.h"
#include "core/strings.h"
#include "engine/fit.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "platform/twips.h"
#include "sources/archivelibrary.h"

namespace {

// A header may claim any size; pictures that would need more than this are refused instead
// of being allocated (the reader's own limit, made explicit).
constexpr int DecodeLimitMB = 256;

const QString ConversionSuffix = QStringLiteral(".~$~");

// The text without its last `count` characters ("" when it is shorter).
QString WithoutLast(const QString &text, qsizetype count)
{
    return text.left(std::max<qsizetype>(0, text.size() - count));
}

// Writes through a temporary file in the same folder, so a half-written picture (full disk,
// no permission) never replaces anything and leaves nothing behind.
bool WriteBmp(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "BMP")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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

// The picture, fitted to the screen when `fit` and its size differs; null when it cannot be
// decoded. `pictureSize` gets the picture's own size.
QImage Decode(const QString &path, bool fit, QSize screen, QSize *pictureSize)
{
    QImageReader::setAllocationLimit(DecodeLimitMB);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    bool fitted = false;
    if (fit && size.isValid() && !size.isEmpty() && size != screen && !screen.isEmpty()) {
        const FitResult fitting = ComputeFitFromSettings(size, screen);
        // Shrinking: let the decoder produce the fitted picture itself (a JPEG decodes at a
        // fraction of its size), so the full picture is never held in memory.
        if (fitting.destination.width() <= fitting.source.width()
            && fitting.destination.height() <= fitting.source.height()) {
            if (fitting.source != QRect(QPoint(0, 0), size)) {
                // Cover: scale the whole picture so that the band becomes the screen's size,
                // then keep the band.
                const double sx = double(fitting.destination.width()) / fitting.source.width();
                const double sy = double(fitting.destination.height()) / fitting.source.height();
                const QSize scaled(std::max(fitting.destination.width(), qRound(size.width() * sx)),
                                   std::max(fitting.destination.height(), qRound(size.height() * sy)));
                const QPoint origin(
                    std::min(qRound(fitting.source.x() * sx), scaled.width() - fitting.destination.width()),
                    std::min(qRound(fitting.source.y() * sy), scaled.height() - fitting.destination.height()));
                reader.setScaledSize(scaled);
                reader.setScaledClipRect(QRect(origin, fitting.destination));
            } else {
                reader.setScaledSize(fitting.destination);
            }
            fitted = true;
        }
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (pictureSize)
        *pictureSize = fitted ? size : image.size();
    if (fit && !fitted && image.size() != screen)
        image = DrawFit(image, ComputeFitFromSettings(image.size(), screen));
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_Indexed8
               ? image
               : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

WallpaperEngine::WallpaperEngine(SharedState &state, WallpaperListener &listener)
    : m_state(state), m_listener(listener)
{
}

void WallpaperEngine::SetWallpaper(const QString &path)
{
    if (!m_state.SetIsArchive) {
        ApplyWallpaper(path);
        return;
    }
    const QString name = FileNamePart(path);
    // Paths are quoted: folders and names may contain blanks.
    const QString command = QStringLiteral("e -n ")
                            + sources::QuoteArgument(m_state.SetFolder + m_state.SetArchiveName)
                            + QLatin1Char(' ') + sources::QuoteArgument(m_state.WorkFolder)
                            + QLatin1Char(' ') + sources::QuoteArgument(name);
    if (sources::ArchiveLibrary::Instance().Unlha(command) != 0)
        return;
    const QString extracted = m_state.WorkFolder + name;
    if (!QFileInfo(extracted).isFile())
        return;
    QFile::setPermissions(extracted, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString target = extracted;
    if (name.right(3).toLower() == QLatin1String("bmp")) {
        // A BMP member must not be used in place: it is deleted right after.
        target = m_state.WorkFolder + WithoutLast(name, 3) + QStringLiteral("BM~");
        if (QFileInfo::exists(target))
            QFile::remove(target);
        if (!QFile::rename(extracted, target)) {
            QFile::remove(extracted);
            return;
        }
    }
    ApplyWallpaper(target);
    QFile::remove(target);
}

void WallpaperEngine::ApplyWallpaper(const QString &path)
{
    if (path.isEmpty()) {
        platform::SetDeskWallpaper(QStringLiteral(" "));
        ShowName(QString());
        m_listener.EnableTimer();
        return;
    }
    const QString conversion = m_state.WorkFolder + WithoutLast(FileNamePart(path), 4) + ConversionSuffix;
    const bool fit = GetSettingFlag(SectionSettings, QStringLiteral("FitToScreen"), false);
    const QSize screen = platform::ScreenSize();
    const bool isBmp = path.right(3).toUpper() == QLatin1String("BMP");

    // Decoded before anything is touched: a picture that cannot be read leaves the
    // wallpaper, the profile, the label and the tip as they were.
    QSize pictureSize;
    const QImage picture = Decode(path, fit, screen, &pictureSize);
    if (picture.isNull()) {
        m_listener.EnableTimer();
        return;
    }
    QString handed = path;
    if (!isBmp || (fit && pictureSize != screen)) {
        if (!WriteBmp(picture, conversion)) {
            m_listener.EnableTimer();
            return;
        }
        handed = conversion;
    }
    // The old conversion file goes only once the new one is in place.
    DeleteConversionFiles(m_state.WorkFolder, handed);
    platform::SetDeskWallpaper(handed, picture);
    ShowName(QFileInfo::exists(handed) ? path : QString());
    m_listener.EnableTimer();
}

void WallpaperEngine::ShowName(const QString &path)
{
    if (path.isEmpty()) {
        m_listener.WallpaperShown(QString(), platform::ApplicationTitle());
        return;
    }
    const QString caption = EscapeAmpersands(WithoutLast(FileNamePart(path), 4));
    m_listener.WallpaperShown(caption, QStringLiteral("壁紙： ") + caption);
}

WorkArea GetWorkArea()
{
    const QRect area = platform::WorkAreaPixels();
    const double tx = platform::TwipsPerPixelX();
    const double ty = platform::TwipsPerPixelY();
    WorkArea result;
    result.left = area.x() * tx;
    result.right = (area.x() + area.width()) * tx;
    result.top = area.y() * ty;
    result.bottom = (area.y() + area.height()) * ty;
    return result;
}
