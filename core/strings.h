// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The text after the last "/"; the whole text when it has none; "" when it ends with "/".
QString FileNamePart(const QString &path);

// The text before the last "."; "" when there is no "." at all ("a" gives "", ".bmp" gives "").
QString StripExtension(const QString &name);

// A picture's name splits before its last four characters, the dot and three letters of the
// extensions a set lists (".bmp", ".jpg", ".gif"): the part before is the name shown, the rest
// the extension kept beside it; together they give the name back ("sea.jpg": "sea", ".jpg").
QString NameWithoutExtension(const QString &name);
QString NameExtension(const QString &name);

// The tray tip while a wallpaper of the program is shown: "壁紙： " and its caption.
QString WallpaperTip(const QString &caption);

// Doubles every "&", so a menu item or label shows the character instead of an access key.
QString EscapeAmpersands(const QString &text);

// At each "&" the "&" stays and the one character after it is dropped; undoes
// EscapeAmpersands. A last "&" with nothing after it stays.
QString UnescapeAmpersands(const QString &text);
