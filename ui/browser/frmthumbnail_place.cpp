// SPDX-License-Identifier: MIT
// The browser's placement on the screen and its thumbnail cache switch.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>

#include "core/settings.h"
#include "core/strings.h"
#include "engine/thumbnails.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "sources/thumbnailcache.h"
#include "ui/browser/frmthumbnail.h"
#include "ui/forms/questionbox.h"

namespace {

// The frame a window manager puts round the window: one side's width, the bottom's height,
// and the caption as the rest of the top. None without a window manager.
FrameMetrics WindowFrame(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    FrameMetrics metrics;
    metrics.frameX = std::max(0, client.left() - frame.left());
    metrics.frameY = std::max(0, frame.bottom() - client.bottom());
    metrics.caption = std::max(0, client.top() - frame.top() - metrics.frameY);
    return metrics;
}

} // namespace

void frmThumbnail::AdjustWindowPos(int position)
{
    const bool showNames = mnShowFileName->isChecked();
    const QRect work = platform::WorkAreaPixels();
    VScroll1->resize(style()->pixelMetric(QStyle::PM_ScrollBarExtent), VScroll1->height());
    const FrameMetrics frame = WindowFrame(*this);
    const int columnWidth = StripColumnWidth(frame, VScroll1->width(), showNames);
    const int rowHeight = StripRowHeight(frame, m_labelHeight, showNames);
    const QSize frameExtra = frameGeometry().size() - size();

    hide();
    if (position == PlaceFull || (position >= PlaceTop && position <= PlaceRight)) {
        const QRect outer = PlacementRect(position, work, columnWidth, rowHeight);
        resize(outer.size() - frameExtra);
        QPoint place = outer.topLeft();
        // The window may take another size than asked: it ends at the edge all the same.
        if (position == PlaceBottom)
            place.setY(work.top() + work.height() - frameGeometry().height());
        if (position == PlaceRight)
            place.setX(work.left() + work.width() - frameGeometry().width());
        move(place);
    }
    show();
    SavePosition(position);
    if (ListLoaded)
        UpdateBrowserCaption();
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
                if (!entry.image.isNull() && !cache.Exists())
                    WriteThumbnailCache(entry.image, cache);
            }
            lbInstruction->setText(QStringLiteral("* 画像を選んでください。（右クリックで表示変更）"));
            lbInstruction->adjustSize();
        }
    } else if (!DeleteThumbnailCache(folder, [this](const QString &q) {
                   const bool yes = AskYesNo(q);
                   // Before the files go: no job started from here on writes one again.
                   if (yes)
                       m_loader->SetCacheOn(false);
                   return yes;
               })) {
        ckSaveThumbnail->setChecked(true);
    }
    // Jobs not started yet follow the switch as it is now.
    m_loader->SetCacheOn(ckSaveThumbnail->isChecked());
    SavingThumbnails = false;
    unsetCursor();
    setEnabled(true);
}
