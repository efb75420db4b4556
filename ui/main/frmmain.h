// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/appsession.h"
#include "core/state.h"
#include "platform/instancechannel.h"
#include "ui/browser/browserhost.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class MessageSink;
class cSysTray;
class frmThumbnail;

// The program's main window: hidden almost all the time, it owns the tray icon and its menu
// and the tick of the periodic change. Shown, it sets how and in which order the wallpaper
// changes. The program itself (state, engine, start-up, requests) is the AppSession it shows;
// constructing the window runs the start-up; closing it ends the program.
class frmMain : public QWidget, public BrowserHost
{
    Q_OBJECT
public:
    // With a session of its own. `clock` replaces the monotonic clock of the periodic change
    // (tests). `instance`: the instance lock when the caller already holds it; otherwise the
    // start-up takes it.
    explicit frmMain(QWidget *parent = nullptr, ChangeClock clock = {},
                     std::unique_ptr<platform::SingleInstance> instance = {});
    // Showing `session`, which outlives the window.
    explicit frmMain(AppSession &session, QWidget *parent = nullptr);
    ~frmMain() override;

    // False when another instance already runs: the start-up stopped at once, silently.
    bool Started() const { return m_session->Started(); }
    AppSession &Session() { return *m_session; }
    SharedState &State() override { return m_session->State(); }

    // The thumbnail browser: opens it (or brings it to the front); null while it is closed.
    Q_SLOT void openThumbnailBrowser();
    frmThumbnail *Browser() const;

    // Controls, named as the rest of the program knows them.
    QLabel *Label1 = nullptr;
    QLabel *lbName = nullptr;
    QGroupBox *SSFrame1 = nullptr;
    QPushButton *btChangeNow = nullptr;
    QPushButton *btBrowse = nullptr;
    QCheckBox *ckPeriodicChange = nullptr;
    QLineEdit *txInterval = nullptr;
    QCheckBox *ckStartupChange = nullptr;
    QGroupBox *fraSort = nullptr;
    std::array<QRadioButton *, 3> opOrder{};
    QPushButton *btSettings = nullptr;
    QPushButton *btOK = nullptr;
    // Shown only when there is no notification area: opens the tray menu under it.
    QPushButton *btMenu = nullptr;
    QTimer *Timer1 = nullptr;
    cSysTray *cSysTray1 = nullptr;

    // The tray menu and its picture submenu (mnPicList(0) is the "none" item).
    QMenu *mnPopup = nullptr;
    QAction *mnChangeNow = nullptr;
    QAction *mnBrowseThumbnail = nullptr;
    QAction *mnPrevious = nullptr;
    QAction *mnExclude = nullptr;
    // Only on a host that draws the menu itself (StatusNotifierItem): such hosts may open the
    // menu on a left click, so the left click's panic choice is offered here as well.
    QAction *mnPanic = nullptr;
    // Checked while the periodic change is off: the main window's check box the other way up.
    QAction *mnPause = nullptr;
    QMenu *mnSpecifyPicture = nullptr;
    QList<QAction *> mnPicList;
    QAction *mnOpen = nullptr;
    QAction *mnExit = nullptr;

    // Window state.
    int CurrentOrder() const { return m_session->CurrentOrder(); }
    bool ExitRequested() const { return m_exitRequested; }
    // The highest index of mnPicList (0: only the "none" item).
    int LastPictureItem() const { return m_lastPictureItem; }
    // The browser's selection frame blinks with it: one tick on, two off.
    int BlinkPhase() const { return m_blinkPhase; }

    // Handlers and procedures.
    void btOK_Click();
    void btChangeNow_Click();
    void btBrowse_Click();
    void btSettings_Click();
    // The open settings dialog to the front, with the focus (a later start asked to be seen).
    void RaiseSettings();
    QWidget *SettingsDialog() const { return m_settings.data(); }
    void opOrder_Click(int index);
    void ckStartupChange_Click();
    void ckPeriodicChange_Click();
    void txInterval_Change();
    void Timer1_Timer();
    void cSysTray1_MouseDown(int button);
    void mnChangeNow_Click();
    void mnBrowseThumbnail_Click();
    void mnPrevious_Click();
    void mnExclude_Click();
    void mnPause_Click();
    void mnOpen_Click();
    void mnPicList_Click(int index);
    void mnExit_Click();

    void ShowMainWindow();
    // Panic: the panic wallpaper at once, and no periodic change after it.
    void PanicNow();
    // A request of a later start (or of this start's command line): AppSession::HandleRequest.
    platform::InstanceReply HandleRequest(platform::InstanceRequest request);
    // Whether a notification area shows the icon. Without one the window offers the tray menu
    // (btMenu and its context menu) and closing it ends the program, after a question.
    bool TrayAvailable() const;
    // Replaces the check of a notification area (tests: the offscreen platform has none);
    // empty: the platform's check again.
    static void SetTrayCheck(std::function<bool()> check);
    // The tray menu (picture items filled) at `globalPos`, as a right click on the icon opens it.
    void PopupTrayMenu(const QPoint &globalPos);
    // How long a notification area may take to appear before the window shows itself.
    static constexpr int NoTrayWaitMs = 10000;
    // The socket later starts talk to (empty when it could not be made).
    QString ServerName() const { return m_session->ServerName(); }
    void FillPictureMenu();
    // The picture items of the current set, in the order the tray menu lists them.
    void FillPictureMenuFromList();
    void ClearPictureMenu();
    // The picture items once the tray menu has closed.
    void ReleasePictureMenu();
    void ChangeToNextWallpaper();
    // Selects an order option by code; runs its click handling even when already selected.
    void SelectOrder(int order);
    // The interval check of btOK and of closing: false (after the message) when refused.
    bool ValidateInterval();

    // A change under way: the window and the tray menu are disabled meanwhile.
    bool ChangeRunning() const { return m_session->ChangeRunning(); }
    void BeginChange() { m_session->BeginChange(); }
    void EndChange() { m_session->EndChange(); }
    // BrowserHost
    MessageSink &Messages() override { return *m_messages; }
    bool DateOrderSelected() const override;
    QString WallpaperCaption() const override { return m_nameCaption; }
    void SetWallpaper(const QString &path) override;
    void DisableTimer() override;
    void HideMainWindow() override;
    void EnableTimer() override;
    bool ReadSet(std::function<void()> read, const QString &what) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ConnectSession();
    void CreateControls();
    void CreateTrayMenu();
    void Form_Load();
    void Form_Activate();
    void SetNameCaption(const QString &caption);
    void PlaceInWorkArea();
    // btMenu and the window's height follow whether there is a notification area.
    void FitToTray();
    void ShowIfNoTray();
    void WallpaperShown(const QString &caption, const QString &trayTip);
    void ChangeBegan();
    void ChangeEnded();

    std::unique_ptr<MessageSink> m_messages;
    // Declared after the messages it is given, so that it goes first.
    std::unique_ptr<AppSession> m_ownSession;
    AppSession *m_session;
    bool m_exitRequested = false;
    int m_lastPictureItem = 0;
    int m_blinkPhase = 0;
    // Shown at least once in this run (the window appears by itself when there is no tray).
    bool m_everShown = false;
    QString m_nameCaption;
    QPointer<frmThumbnail> m_browser;
    QPointer<QWidget> m_settings;
    // The control that had the focus when a change disabled the window.
    QPointer<QWidget> m_focusBeforeChange;
    // The frame size the window was last placed by (the frame is known once it is shown).
    QSize m_placedFrame;
};
