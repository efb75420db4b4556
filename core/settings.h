// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The settings store as every window uses it. Values are text; flags are "Yes" and "No";
// numbers are plain decimal text. Reads never fail (an absent key reads as ""), writes go
// to the store at once and are not checked.

inline const QString SectionSettings = QStringLiteral("Settings");
inline const QString SectionFileSets = QStringLiteral("FileSets");

QString GetSettingText(const QString &section, const QString &key);

// With default true the result is false only for exactly "No"; with default false it is
// true only for exactly "Yes". Case-sensitive, no trimming.
bool GetSettingFlag(const QString &section, const QString &key, bool defaultValue);

void SaveSettingText(const QString &section, const QString &key, const QString &value);
void SaveSettingFlag(const QString &section, const QString &key, bool flag);

// The numeric value of a text: the number at its start, leading blanks ignored, "." as the
// decimal point, 0 when there is none ("12abc" 12, " .5" 0.5, "-3" -3, "x1" 0).
double NumericValue(QStringView text);
