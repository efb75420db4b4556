// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QDialog>
#include <QRectF>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class FileSetModel;
class MessageSink;
class PreviewShape;
struct SharedState;

// The dialog of other settings: the file sets, what a left click on the tray icon does, the
// fit options with their preview, and the about text. Every change goes to the settings store
// at once; there is nothing to cancel. The owner shows it modally, or keeps it hidden only to
// read the file sets, and deletes it when done (OK and closing the window end exec()).
class frmSettings : public QDialog
{
    Q_OBJECT
public:
    // Runs the load sequence: SettingsOpen = true, loads the file sets (FileSetModel::Load and
    // selecting the current set, which runs ApplyCurrentSet), reads the other settings.
    // selectOrder selects the main window's change-order option.
    frmSettings(SharedState &state, MessageSink &messages,
                std::function<void(int order)> selectOrder, QWidget *parent = nullptr);
    ~frmSettings() override; // SettingsOpen = false

    // Shows where the fit options would put a wallpaper, and which of them apply.
    void UpdateFitPreview();
    // The sample's place in the preview in twips, relative to fraFitToScreen, as computed.
    QRectF SampleTwips() const { return m_sampleTwips; }
    // The file sets behind cmbFileSet (column 0) and lsPathSet (column 1).
    FileSetModel &FileSets() { return *m_fileSets; }

    void setVisible(bool visible) override;

    QGroupBox *fraFileSet;
    QLabel *Label1;
    QComboBox *cmbFileSet;                    // selecting index k makes set k current
    std::array<QPushButton *, 2> btChangeSet; // 0 change, 1 add
    QPushButton *btDeleteSet;
    QCheckBox *ckAutoChangeSet;
    QListView *lsPathSet; // hidden; shows column 1 of the model

    QGroupBox *fraTrayClick;
    std::array<QRadioButton *, 3> opImmediate;
    QLineEdit *txPanicFile;
    QPushButton *btSetPanicFile;

    QGroupBox *fraFitToScreen;
    QCheckBox *ckFitToScreen;
    QCheckBox *ckProportional;
    std::array<QRadioButton *, 2> opFitMode;
    PreviewShape *spBackGround;
    QLabel *imSampleImage;
    std::array<PreviewShape *, 2> spDisplayEdge;
    PreviewShape *spDisplayFront;

    QPushButton *btOK;
    QLabel *lbAbout;

    // Start at login: mirrors the user's XDG autostart entry, read when the dialog opens.
    QCheckBox *ckStartAtLogin;
    // A picture of its own on each monitor ("PerMonitorWallpaper").
    QCheckBox *ckPerMonitor;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Host;

    void CreateControls();
    void ConnectHandlers();
    void Load();
    void LoadFileSets();

    void cmbFileSet_Click(int index);
    void btChangeSet_Click(int index);
    void btDeleteSet_Click();
    // Selects set index in cmbFileSet and runs ApplyCurrentSet once, also when it is selected.
    void SelectSet(int index);
    // Change and delete need a current set.
    void UpdateSetButtons();
    void ckAutoChangeSet_Click(bool checked);
    void opImmediate_Click(int index);
    void txPanicFile_Change(const QString &text);
    void btSetPanicFile_Click();
    void ckFitToScreen_Click(bool checked);
    void ckProportional_Click(bool checked);
    void opFitMode_Click(int index);
    void ckStartAtLogin_Click(bool checked);
    void ckPerMonitor_Click(bool checked);

    SharedState &m_state;
    MessageSink &m_messages;
    std::function<void(int)> m_selectOrder;
    std::unique_ptr<Host> m_host;
    FileSetModel *m_fileSets;
    // The sample's reference size in twips, taken before the first redraw.
    double m_sampleWidth = 0;
    double m_sampleHeight = 0;
    QRectF m_sampleTwips;
};
