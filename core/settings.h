// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QString>

// The settings store as every window uses it. Values are text; flags are "Yes" and "No";
// numbers are plain decimal text. Reads never fail (an absent key reads as ""), writes go
// to the store at once and are not checked.
//
// Every key is named once below, and every setting of section "Settings" has one typed
// accessor: windows ask these, they never decode stored text themselves.

inline const QString SectionSettings = QStringLiteral("Settings");
inline const QString SectionFileSets = QStringLiteral("FileSets");

namespace keys {
// Section "Settings".
inline const QString Order = QStringLiteral("Order");
inline const QString Startup = QStringLiteral("Startup");
inline const QString Timer = QStringLiteral("Timer");
inline const QString Interval = QStringLiteral("Interval");
inline const QString TrayIconClick = QStringLiteral("TrayIconClick");
inline const QString PanicFile = QStringLiteral("PanicFile");
inline const QString AutoChangeSet = QStringLiteral("AutoChangeSet");
inline const QString FitToScreen = QStringLiteral("FitToScreen");
inline const QString ProportionalFit = QStringLiteral("ProportionalFit");
inline const QString FitMode = QStringLiteral("FitMode");
inline const QString ShowFileName = QStringLiteral("ShowFileName");
inline const QString Position = QStringLiteral("Position");
inline const QString PerMonitorWallpaper = QStringLiteral("PerMonitorWallpaper");
// Section "FileSets". Per-set keys are the prefix followed by the set number: SetSpec1, ...
inline const QString NumSets = QStringLiteral("NumSets");
inline const QString CurrentSet = QStringLiteral("CurrentSet");
inline const QString SetSpec = QStringLiteral("SetSpec");
inline const QString SetName = QStringLiteral("SetName");
inline const QString DefaultOrder = QStringLiteral("DefaultOrder");
QString Numbered(const QString &prefix, qsizetype number);
} // namespace keys

QString GetSettingText(const QString &section, const QString &key);

// With default true the result is false only for exactly "No"; with default false it is
// true only for exactly "Yes". Case-sensitive, no trimming.
bool GetSettingFlag(const QString &section, const QString &key, bool defaultValue);

void SaveSettingText(const QString &section, const QString &key, const QString &value);
void SaveSettingFlag(const QString &section, const QString &key, bool flag);

// The numbers n of the keys "<prefix><n>" that exist in a section, ascending. Only the plain
// decimal form the program writes counts ("SetSpec01" and "SetSpec+1" are other keys).
std::vector<qsizetype> NumberedKeys(const QString &section, const QString &prefix);

// The numeric value of a text: the number at its start, leading blanks ignored, "." as the
// decimal point, 0 when there is none ("12abc" 12, " .5" 0.5, "-3" -3, "x1" 0).
double NumericValue(QStringView text);

// Change orders: the main window's option index ("Order"), a set's default order
// ("DefaultOrder<n>") and the argument of BuildPictureList. The values are stored.
enum ChangeOrder : int { OrderRandom = 0, OrderName = 1, OrderDate = 2 };
// The order a stored number names, or none for a number outside the three.
std::optional<ChangeOrder> ChangeOrderFromNumber(double value);

// What a left click on the tray icon does ("TrayIconClick"; the values are stored).
enum class TrayClick { OpenWindow = 0, ChangeNow = 1, Panic = 2 };
// How a proportional fit places the picture ("FitMode"; the values are stored).
enum class FitMode { WholePicture = 0, Cover = 1 };

// "Order": the stored option rounded to the nearest integer, random when outside the three.
ChangeOrder OrderSetting();
// No "Order" has ever been stored: the program runs for the first time.
bool IsFirstRun();
void SaveOrderSetting(ChangeOrder order);

bool StartupChangeSetting();              // "Startup", default false
void SaveStartupChangeSetting(bool on);
bool PeriodicChangeSetting();             // "Timer", default false
void SavePeriodicChangeSetting(bool on);
QString IntervalSetting();                // "Interval", trimmed; "" when absent
void SaveIntervalSetting(const QString &minutes);

// "TrayIconClick": none for a stored number other than 0, 1 or 2 (the click then does nothing).
std::optional<TrayClick> TrayClickSetting();
void SaveTrayClickSetting(TrayClick click);
QString PanicFileSetting();               // "PanicFile" as stored (" " after it was cleared)
void SavePanicFileSetting(const QString &path);
bool AutoChangeSetSetting();              // "AutoChangeSet", default false
void SaveAutoChangeSetSetting(bool on);

bool FitToScreenSetting();                // "FitToScreen", default false
void SaveFitToScreenSetting(bool on);
bool ProportionalFitSetting();            // "ProportionalFit", default true
void SaveProportionalFitSetting(bool on);
// "FitMode": any number other than 0 covers the screen ("0.5" too); absent or no number is 0.
FitMode FitModeSetting();
void SaveFitModeSetting(FitMode mode);
// How a wallpaper is fitted to the screen: the three settings above, read together by whoever
// asks the engine for a wallpaper.
struct FitOptions
{
    bool fitToScreen = false;
    bool proportional = true;
    FitMode mode = FitMode::WholePicture;
};
FitOptions FitOptionsSetting();

// "PerMonitorWallpaper", default false: each monitor gets a picture of its own, fitted to it.
bool PerMonitorWallpaperSetting();
void SavePerMonitorWallpaperSetting(bool on);

bool ShowFileNameSetting();               // "ShowFileName", default true
void SaveShowFileNameSetting(bool on);
// "Position": the thumbnail browser's placement item, rounded to the nearest integer; 0 absent.
int PositionSetting();
void SavePositionSetting(int item);
