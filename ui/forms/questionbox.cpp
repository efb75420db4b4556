// SPDX-License-Identifier: MIT
#include "ui/forms/questionbox.h"

#include <QPushButton>

bool AskYesNo(QWidget *owner, const QString &title, const QString &text, QMessageBox::Icon icon,
              QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
