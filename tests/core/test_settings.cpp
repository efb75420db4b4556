// SPDX-License-Identifier: MIT
#include <cmath>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "core/settings.h"
#include "platform/settingsstore.h"
#include "testutils.h"

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }
    // Runs before each test function and clears the store, so each test starts with no stored
    // values.
    void init() { testutils::clearStore(); }

    void storeLivesInTheUsersConfigFolder()
    {
        // The path is built from the application name set in initTestCase, used both as the folder
        // and as the file name.
        QCOMPARE(platform::StoreFilePath(),
                 QDir::homePath() + QStringLiteral("/.config/Vorelt/Vorelt.ini"));
    }

    // The rows show the rule: with default true, only the exact text "No" reads false; with
    // default false, only the exact "Yes" reads true. Any other case, padding, empty value or
    // missing key keeps the default.
    void getFlag_data()
    {
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true: No") << false << "No" << true << false;
        QTest::newRow("true: no") << false << "no" << true << true;
        QTest::newRow("true: 'NO '") << false << "NO " << true << true;
        QTest::newRow("true: empty") << false << "" << true << true;
        QTest::newRow("true: Yes") << false << "Yes" << true << true;
        QTest::newRow("true: absent") << true << "" << true << true;
        QTest::newRow("false: Yes") << false << "Yes" << false << true;
        QTest::newRow("false: yes") << false << "yes" << false << false;
        QTest::newRow("false: empty") << false << "" << false << false;
        QTest::newRow("false: No") << false << "No" << false << false;
        QTest::newRow("false: absent") << true << "" << false << false;
        QTest::newRow("false: ' Yes'") << false << " Yes" << false << false;
    }
    void getFlag()
    {
        QFETCH(bool, absent);
        QFETCH(QString, stored);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        // Absent rows write nothing, so the key is missing rather than empty.
        if (!absent)
            testutils::writeStore(QStringLiteral("Settings"), QStringLiteral("Flag"), stored);
        QCOMPARE(GetSettingFlag(QStringLiteral("Settings"), QStringLiteral("Flag"), defaultValue),
                 expected);
    }

    // A saved flag is stored as "Yes" or "No" and reads back the same whichever default is passed.
    void saveFlagRoundTrip()
    {
        for (bool flag : {true, false}) {
            SaveSettingFlag(SectionSettings, QStringLiteral("Startup"), flag);
            QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Startup")),
                     flag ? QStringLiteral("Yes") : QStringLiteral("No"));
            QCOMPARE(GetSettingFlag(SectionSettings, QStringLiteral("Startup"), true), flag);
            QCOMPARE(GetSettingFlag(SectionSettings, QStringLiteral("Startup"), false), flag);
        }
    }

    // Values must come back character for character, including blanks at either end, backslashes,
    // commas, semicolons, quotes and equals signs.
    void textRoundTripsExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("one blank") << " ";
        QTest::newRow("empty") << "";
        QTest::newRow("backslashes") << "C:\\pics\\a.bmp";
        QTest::newRow("set spec") << "/home/u/Pictures/pics.lzh*.jpg *.gif";
        QTest::newRow("comma") << "a,b";
        QTest::newRow("semicolon") << "a;b";
        QTest::newRow("japanese") << "Windowsフォルダ内の全ビットマップファイル";
        QTest::newRow("quotes and equals") << "\"x\" = y";
        QTest::newRow("leading blanks kept") << "  30 ";
    }
    void textRoundTripsExactly()
    {
        QFETCH(QString, value);
        SaveSettingText(SectionFileSets, QStringLiteral("SetSpec12"), value);
        QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("SetSpec12")), value);
    }

    void writesReachTheFileAtOnce()
    {
        // No sync or close is called before the file is read, so the save itself must write to
        // disk.
        SaveSettingText(SectionSettings, QStringLiteral("Interval"), QStringLiteral("12.5"));
        QFile file(testutils::configFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("[Settings]"), text.constData());
        QVERIFY2(text.contains("Interval=12.5"), text.constData());
    }

    void absentKeyReadsEmpty()
    {
        // A missing key reads as an empty QString, both with no file and once another key exists.
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Order")), QString());
        SaveSettingText(SectionSettings, QStringLiteral("Other"), QStringLiteral("1"));
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Order")), QString());
    }

    void badFilesReadAsAbsent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // An 11-byte block repeated 500 times gives 5500 bytes of non-text input.
        QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[\x01\x02=\x80\x81\n\x00", 11)
                                               .repeated(500);
        QTest::newRow("nonsense") << QByteArray("[[[Settings\n=Order\nOrder\n]]=\n[Settings\n");
        QTest::newRow("a list") << QByteArray("[Settings]\nOrder=1, 2, 3\n");
        QTest::newRow("unterminated quote") << QByteArray("[Settings]\nOrder=\"1\n");
        // The value is 1 << 20 = 1048576 sevens long.
        QTest::newRow("long line") << QByteArray("[Settings]\nOrder=") + QByteArray(1 << 20, '7');
    }
    void badFilesReadAsAbsent()
    {
        QFETCH(QByteArray, content);
        // Writes the bytes straight into the store's file, creating its folder first, without
        // going through the save functions.
        QDir().mkpath(QFileInfo(testutils::configFile()).path());
        QFile file(testutils::configFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const QString order = GetSettingText(SectionSettings, QStringLiteral("Order"));
        // Whatever the parser makes of it: no crash, and a number read from it is finite.
        QVERIFY(std::isfinite(NumericValue(order)));
        // Flags read from a bad file fall back to their defaults, whichever default is passed.
        QCOMPARE(GetSettingFlag(SectionSettings, QStringLiteral("Startup"), false), false);
        QCOMPARE(GetSettingFlag(SectionSettings, QStringLiteral("ProportionalFit"), true), true);
    }

    void unreadableFileReadsAsAbsent()
    {
        // Permission bits do not stop root, so the check would not apply.
        if (geteuid() == 0)
            QSKIP("root reads every file");
        SaveSettingText(SectionSettings, QStringLiteral("Order"), QStringLiteral("2"));
        // Leaves only owner write, so the file exists but cannot be read, and the stored "2" must
        // read as empty.
        QFile::setPermissions(testutils::configFile(), QFileDevice::WriteOwner);
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Order")), QString());
        // Restores owner read and write afterwards.
        QFile::setPermissions(testutils::configFile(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void unwritableFolderKeepsWhatWasStored()
    {
        if (geteuid() == 0)
            QSKIP("root writes into read-only folders");
        SaveSettingText(SectionSettings, QStringLiteral("Order"), QStringLiteral("2"));
        const QString folder = QFileInfo(testutils::configFile()).path();
        // Read and search only: the folder can be listed but no file can be created or replaced in
        // it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Both saves into the read-only folder must fail without harming the file already there.
        SaveSettingText(SectionSettings, QStringLiteral("Order"), QStringLiteral("1"));
        SaveSettingText(SectionSettings, QStringLiteral("Interval"), QStringLiteral("5"));
        // Owner write is restored before the file is reread.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner);
        QFile file(testutils::configFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Order=2")); // the earlier file is intact
    }

    void configFileThatIsAFolder()
    {
        // A folder is made at the file's own path; reading from it gives empty, and saving must
        // neither crash nor replace it.
        QDir().mkpath(testutils::configFile());
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Order")), QString());
        SaveSettingText(SectionSettings, QStringLiteral("Order"), QStringLiteral("1")); // no crash
        // The save leaves the folder alone.
        QVERIFY(QFileInfo(testutils::configFile()).isDir());
        // Removed so the folder does not remain at the file's path afterwards.
        QDir(testutils::configFile()).removeRecursively();
    }

    // Only the plain decimal form counts, in number order (not text order: 10 after 2).
    void numberedKeys()
    {
        // Of these keys, only SetSpec10, SetSpec2 and SetSpec1 qualify. A leading zero, a sign, a
        // letter, a blank, a lone 0 and another prefix are all skipped.
        for (const char *key : {"SetSpec10", "SetSpec2", "SetSpec01", "SetSpec+3", "SetSpecX",
                                "SetSpec0", "SetSpec-4", "SetSpec1", "SetName5", "SetSpec 6"})
            testutils::writeStore(SectionFileSets, QString::fromLatin1(key), QStringLiteral("x"));
        // The same prefix in another section is not counted.
        testutils::writeStore(SectionSettings, QStringLiteral("SetSpec7"), QStringLiteral("x"));
        QCOMPARE(NumberedKeys(SectionFileSets, QStringLiteral("SetSpec")),
                 (std::vector<qsizetype>{1, 2, 10}));
    }

    // The number is read from the text's start: leading blanks and tabs are skipped, and reading
    // stops at the first character that does not fit. A comma is not a decimal point, an exponent
    // counts but a bare e does not, an overflowing value gives 0, and full-width digits give 0.
    void numericValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("integer") << "30" << 30.0;
        QTest::newRow("leading blanks") << "   12" << 12.0;
        QTest::newRow("leading tab") << "\t7" << 7.0;
        QTest::newRow("trailing text") << "12abc" << 12.0;
        QTest::newRow("fraction") << "0.1" << 0.1;
        QTest::newRow("point first") << ".5" << 0.5;
        QTest::newRow("comma is not a point") << "1,5" << 1.0;
        QTest::newRow("negative") << "-1" << -1.0;
        QTest::newRow("plus") << "+2" << 2.0;
        QTest::newRow("letters first") << "x1" << 0.0;
        QTest::newRow("sign only") << "-" << 0.0;
        QTest::newRow("point only") << "." << 0.0;
        QTest::newRow("large") << "3600.5" << 3600.5;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("bare e") << "2e" << 2.0;
        QTest::newRow("huge is not infinite") << "1e999" << 0.0;
        QTest::newRow("full-width digits are not digits") << "３" << 0.0;
        QTest::newRow("blank then trailing") << " 2 minutes" << 2.0;
    }
    void numericValue()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // QCOMPARE on doubles compares fuzzily, so a parsed 0.1 matches the literal 0.1.
        QCOMPARE(NumericValue(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
