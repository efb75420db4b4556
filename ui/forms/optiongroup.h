// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

class QAbstractButton;

// An option group is one stop of the Tab key, and Tab enters it at the checked option; the
// arrow keys move (and choose) within it. With no option checked every option is a stop.
void TabStopAtCheckedOption(const QList<QAbstractButton *> &options);
