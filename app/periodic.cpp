// SPDX-License-Identifier: MIT
#include "app/periodic.h"

#include <QElapsedTimer>

#include "core/settings.h"

qint64 MonotonicMilliseconds()
{
    // A function-local static, started on the first call and shared by all callers, so times count
    // from the first use.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// The value is compared in single precision, so "0.1" itself (0.1f) is accepted.
bool IntervalIsValid(const QString &text)
{
    const float minutes = static_cast<float>(NumericValue(text));
    // The bounds are minutes: 3600 minutes is sixty hours.
    return minutes >= 0.1f && minutes <= 3600.0f;
}

bool IntervalCanRun(const QString &text)
{
    // Only the lower bound applies here; a value above 3600 still runs.
    return static_cast<float>(NumericValue(text)) >= 0.1f;
}

bool PeriodElapsed(double minutes, qint64 lastChangeMs, qint64 nowMs)
{
    // Integer division drops the rest: 59999 ms counts as 59 s, so a 1-minute period needs 60000
    // ms. A clock that went back (now before last) never counts as elapsed.
    const qint64 elapsedSeconds = (nowMs - lastChangeMs) / 1000;
    return nowMs >= lastChangeMs && minutes * 60.0 <= static_cast<double>(elapsedSeconds);
}
