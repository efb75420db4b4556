// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The text after the last "/"; the whole text when it has none; "" when it ends with "/".
QString FileNamePart(const QString &path);

// The text before the last "."; "" when there is no "." at all ("a" gives "", ".bmp" gives "").
QString StripExtension(const QString &name);

// Doubles every "&", so a menu item or label shows the character instead of an access key.
QString EscapeAmpersands(const QString &text);

// At each "&" the "&" stays and the one character after it is dropped; undoes
// EscapeAmpersands. A last "&" with nothing after it stays.
QString UnescapeAmpersands(const QString &text);
