// SPDX-License-Identifier: MIT
// The tray icon, its menu and the periodic timer of the main window.
#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QCursor>
#include <QMenu>
#include <QTimer>

#include "core/settings.h"
#include "core/strings.h"
#include "platform/appinfo.h"
#include "sources/picturelist.h"
#include "ui/browser/frmthumbnail.h"
#include "ui/main/frmmain.h"
#include "ui/main/systray.h"

namespace {
const QString NoPictureCaption = QStringLiteral("（無し）");
}

void frmMain::CreateTrayMenu()
{
    mnPopup = new QMenu(this);
    mnChangeNow = mnPopup->addAction(QStringLiteral("今すぐ変更する(&C)"));
    mnPrevious = mnPopup->addAction(QStringLiteral("前の壁紙(&B)"));
    mnBrowseThumbnail = mnPopup->addAction(QStringLiteral("一覧から選ぶ(&L)..."));
    mnSpecifyPicture = mnPopup->addMenu(QStringLiteral("画像名指定(&P)"));
    mnPopup->addSeparator();
    mnExclude = mnPopup->addAction(QStringLiteral("この壁紙を表示しない(&H)"));
    mnPause = mnPopup->addAction(QStringLiteral("一時停止(&T)"));
    mnPause->setCheckable(true);
    mnPause->setChecked(!ckPeriodicChange->isChecked());
    mnPanic = mnPopup->addAction(QStringLiteral("パニックモード(&N)"));
    mnPanic->setVisible(false);
    mnPopup->addSeparator();
    mnOpen = mnPopup->addAction(QStringLiteral("設定(&S)..."));
    mnPopup->addSeparator();
    mnExit = mnPopup->addAction(QStringLiteral("終了(&X)"));

    QAction *none = mnSpecifyPicture->addAction(NoPictureCaption);
    none->setEnabled(false);
    connect(none, &QAction::triggered, this, [this] { mnPicList_Click(0); });
    mnPicList.append(none);

    connect(mnChangeNow, &QAction::triggered, this, &frmMain::mnChangeNow_Click);
    connect(mnBrowseThumbnail, &QAction::triggered, this, &frmMain::mnBrowseThumbnail_Click);
    connect(mnPrevious, &QAction::triggered, this, &frmMain::mnPrevious_Click);
    connect(mnExclude, &QAction::triggered, this, &frmMain::mnExclude_Click);
    connect(mnPause, &QAction::triggered, this, &frmMain::mnPause_Click);
    // The item follows the check box however it changes (the window, a later start).
    connect(ckPeriodicChange, &QCheckBox::toggled, mnPause, [this](bool on) { mnPause->setChecked(!on); });
    connect(mnOpen, &QAction::triggered, this, &frmMain::mnOpen_Click);
    connect(mnExit, &QAction::triggered, this, &frmMain::mnExit_Click);
    // Every right click fills the picture items again, so they need not outlive the menu: a
    // large set would otherwise keep thousands of items in memory while the program idles.
    // Queued, so that a chosen item has done its work first.
    connect(mnPopup, &QMenu::aboutToHide, this, &frmMain::ReleasePictureMenu, Qt::QueuedConnection);
    // A StatusNotifierItem host opens the menu on its own: the picture items are filled as it
    // asks for the menu, as a right click fills them on an XEmbed tray.
    connect(mnPopup, &QMenu::aboutToShow, this, [this] {
        if (cSysTray1->menuOnHost() && !State().SettingsOpen && !ChangeRunning())
            FillPictureMenuFromList();
    });
    cSysTray1->setMenu(mnPopup);
    // A desktop that did not take the picture: the session says so once per kind of failure.
    connect(m_session, &AppSession::desktopFailed, this, [this](const QString &message) {
        cSysTray1->showMessage(platform::ApplicationTitle(), message);
    });
    connect(mnPanic, &QAction::triggered, this, [this] {
        if (!State().SettingsOpen && !ChangeRunning())
            PanicNow();
    });
}

void frmMain::FillPictureMenuFromList()
{
    // Read where a set that stops answering holds up only the listing: the menu then shows none.
    m_session->ListSet(CurrentOrder() == OrderRandom ? OrderName : CurrentOrder());
    FillPictureMenu();
    State().ReleasePictureList();
}

