// SPDX-License-Identifier: MIT
// The browser's selection, keys, mouse, pop-up menu, title and buttons.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include "core/messages.h"
#include "core/settings.h"
#include "core/strings.h"
#include "engine/thumbnailloader.h"
#include "sources/exclusions.h"
#include "sources/setsource.h"
#include "ui/browser/frmthumbnail.h"

void frmThumbnail::SelectThumbnail(int index, int button)
{
    if (button == 2) {
        PopupMenu(QCursor::pos(), index);
        return;
    }
    // Before the list exists, or on an empty set, there is nothing to select.
    if (!ListLoaded || index < 0 || index >= ThumbnailCount())
        return;
    if (button == 0) {
        const int value = ScrollValueShowing(index, VScroll1->value(), VScroll1->singleStep(),
                                             VScroll1->pageStep(), VScroll1->maximum());
        // A change of value runs a scroll pass.
        VScroll1->setValue(value);
    }
    m_state.SelectedThumbnail = index;
    UpdateBrowserCaption();
    // The timer also drives the periodic change: during a pass it stays off, and the end of
    // the pass turns it on for a selection in view.
    if (!m_loading)
        m_host.EnableTimer();
    SetFrameVisible(true);
    if (button == 1 && m_position != PlaceFull) {
        // A strip sets the wallpaper with one click and stays open.
        const QPointer<frmThumbnail> self(this);
        setCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
        if (!self)
            return;
        m_host.SetWallpaper(SelectedPath());
        if (self)
            unsetCursor();
    }
}

void frmThumbnail::SetFrameVisible(bool visible)
{
    m_frameShown = visible;
    grid->SetSelection(int(m_state.SelectedThumbnail), visible);
}

void frmThumbnail::ShowSelectFrame(bool shown)
{
    if (ListLoaded && ThumbnailCount() > 0)
        SetFrameVisible(shown);
}

QString frmThumbnail::SelectedPath() const
{
    return m_state.SetFolder + EntryName(int(m_state.SelectedThumbnail));
}

bool frmThumbnail::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager has framed the window by the time it is exposed or moved: a placement
    // made with no frame (or another one) is made again with it, so that the outer edges,
    // caption included, meet the work area's.
    // Keys reach the controls through it: only the controls' own filters handle them.
    if (watched == windowHandle()) {
        if (event->type() == QEvent::Expose || event->type() == QEvent::Move)
            QTimer::singleShot(0, this, &frmThumbnail::PlaceAgain);
        return false;
    }
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QWidget::eventFilter(watched, event);
}

// True when the key was used up.
bool frmThumbnail::HandleKey(int key)
{
    if (key == Qt::Key_Escape) {
        if (m_loading) {
            // Loading stops once the pictures being made are done.
            m_state.LoadCancelRequested = true;
            m_loader->Cancel();
        }
        return false;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        btSetWall_Click();
        return true;
    }
    SelectionKey move;
    switch (key) {
    case Qt::Key_PageUp: move = SelectionKey::PageUp; break;
    case Qt::Key_PageDown: move = SelectionKey::PageDown; break;
    case Qt::Key_End: move = SelectionKey::End; break;
    case Qt::Key_Home: move = SelectionKey::Home; break;
    case Qt::Key_Left: move = SelectionKey::Left; break;
    case Qt::Key_Up: move = SelectionKey::Up; break;
    case Qt::Key_Right: move = SelectionKey::Right; break;
    case Qt::Key_Down: move = SelectionKey::Down; break;
    default: return false;
    }
    if (ListLoaded && ThumbnailCount() > 0)
        SelectThumbnail(SelectionTarget(move, int(m_state.SelectedThumbnail), ThumbnailCount(),
                                        VScroll1->singleStep(), VScroll1->pageStep()),
                        0);
    return true;
}

void frmThumbnail::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        PopupMenu(event->globalPosition().toPoint());
    else
        QWidget::mousePressEvent(event);
}

void frmThumbnail::PopupMenu(QPoint globalPosition, int index)
{
    m_menuIndex = ListLoaded && index >= 0 && index < ThumbnailCount() ? index : -1;
    bool excluded = false;
    if (m_menuIndex >= 0) {
        // The store as it is now: the tray may have excluded this picture while the browser
        // was open.
        ThumbnailEntry &entry = m_entries[std::size_t(m_menuIndex)];
        excluded = sources::ExcludedPictures::Load(m_state.WorkFolder)
                       .Contains(SetSpec::Current(m_state).Text(), EntryName(m_menuIndex));
        if (entry.excluded != excluded) {
            entry.excluded = excluded;
            grid->update();
        }
    }
    mnTakeBack->setVisible(excluded);
    mnTakeBackSeparator->setVisible(excluded);
    mnPopup2->popup(globalPosition);
}

QString frmThumbnail::EntryName(int index) const
{
    const ThumbnailEntry &entry = m_entries[std::size_t(index)];
    return UnescapeAmpersands(entry.caption) + entry.tag;
}

void frmThumbnail::mnTakeBack_Click()
{
    const int index = m_menuIndex;
    if (!ListLoaded || index < 0 || index >= ThumbnailCount())
        return;
    const QString spec = SetSpec::Current(m_state).Text();
    sources::ExcludedPictures excluded = sources::ExcludedPictures::Load(m_state.WorkFolder);
    excluded.Remove(spec, EntryName(index));
    if (!excluded.Save(m_state.WorkFolder)) {
        m_host.Messages().Warning(QStringLiteral("表示しないの取り消しを記録できませんでした。"));
        return;
    }
    m_entries[std::size_t(index)].excluded = false;
    grid->update();
}

void frmThumbnail::btSetWall_Click()
{
    if (!ListLoaded || ThumbnailCount() == 0)
        return;
    const QString path = SelectedPath();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_host.SetWallpaper(path);
    QApplication::restoreOverrideCursor();
    close();
}

void frmThumbnail::btExit_Click()
{
    close();
}

void frmThumbnail::mnShowFileName_Click()
{
    // The action toggled its own check mark already.
    SaveShowFileNameSetting(mnShowFileName->isChecked());
    if (m_position != PlaceFull)
        AdjustWindowPos(m_position);
    RefreshThumbnailGrid();
    UpdateBrowserCaption();
}

void frmThumbnail::UpdateBrowserCaption()
{
    QString title = QStringLiteral("壁紙の一覧");
    if (m_position != PlaceLeft && m_position != PlaceRight) {
        title += m_host.DateOrderSelected() ? QStringLiteral(" （日付順：") : QStringLiteral(" （名前順：");
        QLocale english(QLocale::English, QLocale::UnitedStates);
        title += QStringLiteral("全") + english.toString(ThumbnailCount()) + QStringLiteral("枚）");
        if (!mnShowFileName->isChecked()) {
            title += QStringLiteral(" - ");
            if (ThumbnailCount() > 0)
                title += UnescapeAmpersands(
                    m_entries[std::size_t(m_state.SelectedThumbnail)].caption);
        }
    }
    setWindowTitle(title);
}
