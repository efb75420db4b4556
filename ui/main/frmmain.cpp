// SPDX-License-Identifier: MIT
#include "ui/main/frmmain.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include "app/periodic.h"
#include "core/settings.h"
#include "core/strings.h"
#include "engine/wallpaper.h"
#include "platform/appinfo.h"
#include "platform/singleinstance.h"
#include "platform/twips.h"
#include "ui/browser/frmthumbnail.h"
#include "ui/forms/form.h"
#include "ui/forms/optiongroup.h"
#include "ui/forms/questionbox.h"
#include "ui/layout/workarea.h"
#include "ui/main/intervalbox.h"
#include "ui/main/messageboxes.h"
#include "ui/main/programicon.h"
#include "ui/main/systray.h"
#include "ui/settings/frmsettings.h"

namespace {

const QString DefaultInterval = QStringLiteral("30");
// The window's size in twips; without a tray a row below the controls holds btMenu.
constexpr int FormWidth = 5220;
constexpr int FormHeight = 2880;
constexpr int MenuRowHeight = 420;

std::function<bool()> &TrayCheck()
{
    static std::function<bool()> check;
    return check;
}

} // namespace

using form::Place;

frmMain::frmMain(QWidget *parent, ChangeClock clock,
                 std::unique_ptr<platform::SingleInstance> instance)
    : QWidget(parent),
      m_messages(std::make_unique<MessageBoxes>(this)),
      m_ownSession(std::make_unique<AppSession>(
          AppSession::Options{std::move(clock), std::move(instance), nullptr, std::nullopt})),
      m_session(m_ownSession.get())
{
    ConnectSession();
    CreateControls();
    CreateTrayMenu();
    Form_Load();
}

frmMain::frmMain(AppSession &session, QWidget *parent)
    : QWidget(parent), m_messages(std::make_unique<MessageBoxes>(this)), m_session(&session)
{
    ConnectSession();
    CreateControls();
    CreateTrayMenu();
    Form_Load();
}

frmMain::~frmMain()
{
    // The browser refers to this window: it goes first.
    delete m_browser;
    // A session that outlives the window no longer shows its boxes nor asks it.
    m_session->SetMessages(nullptr);
    m_session->SetBusyCheck({});
}

void frmMain::ConnectSession()
{
    m_session->SetMessages(m_messages.get());
    // A change disables the window; a window disabled for whatever reason takes no change.
    m_session->SetBusyCheck([this] { return !isEnabled(); });
    connect(m_session, &AppSession::wallpaperShown, this, &frmMain::WallpaperShown);
    connect(m_session, &AppSession::changeBegan, this, &frmMain::ChangeBegan);
    connect(m_session, &AppSession::changeEnded, this, &frmMain::ChangeEnded);
    connect(m_session, &AppSession::waitBegan, this,
            [] { QApplication::setOverrideCursor(Qt::WaitCursor); });
    connect(m_session, &AppSession::waitEnded, this, [] { QApplication::restoreOverrideCursor(); });
    connect(m_session, &AppSession::orderSelected, this, &frmMain::SelectOrder);
    connect(m_session, &AppSession::periodicResumed, this, &frmMain::EnableTimer);
    connect(m_session, &AppSession::periodicStopped, this, [this] { Timer1->stop(); });
    connect(m_session, &AppSession::periodicChangeSwitched, this,
            [this](bool on) { ckPeriodicChange->setChecked(on); });
    connect(m_session, &AppSession::showMainWindowRequested, this, &frmMain::mnOpen_Click);
    connect(m_session, &AppSession::showBrowserRequested, this, &frmMain::openThumbnailBrowser);
    connect(m_session, &AppSession::showSettingsRequested, this, [this] {
        m_everShown = true; // the dialog shows that the program runs
        btSettings_Click();
    });
    connect(m_session, &AppSession::quitRequested, this, &frmMain::mnExit_Click);
    connect(m_session, &AppSession::raiseSettingsRequested, this, &frmMain::RaiseSettings);
}

