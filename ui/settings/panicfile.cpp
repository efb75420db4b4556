// SPDX-License-Identifier: MIT
#include "ui/settings/panicfile.h"

#include <QFileDialog>
#include <QFileInfo>

PanicDialogStart PanicFileDialogStart(const QString &current, bool fileExists,
                                      const QString &windowsDir)
{
    const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
    if (!fileExists || slash < 0)
        return {windowsDir, QString()};
    QString folder = current.left(slash);
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    return {folder, current};
}

QString ChoosePanicFile(QWidget *parent, const QString &current, const QString &windowsDir)
{
    const QFileInfo info(current);
    const bool exists = !current.isEmpty() && info.isAbsolute() && info.isFile();
    const PanicDialogStart start = PanicFileDialogStart(current, exists, windowsDir);

    // Qt separates the patterns of a filter by blanks. The name shown keeps its
    // semicolons, and the hidden details after it carry the patterns Qt reads.
    const QString filter = QStringLiteral("画像ファイル (*.bmp;*.jpg;*.gif) (*.bmp *.jpg *.gif)");
    return QFileDialog::getOpenFileName(parent, QStringLiteral("パニックモード用壁紙ファイルの指定"),
                                        start.file.isEmpty() ? start.folder : start.file, filter,
                                        nullptr, QFileDialog::HideNameFilterDetails);
}
