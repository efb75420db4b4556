// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>

// A modal Yes/No question with Japanese buttons; true only when the answer is Yes.
bool AskYesNo(QWidget *owner, const QString &title, const QString &text, QMessageBox::Icon icon,
              QMessageBox::StandardButton defaultButton);

// `text` with its lines breaking only at its blanks: Japanese breaks between any two
// characters, so a sentence around a path ("…を <path> に保存しますか？") would split inside a
// word, or a path at a "/". Each blank-separated run is joined by word joiners (U+2060,
// unseen), except a Latin one too long for a line (a deep path), which keeps its break points.
QString BreakingAtBlanks(const QString &text);
