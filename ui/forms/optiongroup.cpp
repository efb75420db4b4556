// SPDX-License-Identifier: MIT
#include "ui/forms/optiongroup.h"

#include <algorithm>

#include <QAbstractButton>

void TabStopAtCheckedOption(const QList<QAbstractButton *> &options)
{
    const auto update = [options] {
        const bool anyChecked = std::any_of(options.begin(), options.end(),
                                            [](const QAbstractButton *b) { return b->isChecked(); });
        // Click focus keeps an option out of the Tab chain; the arrows of an exclusive
        // group still reach it.
        for (QAbstractButton *option : options)
            option->setFocusPolicy(!anyChecked || option->isChecked() ? Qt::StrongFocus
                                                                      : Qt::ClickFocus);
    };
    for (QAbstractButton *option : options)
        QObject::connect(option, &QAbstractButton::toggled, option, update);
    update();
}