void frmMain::CreateControls()
{
    // A fixed tool window: no minimize or maximize box, no task bar entry.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    form::InitForm(this);
    setFixedSize(platform::TwipsSize(FormWidth, FormHeight));
    move(platform::TwipsPoint(1845, 1830));
    setWindowIcon(ProgramIcon());

    Label1 = Place(new QLabel(QStringLiteral("現在の壁紙："), this), 180, 120, 1140, 255);
    lbName = Place(new QLabel(this), 1320, 120, 3735, 375);
    lbName->setTextFormat(Qt::PlainText);
    lbName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette blue = lbName->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lbName->setPalette(blue);
    lbName->setToolTip(QStringLiteral("現在表示されている壁紙ファイルの名前です"));

    SSFrame1 = Place(new QGroupBox(QStringLiteral("変更の方法"), this), 120, 540, 2835, 2205);
    btChangeNow = Place(new QPushButton(QStringLiteral("今すぐ変更する(&C)"), SSFrame1),
                        240, 360, 2355, 345);
    btChangeNow->setToolTip(QStringLiteral("設定した変更の順序に従って今すぐに変更します"));
    btBrowse = Place(new QPushButton(QStringLiteral("一覧から選ぶ(&L)..."), SSFrame1),
                     240, 840, 2355, 345);
    btBrowse->setToolTip(QStringLiteral("壁紙の一覧から選びます"));
    // The caption starts blank: the interval box lies over that blank part.
    ckPeriodicChange = Place(new QCheckBox(QStringLiteral(" 　　　分ごとに変更する(&E)"), SSFrame1),
                             180, 1410, 2475, 210);
    ckPeriodicChange->setToolTip(QStringLiteral("一定時間が経過するごとに変更します"));
    txInterval = Place(new QLineEdit(SSFrame1), 480, 1365, 330, 285);
    QFont bold = txInterval->font();
    bold.setBold(true);
    txInterval->setFont(bold);
    txInterval->setEnabled(false);
    txInterval->raise();
    ckStartupChange = Place(new QCheckBox(QStringLiteral("起動するたびに変更する(&U)"), SSFrame1),
                            180, 1800, 2475, 210);
    ckStartupChange->setToolTip(QStringLiteral("このプログラムを起動するたびに変更します"));
    FitIntervalBox(txInterval, ckPeriodicChange, QStringLiteral(" 　　　"), QStringLiteral("1439.5"));

    fraSort = Place(new QGroupBox(QStringLiteral("変更の順序"), this), 3120, 540, 1935, 1275);
    const char16_t *captions[] = {u"ランダム(&R)", u"壁紙の名前順(&N)", u"壁紙の日付順(&D)"};
    const char16_t *tips[] = {u"ランダムな順序で変更します",
                              u"壁紙の名前順（ｱﾙﾌｧﾍﾞｯﾄ順）に変更します",
                              u"壁紙が保存された日時の古い順に変更します"};
    for (int i = 0; i < 3; ++i) {
        opOrder[i] = Place(new QRadioButton(QString::fromUtf16(captions[i]), fraSort),
                           180, 300 + 300 * i, 1695, 255);
        opOrder[i]->setToolTip(QString::fromUtf16(tips[i]));
        connect(opOrder[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                opOrder_Click(i);
        });
    }
    TabStopAtCheckedOption({opOrder[0], opOrder[1], opOrder[2]});

    btSettings = Place(new QPushButton(QStringLiteral("その他の設定(&S)..."), this),
                       3120, 1920, 1935, 375);
    btSettings->setToolTip(QStringLiteral("壁紙ファイルのセットなどを設定します"));
    btOK = Place(new QPushButton(QStringLiteral("O&K"), this), 3120, 2400, 1935, 345);
    btMenu = Place(new QPushButton(QStringLiteral("メニュー(&M)..."), this), 3840, 2850, 1215, 345);
    btMenu->setToolTip(QStringLiteral("タスクトレイのメニューを開きます（通知領域が無いとき）"));
    btMenu->hide();
    connect(btMenu, &QPushButton::clicked, this,
            [this] { PopupTrayMenu(btMenu->mapToGlobal(QPoint(0, btMenu->height()))); });
    // The tray menu is also the window's context menu: with no notification area it is the
    // only way to 画像名指定 and 終了.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupTrayMenu(mapToGlobal(pos)); });
    // btOK is the window's cancel button: Esc presses it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, btOK, &QPushButton::animateClick);

    connect(btOK, &QPushButton::clicked, this, &frmMain::btOK_Click);
    connect(btChangeNow, &QPushButton::clicked, this, &frmMain::btChangeNow_Click);
    connect(btBrowse, &QPushButton::clicked, this, &frmMain::btBrowse_Click);
    connect(btSettings, &QPushButton::clicked, this, &frmMain::btSettings_Click);
    connect(ckStartupChange, &QCheckBox::toggled, this, &frmMain::ckStartupChange_Click);
    connect(ckPeriodicChange, &QCheckBox::toggled, this, &frmMain::ckPeriodicChange_Click);
    connect(txInterval, &QLineEdit::textChanged, this, &frmMain::txInterval_Change);

    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    Timer1->start();

    cSysTray1 = new cSysTray(this);
    // The window's icon: one icon, each size read once, for both.
    cSysTray1->setTrayicon(windowIcon());
    connect(cSysTray1, &cSysTray::MouseDown, this,
            [this](int button, int) { cSysTray1_MouseDown(button); });
}

