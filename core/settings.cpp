// SPDX-License-Identifier: MIT
#include "core/settings.h"

#include <cmath>
#include <string>

#include "platform/settingsstore.h"

QString GetSettingText(const QString &section, const QString &key)
{
    return platform::ReadStoreValue(section, key);
}

bool GetSettingFlag(const QString &section, const QString &key, bool defaultValue)
{
    const QString text = GetSettingText(section, key);
    if (defaultValue)
        return text != QLatin1String("No");
    return text == QLatin1String("Yes");
}

void SaveSettingText(const QString &section, const QString &key, const QString &value)
{
    platform::WriteStoreValue(section, key, value);
}

void SaveSettingFlag(const QString &section, const QString &key, bool flag)
{
    SaveSettingText(section, key, flag ? QStringLiteral("Yes") : QStringLiteral("No"));
}

double NumericValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto at = [&](qsizetype k) { return k < n ? text[k].unicode() : char16_t(0); };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    while (at(i) == u' ' || at(i) == u'\t')
        ++i;

    std::string number;
    if (at(i) == u'+' || at(i) == u'-')
        number += char(at(i++));
    bool digits = false;
    while (isDigit(at(i))) {
        number += char(at(i++));
        digits = true;
    }
    if (at(i) == u'.') {
        number += '.';
        ++i;
        while (isDigit(at(i))) {
            number += char(at(i++));
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    // An exponent counts only when digits follow it ("1e3" is 1000, "2e" is 2).
    if ((at(i) == u'e' || at(i) == u'E')) {
        qsizetype k = i + 1;
        std::string exponent = "e";
        if (at(k) == u'+' || at(k) == u'-')
            exponent += char(at(k++));
        if (isDigit(at(k))) {
            while (isDigit(at(k)))
                exponent += char(at(k++));
            number += exponent;
        }
    }
    const double value = std::strtod(number.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}
