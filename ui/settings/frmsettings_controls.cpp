// SPDX-License-Identifier: MIT
// The controls of the settings dialog: captions, tooltips, places (twips) and first states.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

#include "ui/forms/form.h"
#include "ui/forms/optiongroup.h"
#include "ui/settings/fitpreview.h"
#include "ui/settings/frmsettings.h"

using form::Make;

// Places are given in twips relative to each control's parent; the group boxes parent their own
// controls.
void frmSettings::CreateControls()
{
    fraFileSet = new QGroupBox(QStringLiteral("壁紙ファイルの設定"), this);
    form::PlaceWidget(fraFileSet, 180, 120, 4395, 2055);

    Label1 = new QLabel(QStringLiteral("現在のセット(&S)："), fraFileSet);
    Label1->move(platform::TwipsPoint(240, 360));
    Label1->adjustSize();

    cmbFileSet = new QComboBox(fraFileSet);
    cmbFileSet->setToolTip(QStringLiteral("現在の壁紙ファイルのセット"));
    form::PlaceWidget(cmbFileSet, 240, 600, 3975, 300);
    // The buddy lets the label's mnemonic put the focus in the combo box.
    Label1->setBuddy(cmbFileSet);

    // Index 0 is change and 1 is add, matching the index test in btChangeSet_Click.
    btChangeSet[0] = Make<QPushButton>(fraFileSet, QStringLiteral("設定(&C)..."),
                                       QStringLiteral("現在の壁紙ファイルのセットの設定を変更します"));
    form::PlaceWidget(btChangeSet[0], 240, 1080, 1215, 345);
    btChangeSet[1] = Make<QPushButton>(fraFileSet, QStringLiteral("追加(&A)..."),
                                       QStringLiteral("新たに壁紙ファイルのセットを追加します"));
    form::PlaceWidget(btChangeSet[1], 1620, 1080, 1215, 345);
    btDeleteSet = Make<QPushButton>(fraFileSet, QStringLiteral("削除(&D)"),
                                    QStringLiteral("現在の壁紙ファイルのセットを削除します"));
    form::PlaceWidget(btDeleteSet, 3000, 1080, 1215, 345);

    ckAutoChangeSet = Make<QCheckBox>(
        fraFileSet, QStringLiteral("起動するたびにセットを変更する(&E)"),
        QStringLiteral("このプログラムが起動するたびに壁紙ファイルのセットを自動的に変更します"));
    form::PlaceWidget(ckAutoChangeSet, 240, 1620, 3735, 255);

    // Parented to the dialog and hidden; it only shows the model's spec column.
    lsPathSet = new QListView(this);
    form::PlaceWidget(lsPathSet, 2580, 0, 975, 240);
    lsPathSet->hide();

    fraTrayClick = new QGroupBox(
        QStringLiteral("タスクバーのトレイアイコンを左クリックした時の動作"), this);
    form::PlaceWidget(fraTrayClick, 180, 2340, 4395, 1755);
    opImmediate[0] = Make<QRadioButton>(fraTrayClick, QStringLiteral("設定画面を表示する(&D)"),
                                        QStringLiteral("基本設定の画面を表示します"));
    form::PlaceWidget(opImmediate[0], 240, 300, 2955, 195);
    opImmediate[1] = Make<QRadioButton>(fraTrayClick, QStringLiteral("壁紙を即時変更する(&I)"),
                                        QStringLiteral("設定された順番に従って壁紙を即時変更します"));
    form::PlaceWidget(opImmediate[1], 240, 600, 3195, 195);
    opImmediate[2] = Make<QRadioButton>(
        fraTrayClick, QStringLiteral("次の壁紙を表示する（パニックモード）(&P)"),
        QStringLiteral("次に指定された壁紙を即時に表示します"));
    form::PlaceWidget(opImmediate[2], 240, 900, 3735, 195);
    // The first choice is checked here, so that it stays selected when Load finds no stored
    // tray-click setting.
    opImmediate[0]->setChecked(true);
    TabStopAtCheckedOption({opImmediate[0], opImmediate[1], opImmediate[2]});

    txPanicFile = new QLineEdit(fraTrayClick);
    // Read-only: the path comes from the file dialog, and eventFilter turns Backspace and Delete
    // into a cleared box.
    txPanicFile->setReadOnly(true);
    txPanicFile->setToolTip(QStringLiteral("パニック時に表示させる壁紙ファイル"));
    form::PlaceWidget(txPanicFile, 480, 1230, 2595, 315);
    // Disabled until opImmediate_Click selects the panic choice, which also enables the button.
    txPanicFile->setEnabled(false);
    // The dialog filters this box's key and focus events in eventFilter.
    txPanicFile->installEventFilter(this);
    btSetPanicFile = Make<QPushButton>(fraTrayClick, QStringLiteral("設定(&F)..."),
                                       QStringLiteral("パニック時に表示させる壁紙ファイルの指定"));
    form::PlaceWidget(btSetPanicFile, 3180, 1200, 975, 375);
    btSetPanicFile->setEnabled(false);

    fraFitToScreen = new QGroupBox(QStringLiteral("壁紙の大きさが画面と異なる場合の処理"), this);
    // Wider than the other frames, to hold the preview monitor beside the options.
    form::PlaceWidget(fraFitToScreen, 180, 4245, 5895, 1815);
    ckFitToScreen = Make<QCheckBox>(
        fraFitToScreen, QStringLiteral("壁紙を拡大／縮小して画面全体に表示する"),
        QStringLiteral("画面とサイズが異なる壁紙でも、画面全体に表示されるように拡大または縮小します"));
    form::PlaceWidget(ckFitToScreen, 240, 360, 3675, 255);
    ckProportional = Make<QCheckBox>(fraFitToScreen, QStringLiteral("壁紙の縦横比を変更しない"),
                                     QStringLiteral("壁紙の縦横の比率を保ったまま拡大・縮小します"));
    form::PlaceWidget(ckProportional, 600, 720, 2415, 255);
    // These first states match what UpdateFitPreview gives while ckFitToScreen is unchecked:
    // proportional checked but disabled, and both modes disabled.
    ckProportional->setChecked(true);
    ckProportional->setEnabled(false);
    opFitMode[0] = Make<QRadioButton>(
        fraFitToScreen, QStringLiteral("壁紙全体が表示されるようにする"),
        QStringLiteral("壁紙全体が表示されるようにします（画面の一部に空きが出ることがあります）"));
    form::PlaceWidget(opFitMode[0], 960, 1080, 2895, 195);
    opFitMode[1] = Make<QRadioButton>(
        fraFitToScreen, QStringLiteral("画面全体を壁紙が覆うようにする"),
        QStringLiteral("壁紙の一部が隠れても、画面全体を壁紙が覆うようにします"));
    form::PlaceWidget(opFitMode[1], 960, 1380, 2835, 195);
    TabStopAtCheckedOption({opFitMode[0], opFitMode[1]});
    opFitMode[0]->setChecked(true);
    opFitMode[0]->setEnabled(false);
    opFitMode[1]->setEnabled(false);

    // The monitor, back to front: the dark screen, the sample, the two edges, the bezel.
    using namespace fitpreview;
    // Sibling widgets created later are drawn above earlier ones, so the creation order sets the
    // stacking of the preview.
    spBackGround = new PreviewShape(fraFitToScreen, Qt::black, 1, true);
    spBackGround->setShapeRect(form::Rect(BackGroundTwips));
    imSampleImage = new QLabel(fraFitToScreen);
    imSampleImage->setPixmap(QPixmap(QStringLiteral(":/resources/sample.png")));
    imSampleImage->setScaledContents(true);
    // The first geometry is the reference size that Load reads back from SampleImageTwips.
    imSampleImage->setGeometry(form::Rect(SampleImageTwips));
    spDisplayEdge[0] = new PreviewShape(fraFitToScreen, QColor(192, 192, 0), DisplayEdgeBorder[0], false);
    spDisplayEdge[0]->setShapeRect(form::Rect(DisplayEdgeTwips[0]));
    spDisplayEdge[1] = new PreviewShape(fraFitToScreen, QColor(255, 255, 192), DisplayEdgeBorder[1], false);
    spDisplayEdge[1]->setShapeRect(form::Rect(DisplayEdgeTwips[1]));
    spDisplayFront = new PreviewShape(fraFitToScreen, QColor(255, 255, 128), DisplayFrontBorder, false);
    spDisplayFront->setShapeRect(form::Rect(DisplayFrontTwips));

    btOK = new QPushButton(QStringLiteral("O&K"), this);
    form::PlaceWidget(btOK, 4800, 240, 1275, 345);
    // As the default button, OK answers the Enter key.
    btOK->setDefault(true);

    lbAbout = new QLabel(this);
    // Word wrap and top alignment suit the multi-line text that Load builds, with the title
    // possibly split onto two lines.
    lbAbout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbAbout->setWordWrap(true);
    // Only the text colour of this label's own palette changes.
    QPalette grey = lbAbout->palette();
    grey.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    lbAbout->setPalette(grey);
    form::PlaceWidget(lbAbout, 4800, 840, 1275, 3255);

    ckStartAtLogin = Make<QCheckBox>(
        this, QStringLiteral("ログイン時に起動する(&L)"),
        QStringLiteral("デスクトップにログインするたびにこのプログラムを自動的に起動します"));
    // These two rows sit below the fit frame, which ends at 4245 + 1815 = 6060 twips.
    form::PlaceWidget(ckStartAtLogin, 240, 6180, 3735, 255);

    ckPerMonitor = Make<QCheckBox>(
        this, QStringLiteral("モニターごとに別の壁紙を表示する(&M)"),
        QStringLiteral("モニターが複数あるとき、それぞれのモニターに別の壁紙を合わせて表示します"));
    form::PlaceWidget(ckPerMonitor, 240, 6480, 3735, 255);
}
