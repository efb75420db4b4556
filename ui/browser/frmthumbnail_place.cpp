// SPDX-License-Identifier: MIT
// The browser's placement on the screen and its thumbnail cache switch.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "core/settings.h"
#include "core/strings.h"
#include "engine/thumbnailpack.h"
#include "engine/thumbnails.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "sources/picturelist.h"
#include "sources/thumbnailcache.h"
#include "ui/browser/frmthumbnail.h"
#include "ui/forms/questionbox.h"

namespace {

// The frame a window manager puts round the window, as the window system knows it now (the
// widget's own frame geometry is only brought up to date by the next move).
QMargins FrameMargins(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// One side's width, the bottom's height, and the caption as the rest of the top. None without
// a window manager.
FrameMetrics WindowFrame(const QMargins &margins)
{
    FrameMetrics metrics;
    metrics.frameX = std::max(0, margins.left());
    metrics.frameY = std::max(0, margins.bottom());
    metrics.caption = std::max(0, margins.top() - metrics.frameY);
    return metrics;
}

} // namespace

void frmThumbnail::AdjustWindowPos(int position)
{
    const bool showNames = mnShowFileName->isChecked();
    const QRect work = platform::WorkAreaPixels();
    VScroll1->resize(style()->pixelMetric(QStyle::PM_ScrollBarExtent), VScroll1->height());
    const QMargins margins = FrameMargins(*this);
    const FrameMetrics frame = WindowFrame(margins);
    const int columnWidth = StripColumnWidth(frame, VScroll1->width(), showNames);
    const int rowHeight = StripRowHeight(frame, m_labelHeight, showNames);
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    m_placedFrame = margins;

    // Moved and resized where it is: hiding and showing a window again races with the window
    // manager, which may see the withdrawal after the new map and leave the window unmapped
    // for good while this side believes it shown.
    if (position == PlaceFull || (position >= PlaceTop && position <= PlaceRight)) {
        const QRect outer = PlacementRect(position, work, columnWidth, rowHeight);
        resize(outer.size() - frameExtra);
        QPoint place = outer.topLeft();
        // The window may take another size than asked: it ends at the edge all the same.
        if (position == PlaceBottom)
            place.setY(work.top() + work.height() - height() - frameExtra.height());
        if (position == PlaceRight)
            place.setX(work.left() + work.width() - width() - frameExtra.width());
        // The client area's own place: the window system then puts it exactly there, whatever
        // it believes the frame to be while the window is shown again.
        setGeometry(QRect(place + QPoint(margins.left(), margins.top()), size()));
    }
    show();
    if (!m_watchingFrame && windowHandle()) {
        m_watchingFrame = true;
        windowHandle()->installEventFilter(this);
    }
    // A window manager may frame the window without moving or exposing it again: a look a
    // little later places it again if the frame is known by then.
    for (int ms : {100, 400, 1000})
        QTimer::singleShot(ms, this, &frmThumbnail::PlaceAgain);
    SavePosition(position);
    if (ListLoaded)
        UpdateBrowserCaption();
}

void frmThumbnail::PlaceAgain()
{
    // No frame at all is the moment between hiding and showing the window again (the window
    // manager takes its frame away meanwhile), not a frame to place by.
    const QMargins frame = FrameMargins(*this);
    if (!isVisible() || frame.isNull() || frame == m_placedFrame || m_framePlacements >= 4)
        return;
    ++m_framePlacements;
    const bool loaded = ListLoaded;
    ListLoaded = false;
    AdjustWindowPos(m_position);
    ListLoaded = loaded;
    if (!loaded)
        return;
    RefreshThumbnailGrid();
    SelectThumbnail(int(m_state.SelectedThumbnail), 0);
}

void frmThumbnail::SavePosition(int position)
{
    for (QAction *item : mnThumbnailPos)
        item->setChecked(false);
    if (position >= 0 && position < int(mnThumbnailPos.size()))
        mnThumbnailPos[std::size_t(position)]->setChecked(true);
    m_position = position;
    SavePositionSetting(position);
}

void frmThumbnail::mnThumbnailPos_Click(int index)
{
    if (index == m_position) {
        // Choosing the placement in force changes nothing (the action unchecked itself).
        mnThumbnailPos[std::size_t(index)]->setChecked(true);
        return;
    }
    ListLoaded = false;
    AdjustWindowPos(index);
    ListLoaded = true;
    RefreshThumbnailGrid();
    SelectThumbnail(int(m_state.SelectedThumbnail), 0);
}

bool frmThumbnail::AskYesNo(const QString &question)
{
    if (Ask)
        return Ask(question);
    // Both questions name a folder between blanks: a line breaks beside it, not in a word.
    return ::AskYesNo(this, platform::ApplicationTitle(), BreakingAtBlanks(question),
                      QMessageBox::Question, QMessageBox::Yes);
}

bool frmThumbnail::DeleteCacheFiles()
{
    // The folder is read and its files deleted through the host, where a folder that stops
    // answering holds up only that read; the question comes in between, on this thread.
    const QString folder = m_state.SetFolder;
    const QString archive = m_state.SetIsArchive ? m_state.SetArchiveName : QString();
    const QPointer<frmThumbnail> self(this);
    auto names = std::make_shared<QStringList>();
    const bool answered = m_host.ReadSet(
        [folder, archive, names] {
            ProbeSetRead(QStringLiteral("cache files"));
            *names = ThumbnailCacheNames(folder, archive);
        },
        QStringLiteral("looking for the cache files in ") + folder);
    // A folder that does not answer keeps its files, and the cache stays on.
    if (!answered || !self || names->isEmpty())
        return false;
    if (!AskYesNo(DeleteThumbnailCacheQuestion(folder)) || !self)
        return false;
    // Before the files go: no job started from here on writes one again.
    m_loader->SetCacheOn(false);
    m_host.ReadSet([folder, names] { DeleteThumbnailCacheFiles(folder, *names); },
                   QStringLiteral("deleting the cache files in ") + folder);
    return true;
}

void frmThumbnail::ckSaveThumbnail_Click()
{
    if (SavingThumbnails || !ListLoaded)
        return;
    setCursor(Qt::WaitCursor);
    setEnabled(false);
    SavingThumbnails = true;
    const QString folder = m_state.SetFolder;
    if (ckSaveThumbnail->isChecked()) {
        if (!AskYesNo(QStringLiteral("一覧イメージを ") + folder + QStringLiteral(" に保存しますか？"))) {
            ckSaveThumbnail->setChecked(false);
        } else {
            lbInstruction->setText(QStringLiteral("一覧イメージを保存中・・・"));
            lbInstruction->adjustSize();
            for (const ThumbnailEntry &entry : m_entries) {
                ThumbnailRequest picture;
                picture.folder = folder;
                picture.name = UnescapeAmpersands(entry.caption) + entry.tag;
                picture.isArchive = m_state.SetIsArchive;
                const sources::ThumbnailCacheFile cache = ThumbnailCacheFileOf(picture);
                // Failures are skipped: the next pass that loads the picture tries again.
                if (cache.Exists())
                    continue;
                const QImage image =
                    entry.image.isNull() ? UnpackThumbnail(entry.packed) : entry.image;
                if (!image.isNull())
                    WriteThumbnailCache(image, cache);
            }
            lbInstruction->setText(QStringLiteral("* 画像を選んでください。（右クリックで表示変更）"));
            lbInstruction->adjustSize();
        }
    } else {
        const QPointer<frmThumbnail> self(this);
        const bool deleted = DeleteCacheFiles();
        // Closed while the folder was waited for (the program ended).
        if (!self)
            return;
        if (!deleted)
            ckSaveThumbnail->setChecked(true);
    }
    // Jobs not started yet follow the switch as it is now.
    m_loader->SetCacheOn(ckSaveThumbnail->isChecked());
    SavingThumbnails = false;
    unsetCursor();
    setEnabled(true);
}
