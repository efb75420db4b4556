// SPDX-License-Identifier: MIT
#include "ui/settings/panicfile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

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
    QFileDialog dialog(parent, QStringLiteral("パニックモード用壁紙ファイルの指定"), start.folder,
                       filter);
    // Qt's own dialog speaks the program's language; a desktop's would follow the locale.
    dialog.setOptions(QFileDialog::HideNameFilterDetails | QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!start.file.isEmpty())
        dialog.selectFile(start.file);
    dialog.resize(PanicFileDialogSize(dialog));
    // The size, kind and date columns as wide as what they show; the name takes the rest.
    if (auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QSize PanicFileDialogSize(const QWidget &dialog)
{
    // Room for the side bar and the name, size, kind and date columns of the detail view,
    // in the dialog's own font; never more than the screen's work area.
    const QFontMetrics metrics(dialog.font());
    QSize size(metrics.averageCharWidth() * 140, metrics.height() * 30);
    size = size.expandedTo(dialog.sizeHint());
    if (const QScreen *screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    return size;
}
