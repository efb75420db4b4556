// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <memory>
#include <random>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/state.h"
#include "engine/nextwallpaper.h"
#include "engine/wallpaper.h"
#include "ui/browser/browserhost.h"
#include "platform/instancechannel.h"
#include "platform/singleinstance.h"
#include "ui/main/periodic.h"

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

// The program's main window: hidden almost all the time, it owns the tray icon and its menu,
// the periodic timer and the shared state. Shown, it sets how and in which order the
// wallpaper changes. Constructing it runs the start-up; closing it ends the program.
class frmMain : public QWidget, public WallpaperListener, public ChangeHost, public BrowserHost
{
    Q_OBJECT
public:
    // `clock` replaces the monotonic clock of the periodic change (tests). `instance`: the
    // instance lock when the caller already holds it; otherwise the start-up takes it.
    explicit frmMain(QWidget *parent = nullptr, ChangeClock clock = {},
                     std::unique_ptr<platform::SingleInstance> instance = {});
    ~frmMain() override;

    // False when another instance already runs: the start-up stopped at once, silently.
    bool Started() const { return m_started; }
    SharedState &State() override { return m_state; }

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
    QTimer *Timer1 = nullptr;
    cSysTray *cSysTray1 = nullptr;

    // The tray menu and its picture submenu (mnPicList(0) is the "none" item).
    QMenu *mnPopup = nullptr;
    QAction *mnChangeNow = nullptr;
    QAction *mnBrowseThumbnail = nullptr;
    QMenu *mnSpecifyPicture = nullptr;
    QList<QAction *> mnPicList;
    QAction *mnOpen = nullptr;
    QAction *mnExit = nullptr;

    // Window state.
    int CurrentOrder() const override { return m_currentOrder; }
    bool ExitRequested = false;
    qint64 LastChangeTime = 0; // monotonic milliseconds
    int LastPictureItem = 0;
    int BlinkPhase = 0;

    // Handlers and procedures.
    void btOK_Click();
    void btChangeNow_Click();
    void btBrowse_Click();
    void btSettings_Click();
    void opOrder_Click(int index);
    void ckStartupChange_Click();
    void ckPeriodicChange_Click();
    void txInterval_Change();
    void Timer1_Timer();
    void cSysTray1_MouseDown(int button);
    void mnChangeNow_Click();
    void mnBrowseThumbnail_Click();
    void mnOpen_Click();
    void mnPicList_Click(int index);
    void mnExit_Click();

    void ShowMainWindow();
    // Panic: the panic wallpaper at once, and no periodic change after it.
    void PanicNow();
    // A request of a later start (or of this start's command line). Refused while the
    // settings dialog is open or a change runs; otherwise it acts right after the answer
    // (after the start-up when it comes during it).
    platform::InstanceReply HandleRequest(platform::InstanceRequest request);
    // How long a notification area may take to appear before the window shows itself.
    static constexpr int NoTrayWaitMs = 10000;
    // The socket later starts talk to (empty when it could not be made).
    QString ServerName() const;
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

    // WallpaperListener
    void WallpaperShown(const QString &caption, const QString &trayTip) override;
    void EnableTimer() override;
    // ChangeHost
    bool ChangeRunning() const override;
    void BeginChange() override;
    void EndChange() override;
    void PictureSet() override;
    // BrowserHost
    MessageSink &Messages() override { return *m_messages; }
    bool DateOrderSelected() const override;
    QString WallpaperCaption() const override { return m_nameCaption; }
    void SetWallpaper(const QString &path) override;
    void DisableTimer() override;
    void HideMainWindow() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void CreateTrayMenu();
    void Form_Load();
    void Form_Activate();
    void SetNameCaption(const QString &caption);
    void PlaceInWorkArea();
    void RunRequest(platform::InstanceRequest request);
    void ShowIfNoTray();

    SharedState m_state;
    std::unique_ptr<MessageSink> m_messages;
    WallpaperEngine m_engine;
    std::unique_ptr<platform::SingleInstance> m_instance;
    ChangeClock m_clock;
    std::mt19937_64 m_random;
    int m_currentOrder = 0;
    bool m_started = false;
    bool m_startupDone = false;
    // Shown at least once in this run (the window appears by itself when there is no tray).
    bool m_everShown = false;
    QString m_nameCaption;
    QPointer<frmThumbnail> m_browser;
    platform::InstanceServer *m_server = nullptr;
    QList<platform::InstanceRequest> m_pendingRequests;
    // The control that had the focus when a change disabled the window.
    QPointer<QWidget> m_focusBeforeChange;
    // The frame size the window was last placed by (the frame is known once it is shown).
    QSize m_placedFrame;
};
