// SPDX-License-Identifier: MIT
#include "ui/settings/frmsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include "config.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/appinfo.h"
#include "platform/autostart.h"
#include "platform/twips.h"
#include "sources/filesets.h"
#include "ui/settings/fitpreview.h"
#include "ui/forms/form.h"
#include "ui/settings/panicfile.h"


// What ApplyCurrentSet asks of the windows.
class frmSettings::Host final : public FileSetHost
{
public:
    // Host keeps a reference to the dialog, which owns it through m_host, so the reference lives
    // exactly as long as the Host.
    explicit Host(frmSettings &dialog) : m_dialog(dialog) {}
    void SelectOrder(int order) override
    {
        // selectOrder may be an empty std::function, and calling an empty one throws
        // std::bad_function_call, so the call is skipped then.
        if (m_dialog.m_selectOrder)
            m_dialog.m_selectOrder(order);
    }
    // ApplyCurrentSet can tell from this whether the dialog is on screen or only kept hidden to
    // read the file sets.
    bool SettingsDialogVisible() const override { return m_dialog.isVisible(); }

private:
    frmSettings &m_dialog;
};

frmSettings::frmSettings(SharedState &state, MessageSink &messages,
                         std::function<void(int)> selectOrder, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_state(state), m_messages(messages), m_selectOrder(std::move(selectOrder)),
      m_host(std::make_unique<Host>(*this)), m_fileSets(new FileSetModel(this))
{
    setWindowTitle(QStringLiteral("その他の設定"));
    form::InitForm(this);
    // Taller than the classic dialog by the rows of ckStartAtLogin and ckPerMonitor.
    setFixedSize(platform::TwipsSize(6285, 6855));
    // The order matters: the handlers need the controls to exist, and Load needs the handlers, so
    // that setting a loaded value updates the controls that depend on it (the panic box, the fit
    // preview).
    CreateControls();
    ConnectHandlers();
    Load();
}

frmSettings::~frmSettings()
{
    // Ends the SettingsOpen period that Load began.
    m_state.SettingsOpen = false;
}

void frmSettings::ConnectHandlers()
{
    connect(ckAutoChangeSet, &QCheckBox::toggled, this, &frmSettings::ckAutoChangeSet_Click);
    for (int i = 0; i < int(opImmediate.size()); ++i) {
        // Toggling one option also unchecks another, so only the newly checked one reacts, and
        // each choice is handled once.
        connect(opImmediate[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                opImmediate_Click(i);
        });
    }
    connect(txPanicFile, &QLineEdit::textChanged, this, &frmSettings::txPanicFile_Change);
    connect(btSetPanicFile, &QPushButton::clicked, this, &frmSettings::btSetPanicFile_Click);
    connect(ckFitToScreen, &QCheckBox::toggled, this, &frmSettings::ckFitToScreen_Click);
    connect(ckProportional, &QCheckBox::toggled, this, &frmSettings::ckProportional_Click);
    for (int i = 0; i < int(opFitMode.size()); ++i) {
        connect(opFitMode[i], &QRadioButton::toggled, this, [this, i](bool checked) {
            if (checked)
                opFitMode_Click(i);
        });
    }
    for (int i = 0; i < int(btChangeSet.size()); ++i)
        connect(btChangeSet[i], &QPushButton::clicked, this, [this, i] { btChangeSet_Click(i); });
    connect(btDeleteSet, &QPushButton::clicked, this, &frmSettings::btDeleteSet_Click);
    // The set buttons follow the row count whenever rows come, go or the model is reset.
    connect(m_fileSets, &QAbstractItemModel::rowsInserted, this, &frmSettings::UpdateSetButtons);
    connect(m_fileSets, &QAbstractItemModel::rowsRemoved, this, &frmSettings::UpdateSetButtons);
    connect(m_fileSets, &QAbstractItemModel::modelReset, this, &frmSettings::UpdateSetButtons);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    // Only the user's own clicks write: the state shown on opening is read from the folder.
    connect(ckStartAtLogin, &QCheckBox::clicked, this, &frmSettings::ckStartAtLogin_Click);
    // Like the fit handlers, this saves only while the dialog is shown, so setting it in Load
    // writes nothing.
    connect(ckPerMonitor, &QCheckBox::toggled, this, &frmSettings::ckPerMonitor_Click);
}

void frmSettings::Load()
{
    m_state.SettingsOpen = true;

    // The reference size is read from the same constant that gave imSampleImage its first
    // geometry, before UpdateFitPreview moves it.
    m_sampleWidth = fitpreview::SampleImageTwips.width();
    m_sampleHeight = fitpreview::SampleImageTwips.height();

    // A title wider than the label breaks between the name and the words, not inside them;
    // words still too wide get a slightly smaller face.
    QString title = platform::ApplicationTitle();
    const int room = lbAbout->contentsRect().width();
    const qsizetype blank = title.indexOf(QLatin1Char(' '));
    // Only a title that has a blank after its first character and is wider than the label is
    // split. For example, at 9 pt with a second line still too wide, the face goes 8.5, 8.0, 7.5,
    // 7.0 and stops at 7 pt even if it still does not fit.
    if (blank > 0 && lbAbout->fontMetrics().horizontalAdvance(title) > room) {
        title[blank] = QLatin1Char('\n');
        QFont smaller = lbAbout->font();
        while (QFontMetrics(smaller).horizontalAdvance(title.mid(blank + 1)) > room
               && smaller.pointSizeF() > 7.0)
            smaller.setPointSizeF(smaller.pointSizeF() - 0.5);
        lbAbout->setFont(smaller);
    }
    lbAbout->setText(title + QStringLiteral("\n(Ver.")
                     + QString::number(VORELT_VERSION_MAJOR) + QLatin1Char('.')
                     + QString::number(VORELT_VERSION_MINOR) + QStringLiteral(")\n\n")
                     + QStringLiteral("Copyright © 2026 Vorelt contributors"));

    // This selects the current set, which runs ApplyCurrentSet before the other settings are read.
    LoadFileSets();

    ckAutoChangeSet->setChecked(AutoChangeSetSetting());

    const std::optional<TrayClick> trayClick = TrayClickSetting();
    // The text is set before the option, so that checking the panic option saves the loaded path
    // rather than an empty one.
    txPanicFile->setText(PanicFileSetting());
    // With no stored choice, opImmediate[0], checked in CreateControls, stays selected.
    if (trayClick)
        opImmediate[std::size_t(*trayClick)]->setChecked(true);

    ckFitToScreen->setChecked(FitToScreenSetting());
    ckProportional->setChecked(ProportionalFitSetting());
    // The stored fit mode is used directly as an index into opFitMode, so it must be 0 or 1.
    opFitMode[std::size_t(FitModeSetting())]->setChecked(true);

    ckFitToScreen->setEnabled(true);
    fraFitToScreen->setToolTip(QString());

    // This is read from the autostart entry, not from the settings store.
    ckStartAtLogin->setChecked(platform::AutostartEnabled());
    ckPerMonitor->setChecked(PerMonitorWallpaperSetting());

    // Called explicitly because toggled fires only on a change: a setting loaded as unchecked into
    // an unchecked box sends no signal.
    UpdateFitPreview();
}

void frmSettings::LoadFileSets()
{
    // Load returns the index of the current set, which is selected below.
    const int current = m_fileSets->Load(m_state.WindowsDir);
    cmbFileSet->setModel(m_fileSets);
    // The combo box shows the names and the hidden list shows the specs of the same model.
    cmbFileSet->setModelColumn(FileSetModel::NameColumn);
    lsPathSet->setModel(m_fileSets);
    lsPathSet->setModelColumn(FileSetModel::SpecColumn);
    // Connected only now, so that attaching the model does not make its first set current on
    // the way. Selecting the current set runs ApplyCurrentSet once, even when the combo box
    // already shows it.
    connect(cmbFileSet, &QComboBox::currentIndexChanged, this, &frmSettings::cmbFileSet_Click);
    SelectSet(current);
    UpdateSetButtons();
}

void frmSettings::setVisible(bool visible)
{
    // Only the step from hidden to shown recentres; showing an already visible dialog leaves it
    // where it is.
    if (visible && !isVisible()) {
        // Centred on the screen rather than on the owner.
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (screen) {
            // The frame is known only once the window exists; until then it is the client.
            QRect frame(QPoint(0, 0), frameGeometry().size());
            frame.moveCenter(screen->geometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::setVisible(visible);
}

bool frmSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txPanicFile) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
                // The box is read-only; these two keys clear it to a single blank.
                txPanicFile->setText(QStringLiteral(" "));
                // Returning true consumes the key, so the read-only box never sees it.
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // After the line edit's own focus handling, which may place the cursor.
            QTimer::singleShot(0, txPanicFile, &QLineEdit::selectAll);
        }
    }
    // Every other event and object takes the normal path.
    return QDialog::eventFilter(watched, event);
}

