// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>

// A modal Yes/No question with Japanese buttons; true only when the answer is Yes.
bool AskYesNo(QWidget *owner, const QString &title, const QString &text, QMessageBox::Icon icon,
              QMessageBox::StandardButton defaultButton);
