// SPDX-License-Identifier: MIT
// The controls of the file set editor: captions, tooltips, places (twips) and first states.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/forms/form.h"
#include "ui/seteditor/folderlists.h"
#include "ui/seteditor/frmsetfile.h"

using form::Make;
using form::Place;

// Sizes and places are in twips, converted to pixels by the platform helpers; the dialog has a
// fixed size, so these places hold for its whole life.
void frmSetFile::CreateControls()
{
    form::InitForm(this);
    setFixedSize(platform::TwipsSize(5940, 5595));

    // Labels are moved and then sized to their text rather than placed in a box. setBuddy lets the
    // label's "&" mnemonic move focus to the field.
    Label1 = new QLabel(QStringLiteral("ファイルセット名(&N)："), this);
    Label1->move(platform::TwipsPoint(180, 180));
    Label1->adjustSize();
    txSetName = Place(new QLineEdit(this), 1860, 120, 3675, 315);
    txSetName->setToolTip(QStringLiteral("セットにお好きな名前を付けられます"));
    Label1->setBuddy(txSetName);

    // Drive1 and Dir1 are children of the frame, so their places count from its corner, not the
    // dialog's.
    Frame2 = Place(new QGroupBox(QStringLiteral("ファイルの保存場所(&F)"), this), 180, 600, 2715, 2895);
    Drive1 = Place(new DriveList(Frame2), 180, 300, 2355, 300);
    Dir1 = Place(new FolderList(Frame2), 180, 720, 2355, 1980);

    lbFileList = new QLabel(QStringLiteral("ファイルの一覧(&L)："), this);
    lbFileList->move(platform::TwipsPoint(3180, 600));
    lbFileList->adjustSize();
    lsFiles = Place(new FileList(this), 3060, 840, 2715, 2610);
    lbFileList->setBuddy(lsFiles);

    // The types and the orders: three choices each, one under the other in their frames.
    struct Choice
    {
        const char *caption;
        const char *toolTip;
        double width;
    };
    // Widths differ by caption; PlaceWidget still widens a box to its size hint when the text
    // needs more room.
    const Choice types[] = {
        {"ビットマップ (*.BMP)", "Windows標準のビットマップ画像ファイル形式です", 1995},
        {"JPEG (*.JPG)", "デジタルカメラやインターネットで使われる圧縮画像形式です", 1815},
        {"GIF (*.GIF)", "主としてインターネットで使用される画像形式です", 1815}};
    const Choice orders[] = {
        {"ランダム(&R)", "ランダムな順序で変更します", 1575},
        {"壁紙の名前順(&N)", "壁紙の名前順（ｱﾙﾌｧﾍﾞｯﾄ順）に変更します", 1695},
        {"壁紙の日付順(&D)", "壁紙が保存された日時の古い順に変更します", 1695}};
    // Tab goes down the types, then down the orders.
    fraFileType = Place(new QGroupBox(QStringLiteral("ファイルの形式(&T)"), this), 180, 3630, 2715, 1275);
    // Rows are 300 twips apart, starting 300 below the frame's top: 300, 600 and 900.
    for (std::size_t i = 0; i < 3; ++i) {
        ckFileType[i] = Place(Make<QCheckBox>(fraFileType, QString::fromUtf8(types[i].caption),
                                              QString::fromUtf8(types[i].toolTip)),
                              180, 300 + 300 * double(i), types[i].width, 195);
    }
    fraSort = Place(new QGroupBox(QStringLiteral("デフォルトの変更順序"), this), 3060, 3630, 2715, 1275);
    for (std::size_t i = 0; i < 3; ++i) {
        opOrder[i] = Place(Make<QRadioButton>(fraSort, QString::fromUtf8(orders[i].caption),
                                              QString::fromUtf8(orders[i].toolTip)),
                           180, 300 + 300 * double(i), orders[i].width, 195);
    }
    // This runs before ConnectHandlers, so no handler runs yet. It agrees with orderTag's starting
    // "0".
    opOrder[0]->setChecked(true);

    // Placed on the dialog itself, outside both frames.
    ckLZHfile = Place(Make<QCheckBox>(this, QStringLiteral("LHA圧縮ファイルを使用(&H)"),
                                      QStringLiteral("LHAやLHA32で圧縮された画像ファイルを使う場合には、ここをチェックします")),
                      360, 5100, 2475, 315);

    // As the default button, OK is pressed by Enter anywhere in the dialog, which is why
    // FolderList leaves Enter alone.
    btOK[0] = Place(new QPushButton(QStringLiteral("O&K"), this), 3120, 5100, 1215, 345);
    btOK[0]->setDefault(true);
    btOK[1] = Place(new QPushButton(QStringLiteral("キャンセル"), this), 4500, 5100, 1215, 345);
}
