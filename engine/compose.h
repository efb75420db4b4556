// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QList>
#include <QRect>

// One picture per monitor laid out as the monitors are: each centred on its own monitor at its
// own size (its middle part where it is larger), black where no monitor is. `monitors` are in
// the result's pixels, which reaches from 0, 0 to the bottom right of the lowest, rightmost
// one. A missing or null picture leaves its monitor black.
QImage ComposeMonitors(const QList<QImage> &pictures, const QList<QRect> &monitors);