void frmMain::Form_Load()
{
    // The program lives in the tray: closing a message box or dialog never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // The lock, the socket, the tidying up and the generator; nothing more when another
    // instance runs.
    if (!m_session->StartUp())
        return;
    setWindowTitle(platform::ApplicationTitle());
    cSysTray1->setTraytip(windowTitle());
    // In the tray at once, as the one instance: the set and the start-up change come after, and
    // the icon needs neither.
    cSysTray1->setIntray(true);

    const bool firstRun = IsFirstRun();
    SelectOrder(OrderSetting());
    ckStartupChange->setChecked(StartupChangeSetting());
    ckPeriodicChange->setChecked(PeriodicChangeSetting());
    txInterval->setText(IntervalSetting());
    if (txInterval->text().isEmpty())
        txInterval->setText(DefaultInterval);

    // The stored current set (and with it its order), or the next one with pictures.
    m_session->MakeSetCurrent(AutoChangeSetSetting());

    bool changedAtStart = false;
    if (firstRun)
        ShowMainWindow();
    else if (ckStartupChange->isChecked())
        changedAtStart = m_session->ChangeNow() == AppSession::ChangeResult::Changed;
    // The wallpaper of the last session, unless the change at start has just replaced it: the
    // desktop then gets one picture, not two in a row.
    if (!changedAtStart)
        m_session->ShowRecordedWallpaper();
    mnPanic->setVisible(cSysTray1->menuOnHost());

    // Without a notification area (stock GNOME has none) nothing would show that the program
    // runs: unless a tray appears meanwhile, the window shows itself once.
    if (!TrayAvailable())
        QTimer::singleShot(frmMain::NoTrayWaitMs, this, &frmMain::ShowIfNoTray);

    m_session->FinishStartUp();
}

void frmMain::SelectOrder(int order)
{
    if (!ChangeOrderFromNumber(order))
        return;
    if (opOrder[order]->isChecked())
        opOrder_Click(order);
    else
        opOrder[order]->setChecked(true); // runs opOrder_Click through toggled
}

void frmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QWidget::changeEvent(event);
}

void frmMain::Form_Activate()
{
    // The two windows are never used together. An activation that arrives after the browser
    // has already hidden this window again is stale and leaves the browser open.
    if (m_browser && isVisible())
        m_browser->close();
    ckPeriodicChange->setChecked(PeriodicChangeSetting());
    SetNameCaption(EscapeAmpersands(StripExtension(FileNamePart(ReadCurrentWallpaper()))));
    cSysTray1->setTraytip(WallpaperTip(m_nameCaption));
}

// The caption keeps its "&" doubled, as every caption of a name does; a label shows text
// as it is, so it displays the name itself.
void frmMain::SetNameCaption(const QString &caption)
{
    m_nameCaption = caption;
    lbName->setText(UnescapeAmpersands(caption));
}

bool frmMain::TrayAvailable() const
{
    if (const auto &check = TrayCheck())
        return check();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void frmMain::SetTrayCheck(std::function<bool()> check)
{
    TrayCheck() = std::move(check);
}

void frmMain::FitToTray()
{
    const bool noTray = !TrayAvailable();
    btMenu->setVisible(noTray);
    setFixedSize(platform::TwipsSize(FormWidth, FormHeight + (noTray ? MenuRowHeight : 0)));
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (isVisible() && !m_exitRequested) {
        event->ignore();
        if (TrayAvailable()) {
            btOK_Click();
            return;
        }
        // Hidden with no notification area, nothing would show that the program still runs:
        // the window is the program, and closing it ends it once the user agrees.
        if (!AskYesNo(this, windowTitle(),
                      QStringLiteral("通知領域（タスクトレイ）が無いため、ウィンドウを閉じると"
                                     "プログラムを終了します。\n終了しますか？"),
                      QMessageBox::Question, QMessageBox::Yes))
            return;
        m_exitRequested = true;
    }
    if (m_browser)
        m_browser->close();
    event->accept();
    QCoreApplication::quit();
}

void frmMain::ShowMainWindow()
{
    ClearPictureMenu();
    if (ChangeRunning())
        return;
    m_everShown = true;

    FitToTray();
    PlaceInWorkArea();
    m_placedFrame = frameGeometry().size();
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
        windowHandle()->installEventFilter(this); // once: a filter is never installed twice
    }
    if (isVisible() && isEnabled())
        btChangeNow->setFocus();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager has framed the window by the time it is exposed: place it again by
    // its whole frame, so the frame, not the client area, meets the work area's corner.
    if (watched == windowHandle() && event->type() == QEvent::Expose
        && frameGeometry().size() != m_placedFrame) {
        PlaceInWorkArea();
        m_placedFrame = frameGeometry().size();
    }
    return QWidget::eventFilter(watched, event);
}

