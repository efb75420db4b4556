// SPDX-License-Identifier: MIT
#include "core/strings.h"

#include <algorithm>

QString FileNamePart(const QString &path)
{
    // With no "/", lastIndexOf gives -1, so mid starts at 0 and returns the whole text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString StripExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.left(dot);
}

namespace {
constexpr qsizetype ExtensionLength = 4; // "." and three letters
} // namespace

QString NameWithoutExtension(const QString &name)
{
    // Clamped at 0, so a name shorter than four characters gives "" here and the whole name from
    // NameExtension: "ab" splits into "" and "ab".
    return name.left(std::max<qsizetype>(0, name.size() - ExtensionLength));
}

QString NameExtension(const QString &name)
{
    return name.right(ExtensionLength);
}

QString WallpaperTip(const QString &caption)
{
    return QStringLiteral("壁紙： ") + caption;
}

QString EscapeAmpersands(const QString &text)
{
    QString result = text;
    // replace works on the copy, and the argument is left unchanged.
    return result.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString UnescapeAmpersands(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // "a&&b" becomes "a&b", and "&x" becomes "&".
    for (qsizetype i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == QLatin1Char('&'))
            ++i; // the character after a kept "&" is dropped
    }
    return result;
}