void frmSettings::cmbFileSet_Click(int index)
{
    // index is -1 when no row is selected; the model, the state, the host and the message sink are
    // all passed on.
    m_fileSets->ApplyCurrentSet(index, m_state, *m_host, m_messages);
}

void frmSettings::ckAutoChangeSet_Click(bool checked)
{
    SaveAutoChangeSetSetting(checked);
}

void frmSettings::opImmediate_Click(int index)
{
    // The panic box and its button are usable only while the panic choice is selected, and the
    // path is saved again at the moment it is chosen.
    const bool panic = index == int(TrayClick::Panic);
    txPanicFile->setEnabled(panic);
    btSetPanicFile->setEnabled(panic);
    // The option index is cast straight to TrayClick, so the order of opImmediate must follow that
    // enum.
    SaveTrayClickSetting(static_cast<TrayClick>(index));
    if (panic)
        SavePanicFileSetting(txPanicFile->text());
}

void frmSettings::txPanicFile_Change(const QString &text)
{
    // Every change is saved at once, including the single blank that Backspace or Delete leaves.
    SavePanicFileSetting(text);
}

void frmSettings::btSetPanicFile_Click()
{
    const QString chosen = ChoosePanicFile(this, txPanicFile->text(), m_state.WindowsDir);
    // An empty result means the dialog was cancelled, and nothing changes.
    if (chosen.isEmpty())
        return;
    txPanicFile->setText(chosen);
    // The click handler is called directly because toggled does not fire when the panic option is
    // already checked. When it was not, the saves run twice with the same values.
    opImmediate[2]->setChecked(true);
    opImmediate_Click(2);
}

