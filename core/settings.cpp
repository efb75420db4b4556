// SPDX-License-Identifier: MIT
#include "core/settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/settingsstore.h"

namespace {

// A stored number rounded to the nearest integer (halves to even), 0 when it is out of
// range of an int.
int RoundedSetting(const QString &key)
{
    const double value = std::nearbyint(NumericValue(GetSettingText(SectionSettings, key).trimmed()));
    // The bound 1e9 lies below the int limit, so "1500000000" and "5e9" both read as 0.
    return std::abs(value) < 1e9 ? static_cast<int>(value) : 0;
}

} // namespace

QString keys::Numbered(const QString &prefix, qsizetype number)
{
    return prefix + QString::number(number);
}

QString GetSettingText(const QString &section, const QString &key)
{
    return platform::ReadStoreValue(section, key);
}

bool GetSettingFlag(const QString &section, const QString &key, bool defaultValue)
{
    const QString text = GetSettingText(section, key);
    // An absent key reads as "", which is neither "Yes" nor "No", so the default decides.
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
    // Writes exactly the two words that GetSettingFlag compares against.
    SaveSettingText(section, key, flag ? QStringLiteral("Yes") : QStringLiteral("No"));
}

std::vector<qsizetype> NumberedKeys(const QString &section, const QString &prefix)
{
    std::vector<qsizetype> numbers;
    for (const QString &key : platform::StoreKeys(section)) {
        if (!key.startsWith(prefix))
            continue;
        bool ok = false;
        const qsizetype number = key.mid(prefix.size()).toLongLong(&ok);
        // Parsing and then rebuilding the key rejects other spellings: "SetSpec07" parses as 7 but
        // rebuilds as "SetSpec7", and "SetSpec0" and "SetSpec-2" fail the number >= 1 test.
        if (ok && number >= 1 && keys::Numbered(prefix, number) == key)
            numbers.push_back(number);
    }
    // Sorted here, so the result does not depend on the order in which the store lists its keys.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

double NumericValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Reads past the end as 0, which no loop below accepts, so every scan stops at the end without
    // separate bounds checks.
    auto at = [&](qsizetype k) { return k < n ? text[k].unicode() : char16_t(0); };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    while (at(i) == u' ' || at(i) == u'\t')
        ++i;

    // The accepted prefix is copied as ASCII into number, and only that copy reaches strtod, so
    // "0x10" yields 0 (only "0" is copied) and trailing text is never seen.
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
    // A sign or "." with no digit gives 0, and so do words such as "inf".
    if (!digits)
        return 0.0;
    // An exponent counts only when digits follow it ("1e3" is 1000, "2e" is 2).
    if ((at(i) == u'e' || at(i) == u'E')) {
        qsizetype k = i + 1;
        // The exponent is collected separately and appended only once a digit follows, so "2e+"
        // stays 2.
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
    // Overflow such as "1e999" makes strtod return infinity, which becomes 0 here.
    return std::isfinite(value) ? value : 0.0;
}

std::optional<ChangeOrder> ChangeOrderFromNumber(double value)
{
    // Compares exactly, so 1.5 names no order; OrderSetting rounds before it calls this.
    for (ChangeOrder order : {OrderRandom, OrderName, OrderDate}) {
        if (value == static_cast<int>(order))
            return order;
    }
    return std::nullopt;
}

ChangeOrder OrderSetting()
{
    // Rounds first, so "1.5" and "2.5" both become 2, OrderDate; "7" names no order and falls back
    // to random, and an absent key reads as 0, which is random too.
    return ChangeOrderFromNumber(RoundedSetting(keys::Order)).value_or(OrderRandom);
}

bool IsFirstRun()
{
    // Any stored text counts, even "0" or a blank; only an empty value means a first run.
    return GetSettingText(SectionSettings, keys::Order).isEmpty();
}

void SaveOrderSetting(ChangeOrder order)
{
    // Stored as the enum's integer, 0 to 2, which OrderSetting reads back.
    SaveSettingText(SectionSettings, keys::Order, QString::number(int(order)));
}

bool StartupChangeSetting()
{
    return GetSettingFlag(SectionSettings, keys::Startup, false);
}

void SaveStartupChangeSetting(bool on)
{
    SaveSettingFlag(SectionSettings, keys::Startup, on);
}

bool PeriodicChangeSetting()
{
    return GetSettingFlag(SectionSettings, keys::Timer, false);
}

void SavePeriodicChangeSetting(bool on)
{
    SaveSettingFlag(SectionSettings, keys::Timer, on);
}

QString IntervalSetting()
{
    return GetSettingText(SectionSettings, keys::Interval).trimmed();
}

void SaveIntervalSetting(const QString &minutes)
{
    SaveSettingText(SectionSettings, keys::Interval, minutes.trimmed());
}

std::optional<TrayClick> TrayClickSetting()
{
    // Unlike "Order", the value is not rounded: "1.0" is ChangeNow, but "1.4" is none.
    const double value = NumericValue(GetSettingText(SectionSettings, keys::TrayIconClick).trimmed());
    for (TrayClick click : {TrayClick::OpenWindow, TrayClick::ChangeNow, TrayClick::Panic}) {
        if (value == static_cast<int>(click))
            return click;
    }
    return std::nullopt;
}

void SaveTrayClickSetting(TrayClick click)
{
    SaveSettingText(SectionSettings, keys::TrayIconClick, QString::number(static_cast<int>(click)));
}

QString PanicFileSetting()
{
    return GetSettingText(SectionSettings, keys::PanicFile);
}

void SavePanicFileSetting(const QString &path)
{
    SaveSettingText(SectionSettings, keys::PanicFile, path);
}

bool AutoChangeSetSetting()
{
    return GetSettingFlag(SectionSettings, keys::AutoChangeSet, false);
}

void SaveAutoChangeSetSetting(bool on)
{
    SaveSettingFlag(SectionSettings, keys::AutoChangeSet, on);
}

bool FitToScreenSetting()
{
    return GetSettingFlag(SectionSettings, keys::FitToScreen, false);
}

void SaveFitToScreenSetting(bool on)
{
    SaveSettingFlag(SectionSettings, keys::FitToScreen, on);
}

bool ProportionalFitSetting()
{
    return GetSettingFlag(SectionSettings, keys::ProportionalFit, true);
}

void SaveProportionalFitSetting(bool on)
{
    SaveSettingFlag(SectionSettings, keys::ProportionalFit, on);
}

FitMode FitModeSetting()
{
    // Not trimmed, but NumericValue skips leading blanks and ignores whatever follows the number.
    return NumericValue(GetSettingText(SectionSettings, keys::FitMode)) != 0 ? FitMode::Cover
                                                                               : FitMode::WholePicture;
}

void SaveFitModeSetting(FitMode mode)
{
    SaveSettingText(SectionSettings, keys::FitMode, QString::number(static_cast<int>(mode)));
}

FitOptions FitOptionsSetting()
{
    return {FitToScreenSetting(), ProportionalFitSetting(), FitModeSetting()};
}

bool PerMonitorWallpaperSetting()
{
    return GetSettingFlag(SectionSettings, keys::PerMonitorWallpaper, false);
}

void SavePerMonitorWallpaperSetting(bool on)
{
    SaveSettingFlag(SectionSettings, keys::PerMonitorWallpaper, on);
}

bool ShowFileNameSetting()
{
    return GetSettingFlag(SectionSettings, keys::ShowFileName, true);
}

void SaveShowFileNameSetting(bool on)
{
    SaveSettingFlag(SectionSettings, keys::ShowFileName, on);
}

int PositionSetting()
{
    return RoundedSetting(keys::Position);
}

void SavePositionSetting(int item)
{
    SaveSettingText(SectionSettings, keys::Position, QString::number(item));
}
