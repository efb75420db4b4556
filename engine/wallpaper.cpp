// SPDX-License-Identifier: MIT
#include "engine/wallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/settings.h"
#include "core/strings.h"
#include "engine/fit.h"
#include "engine/wallpaperdecode.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "platform/twips.h"
#include "sources/archivelibrary.h"

namespace {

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
    const bool fit = FitToScreenSetting();
    const QSize screen = platform::ScreenSize();
    const bool isBmp = path.right(3).toUpper() == QLatin1String("BMP");

    // Decoded before anything is touched: a picture that cannot be read leaves the
    // wallpaper, the profile, the label and the tip as they were.
    QSize pictureSize;
    const QImage picture = DecodeWallpaperPicture(path, fit, screen, &pictureSize);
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
