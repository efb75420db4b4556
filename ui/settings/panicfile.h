// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QString>

class QWidget;

// Where the file dialog for the panic wallpaper starts.
struct PanicDialogStart
{
    QString folder; // the folder it opens in
    QString file;   // the file it starts with selected; empty for none
};

// current: the panic path as the dialog shows it; fileExists: whether it names an existing
// file. An existing file opens its own folder (the root "/" for a file at the top), anything
// else the pictures folder with no file.
PanicDialogStart PanicFileDialogStart(const QString &current, bool fileExists,
                                      const QString &windowsDir);

// Asks for an existing picture file, starting as PanicFileDialogStart says for the file
// named by current. Returns the chosen path, or an empty text when the user cancelled.
QString ChoosePanicFile(QWidget *parent, const QString &current, const QString &windowsDir);

// The file dialog's size: its columns and side bar show in full, within the screen.
QSize PanicFileDialogSize(const QWidget &dialog);