void frmSettings::ckFitToScreen_Click(bool checked)
{
    // While hidden, for example during Load, only the preview is refreshed and nothing is saved.
    if (isVisible())
        SaveFitToScreenSetting(checked);
    UpdateFitPreview();
}

void frmSettings::ckProportional_Click(bool checked)
{
    if (isVisible())
        SaveProportionalFitSetting(checked);
    UpdateFitPreview();
}

void frmSettings::opFitMode_Click(int index)
{
    if (isVisible())
        SaveFitModeSetting(static_cast<FitMode>(index));
    UpdateFitPreview();
}

void frmSettings::ckStartAtLogin_Click(bool checked)
{
    // A true result means the autostart entry was written or removed, and the box already shows
    // the new state.
    if (platform::SetAutostart(checked, QCoreApplication::applicationFilePath()))
        return;
    // On failure the box goes back to what the autostart entry actually says, and the entry's path
    // is shown in the warning.
    ckStartAtLogin->setChecked(platform::AutostartEnabled());
    m_messages.Warning(QStringLiteral("自動起動の設定を保存できませんでした。\n")
                       + platform::AutostartEntryPath());
}

void frmSettings::UpdateFitPreview()
{
    // A disabled option keeps its check or selection; only what can be used changes.
    const bool proportionalUsable = ckFitToScreen->isChecked();
    // The chain runs: proportional needs fit to screen, and the two modes need both. For example,
    // fit checked but proportional unchecked leaves both modes disabled.
    ckProportional->setEnabled(proportionalUsable);
    const bool modesUsable = proportionalUsable && ckProportional->isChecked();
    opFitMode[0]->setEnabled(modesUsable);
    opFitMode[1]->setEnabled(modesUsable);

    imSampleImage->hide();
    // The mode comes from the two boxes and the mode option, where opFitMode[1] checked gives 1.
    const fitpreview::Mode mode = fitpreview::ModeFor(
        ckFitToScreen->isChecked(), ckProportional->isChecked(), opFitMode[1]->isChecked() ? 1 : 0);
    const fitpreview::Sample sample =
        fitpreview::ComputeSample(mode, QSizeF(m_sampleWidth, m_sampleHeight),
                                  platform::TwipsPerPixelX(), platform::TwipsPerPixelY());
    imSampleImage->setToolTip(sample.description);
    // Kept in twips for SampleTwips(), before it is turned into a pixel geometry below.
    m_sampleTwips = sample.place;
    imSampleImage->setGeometry(form::Rect(sample.place));
    imSampleImage->show();
}

void frmSettings::ckPerMonitor_Click(bool checked)
{
    if (isVisible())
        SavePerMonitorWallpaperSetting(checked);
}
