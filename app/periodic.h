// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>
#include <QtGlobal>

// The time base of the periodic change: milliseconds of a monotonic clock, so midnight and
// changes of the system clock do not disturb the period.
using ChangeClock = std::function<qint64()>;
qint64 MonotonicMilliseconds();

// The interval text in minutes as the validation takes it: valid from 0.1 to 3600.
bool IntervalIsValid(const QString &text);

// The periodic change runs only with an interval of at least 0.1 minutes.
bool IntervalCanRun(const QString &text);

// True once at least `minutes` have passed since `lastChange`, counted in whole seconds.
bool PeriodElapsed(double minutes, qint64 lastChangeMs, qint64 nowMs);
