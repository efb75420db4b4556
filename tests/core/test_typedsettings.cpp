// SPDX-License-Identifier: MIT
// The typed accessors of section "Settings": which key each one reads and writes, its
// default, and how a stored text becomes its value (the key table of the settings store).
#include <functional>
#include <map>

#include <QTest>

#include "core/settings.h"
#include "testutils.h"

namespace {

// The sentinel means the key is not written at all, which differs from storing empty text: compare
// the "absent" and "empty" rows of order_data.
const QString Absent = QStringLiteral("<absent>");

// The whole store is cleared first, so each row sees only its own key and nothing left over from
// earlier rows.
void store(const QString &key, const QString &text)
{
    testutils::clearStore();
    if (text != Absent)
        testutils::writeStore(SectionSettings, key, text);
}

// Reads the raw stored text back, so the writers tests see exactly what a Save call wrote.
QString stored(const QString &key)
{
    return GetSettingText(SectionSettings, key);
}

} // namespace

class TestTypedSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }

    // The flag values are matched case-sensitively. Only an exact "Yes" turns on a flag that
    // defaults to false, and only an exact "No" turns off one that defaults to true. Any other
    // text, such as "yes" or "no", gives the default.
    void flags_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // Defaults: false for all but ProportionalFit and ShowFileName.
        const char *falseByDefault[] = {"Startup", "Timer", "AutoChangeSet", "FitToScreen"};
        for (const char *key : falseByDefault) {
            QTest::addRow("%s absent", key) << QString::fromLatin1(key) << Absent << false;
            QTest::addRow("%s Yes", key) << QString::fromLatin1(key) << "Yes" << true;
            QTest::addRow("%s yes", key) << QString::fromLatin1(key) << "yes" << false;
        }
        for (const char *key : {"ProportionalFit", "ShowFileName"}) {
            QTest::addRow("%s absent", key) << QString::fromLatin1(key) << Absent << true;
            QTest::addRow("%s No", key) << QString::fromLatin1(key) << "No" << false;
            QTest::addRow("%s no", key) << QString::fromLatin1(key) << "no" << true;
        }
    }
    void flags()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        // std::map::at throws std::out_of_range if a row names a key that is not in this table.
        const std::map<QString, std::function<bool()>> readers = {
            {QStringLiteral("Startup"), StartupChangeSetting},
            {QStringLiteral("Timer"), PeriodicChangeSetting},
            {QStringLiteral("AutoChangeSet"), AutoChangeSetSetting},
            {QStringLiteral("FitToScreen"), FitToScreenSetting},
            {QStringLiteral("ProportionalFit"), ProportionalFitSetting},
            {QStringLiteral("ShowFileName"), ShowFileNameSetting},
        };
        store(key, text);
        QCOMPARE(readers.at(key)(), expected);
    }

    // The text is read as a number with surrounding blanks ignored, so "2.0" counts as 2. Text
    // that is not a number reads as 0. A whole number outside 0..2, or a fraction, gives no
    // action.
    void trayClick_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: the click does nothing
        QTest::newRow("absent opens the window") << Absent << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("1 changes now") << "1" << 1;
        QTest::newRow("2 panics") << "2" << 2;
        QTest::newRow("blank around") << " 2 " << 2;
        QTest::newRow("2.0 is 2") << "2.0" << 2;
        QTest::newRow("no number reads 0") << "panic" << 0;
        QTest::newRow("3 does nothing") << "3" << -1;
        QTest::newRow("1.5 does nothing") << "1.5" << -1;
        QTest::newRow("-1 does nothing") << "-1" << -1;
    }
    void trayClick()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        store(QStringLiteral("TrayIconClick"), text);
        const std::optional<TrayClick> click = TrayClickSetting();
        // An empty optional is mapped to -1 so it can be compared in the same int column as real
        // values.
        QCOMPARE(click ? int(*click) : -1, expected);
    }

    // Any nonzero number means Cover, with no rounding: ".5" is Cover, while "0", empty text and
    // non-numbers are not.
    void fitMode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cover");
        QTest::newRow("absent") << Absent << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not a number") << "cover" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("leading blanks") << "  2" << true;
        QTest::newRow("fraction") << ".5" << true;
    }
    void fitMode()
    {
        QFETCH(QString, text);
        QFETCH(bool, cover);
        store(QStringLiteral("FitMode"), text);
        QCOMPARE(FitModeSetting() == FitMode::Cover, cover);
    }

    // Absent and empty text both mean a first run and order 0. Any other text is rounded to the
    // nearest whole number: 1.6 gives 2 and 0.4 gives 0. Results outside 0..2, such as 2.6
    // rounding to 3 or 1e300, fall back to 0, as does text that is not a number. Such text still
    // does not count as a first run.
    void order_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("firstRun");
        QTest::newRow("absent: first run, random") << Absent << 0 << true;
        QTest::newRow("empty: first run") << "" << 0 << true;
        QTest::newRow("name") << "1" << 1 << false;
        QTest::newRow("date") << "2" << 2 << false;
        QTest::newRow("1.6 rounds to date") << "1.6" << 2 << false;
        QTest::newRow("0.4 rounds to random") << "0.4" << 0 << false;
        QTest::newRow("2.6 rounds out of range") << "2.6" << 0 << false;
        QTest::newRow("3 is out of range") << "3" << 0 << false;
        QTest::newRow("-1 is out of range") << "-1" << 0 << false;
        QTest::newRow("huge") << "1e300" << 0 << false;
        QTest::newRow("not a number") << "x" << 0 << false;
    }
    void order()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(bool, firstRun);
        store(QStringLiteral("Order"), text);
        QCOMPARE(int(OrderSetting()), expected);
        QCOMPARE(IsFirstRun(), firstRun);
    }

    // Unlike OrderSetting, this does not round: 0.5 gives none.
    void changeOrderFromNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("1") << 1.0 << 1;
        QTest::newRow("2") << 2.0 << 2;
        QTest::newRow("3") << 3.0 << -1;
        QTest::newRow("-1") << -1.0 << -1;
        QTest::newRow("fraction") << 0.5 << -1;
    }
    void changeOrderFromNumber()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        const std::optional<ChangeOrder> order = ChangeOrderFromNumber(value);
        QCOMPARE(order ? int(*order) : -1, expected);
    }

    // Rounded as in order(): "4.6" gives 5, while "1e300" and an absent key give 0.
    void position_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent is full screen") << Absent << 0;
        QTest::newRow("top") << "2" << 2;
        QTest::newRow("4.6 rounds to 5") << "4.6" << 5;
        QTest::newRow("huge is 0") << "1e300" << 0;
    }
    void position()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        store(QStringLiteral("Position"), text);
        QCOMPARE(PositionSetting(), expected);
    }

    void interval()
    {
        // The blanks are dropped both when the interval is read and when it is saved.
        store(QStringLiteral("Interval"), QStringLiteral("  15 "));
        QCOMPARE(IntervalSetting(), QStringLiteral("15"));
        SaveIntervalSetting(QStringLiteral(" 45 "));
        QCOMPARE(stored(QStringLiteral("Interval")), QStringLiteral("45"));
    }

    // Each writer stores the text of the key table under its key.
    void writers()
    {
        // The store starts empty so that only the writers' own keys exist afterwards.
        testutils::clearStore();
        SaveOrderSetting(OrderDate);
        SaveStartupChangeSetting(true);
        SavePeriodicChangeSetting(false);
        SaveTrayClickSetting(TrayClick::Panic);
        // The panic file text is stored unchanged, blanks included, unlike the interval.
        SavePanicFileSetting(QStringLiteral(" "));
        SaveAutoChangeSetSetting(true);
        SaveFitToScreenSetting(true);
        SaveProportionalFitSetting(false);
        SaveFitModeSetting(FitMode::Cover);
        SaveShowFileNameSetting(false);
        SavePositionSetting(4);
        // Flags are stored as "Yes"/"No" and enums by number: OrderDate is "2", TrayClick::Panic
        // is "2" and FitMode::Cover is "1".
        const std::pair<const char *, const char *> expected[] = {
            {"Order", "2"},         {"Startup", "Yes"},   {"Timer", "No"},
            {"TrayIconClick", "2"}, {"PanicFile", " "},   {"AutoChangeSet", "Yes"},
            {"FitToScreen", "Yes"}, {"ProportionalFit", "No"}, {"FitMode", "1"},
            {"ShowFileName", "No"}, {"Position", "4"},
        };
        for (const auto &[key, text] : expected)
            QCOMPARE(stored(QString::fromLatin1(key)), QString::fromLatin1(text));
    }
};

QTEST_GUILESS_MAIN(TestTypedSettings)
#include "test_typedsettings.moc"