void frmMain::ReleasePictureMenu()
{
    // A host's "clicked" may come after its "closed": its items stay until the next fill.
    if (mnPopup->isVisible() || m_lastPictureItem == 0 || cSysTray1->menuOnHost())
        return;
    ClearPictureMenu();
#if defined(__GLIBC__)
    // glibc keeps the freed items' pages: idle after a 5,000-picture menu 34 MiB with, 43 without.
    malloc_trim(0);
#endif
}

void frmMain::Timer1_Timer()
{
    if (State().SettingsOpen)
        return;
    // The session decides whether the period has passed.
    if (ckPeriodicChange->isChecked())
        m_session->ChangeIfDue(txInterval->text());
    // The thumbnail browser's selection mark blinks with this phase: one tick on, two off.
    m_blinkPhase = (m_blinkPhase + 1) % 3;
    if (State().BrowserOpen && m_browser)
        m_browser->ShowSelectFrame(m_blinkPhase == 0);
}

void frmMain::cSysTray1_MouseDown(int button)
{
    if (State().SettingsOpen)
        return;
    if (button == cSysTray::LeftButton) {
        const std::optional<TrayClick> action = TrayClickSetting();
        if (action == TrayClick::OpenWindow) {
            mnOpen_Click();
        } else if (action == TrayClick::ChangeNow) {
            mnChangeNow_Click();
        } else if (action == TrayClick::Panic) {
            PanicNow();
        }
        return;
    }
    PopupTrayMenu(QCursor::pos());
}

void frmMain::PopupTrayMenu(const QPoint &globalPos)
{
    // While a change runs the menu is disabled: there is nothing to offer.
    if (State().SettingsOpen || ChangeRunning())
        return;
    FillPictureMenuFromList();
    mnPopup->popup(globalPos);
}

void frmMain::PanicNow()
{
    // The session shows the wait cursor and stops Timer1 through its signals.
    m_session->Panic();
}

void frmMain::FillPictureMenu()
{
    const auto count = State().PictureCount();
    // Items left from an earlier, longer list would name pictures the set no longer has.
    if (count == 0) {
        ClearPictureMenu();
        return;
    }
    while (m_lastPictureItem >= count) {
        delete mnPicList.takeLast();
        --m_lastPictureItem;
    }
    QList<QAction *> added;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (i > m_lastPictureItem) {
            auto *item = new QAction(mnSpecifyPicture);
            const int index = int(i);
            connect(item, &QAction::triggered, this, [this, index] { mnPicList_Click(index); });
            mnPicList.append(item);
            added.append(item);
            m_lastPictureItem = index;
        }
        // The caption is the name without its extension; the tag keeps the extension, so
        // the two give the file name back.
        const QString &name = State().PictureList[std::size_t(i)].name;
        QAction *item = mnPicList[int(i)];
        item->setText(EscapeAmpersands(NameWithoutExtension(name)));
        item->setData(NameExtension(name));
        item->setEnabled(true);
    }
    mnSpecifyPicture->addActions(added);
}

void frmMain::ClearPictureMenu()
{
    while (mnPicList.size() > 1)
        delete mnPicList.takeLast();
    m_lastPictureItem = 0;
    mnPicList[0]->setText(NoPictureCaption);
    mnPicList[0]->setData(QVariant());
    mnPicList[0]->setEnabled(false);
}

void frmMain::mnChangeNow_Click()
{
    ClearPictureMenu();
    ChangeToNextWallpaper();
}

void frmMain::mnBrowseThumbnail_Click()
{
    ClearPictureMenu();
    openThumbnailBrowser();
}

void frmMain::mnPrevious_Click()
{
    ClearPictureMenu();
    m_session->Back();
}

void frmMain::mnExclude_Click()
{
    ClearPictureMenu();
    m_session->ExcludeShown();
}

void frmMain::mnPause_Click()
{
    // The check box stores the switch and restarts the period as a click on it does.
    ckPeriodicChange->setChecked(!mnPause->isChecked());
}

void frmMain::mnOpen_Click()
{
    ShowMainWindow();
}

void frmMain::mnPicList_Click(int index)
{
    if (index < 0 || index >= mnPicList.size())
        return;
    const QAction *item = mnPicList[index];
    m_session->SetWallpaper(State().SetFolder + UnescapeAmpersands(item->text())
                            + item->data().toString());
    State().LastIndex = index;
}

void frmMain::mnExit_Click()
{
    m_exitRequested = true;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
