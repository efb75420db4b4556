// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QCheckBox;
class QLineEdit;

// The interval box lies over the blank start of its check box's caption ("　　　分ごとに…"):
// it takes that blank from just after the check mark to where the words begin, and its font
// becomes only as small as needed to show `widest` whole (six characters, "1439.5").
void FitIntervalBox(QLineEdit *box, const QCheckBox *caption, const QString &blankStart,
                    const QString &widest);
