// SPDX-License-Identifier: MIT
#include "ui/forms/questionbox.h"

#include <algorithm>

#include <QPushButton>

// The box is modal; Escape gives No, and only a result of Yes returns true.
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

QString BreakingAtBlanks(const QString &text)
{
    // Longer Latin runs (a deep path) would not fit a box's line: they keep their own breaks.
    constexpr qsizetype LongestWholeRun = 80;
    // A word joiner between two characters forbids a line break there.
    const QChar joiner(0x2060);
    QString joined;
    joined.reserve(text.size() * 2);
    qsizetype runStart = 0;
    // `i` goes one past the end so the last run is flushed. Each blank or newline ends a run and
    // is copied as it is, so it stays a break point.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char(' ') && text[i] != QLatin1Char('\n'))
            continue;
        const QString run = text.mid(runStart, i - runStart);
        // A run is joined if it is at most 80 characters or holds any non-ASCII character. For
        // example, "C:/a/b" gets 5 joiners.
        const bool whole = run.size() <= LongestWholeRun
                           || std::any_of(run.begin(), run.end(),
                                          [](QChar c) { return c.unicode() >= 0x80; });
        for (qsizetype j = 0; j < run.size(); ++j) {
            // No joiner goes before a low surrogate, so surrogate pairs stay together.
            if (whole && j > 0 && !run[j].isLowSurrogate())
                joined += joiner;
            joined += run[j];
        }
        if (i < text.size())
            joined += text[i];
        runStart = i + 1;
    }
    return joined;
}