// Bottom right of the work area; at its top or left edge when the task bar lies there.
void frmMain::PlaceInWorkArea()
{
    const WorkArea area = GetWorkArea();
    const double tppX = platform::TwipsPerPixelX();
    const double tppY = platform::TwipsPerPixelY();
    QSize screen(0, 0);
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen = primary->geometry().size();
    const QSize frame = frameGeometry().size();
    const double width = frame.width() * tppX;
    const double height = frame.height() * tppY;
    const double top = area.top != 0 && area.bottom >= screen.height() * tppY
                           ? area.top
                           : area.bottom - height;
    const double left = area.left != 0 && area.right >= screen.width() * tppX
                            ? area.left
                            : area.right - width;
    move(platform::TwipsToPixels(left, tppX), platform::TwipsToPixels(top, tppY));
}

bool frmMain::ValidateInterval()
{
    if (IntervalIsValid(txInterval->text()))
        return true;
    m_messages->Warning(QStringLiteral("時間間隔の値が不正です"));
    txInterval->setText(DefaultInterval);
    return false;
}

void frmMain::btOK_Click()
{
    if (ValidateInterval())
        hide();
}

void frmMain::btChangeNow_Click()
{
    ChangeToNextWallpaper();
}

void frmMain::btBrowse_Click()
{
    openThumbnailBrowser();
}

void frmMain::btSettings_Click()
{
    // The browser shows the current set's pictures: the dialog may change the set beneath it,
    // so the two never coexist (as with this window).
    if (m_browser)
        m_browser->close();
    Timer1->stop();
    {
        frmSettings settings(State(), *m_messages, [this](int o) { SelectOrder(o); }, this);
        m_settings = &settings;
        settings.exec();
    }
    Timer1->start();
}

void frmMain::RaiseSettings()
{
    if (!m_settings)
        return;
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void frmMain::opOrder_Click(int index)
{
    SaveOrderSetting(static_cast<ChangeOrder>(index));
    m_session->SetCurrentOrder(index);
}

void frmMain::ckStartupChange_Click()
{
    SaveStartupChangeSetting(ckStartupChange->isChecked());
}

void frmMain::ckPeriodicChange_Click()
{
    txInterval->setEnabled(ckPeriodicChange->isChecked());
    SavePeriodicChangeSetting(txInterval->isEnabled());
    if (txInterval->isEnabled()) {
        m_session->RestartPeriod();
        if (isVisible())
            txInterval->setFocus();
        txInterval->selectAll();
    } else if (isVisible()) {
        btOK->setFocus();
    }
}

void frmMain::txInterval_Change()
{
    SaveIntervalSetting(txInterval->text());
}

void frmMain::ChangeToNextWallpaper()
{
    m_session->ChangeNow();
}

void frmMain::WallpaperShown(const QString &caption, const QString &trayTip)
{
    SetNameCaption(caption);
    cSysTray1->setTraytip(trayTip);
}

void frmMain::ChangeBegan()
{
    // Disabling the window takes the focus away; it goes back once the change is done.
    m_focusBeforeChange = focusWidget();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    mnPopup->setEnabled(false);
}

void frmMain::ChangeEnded()
{
    mnPopup->setEnabled(true);
    setEnabled(true);
    QApplication::restoreOverrideCursor();
    if (m_focusBeforeChange && isVisible() && m_focusBeforeChange->isEnabled()
        && m_focusBeforeChange->isVisibleTo(this))
        m_focusBeforeChange->setFocus(Qt::OtherFocusReason);
    m_focusBeforeChange = nullptr;
}
