// SPDX-License-Identifier: MIT
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTest>

#include "core/messages.h"
#include "core/settings.h"
#include "sources/filesets.h"
#include "sources/picturelist.h"
#include "recordingmessages.h"
#include "testutils.h"

namespace {

// Drives FileSetModel through the settings store. Each test seeds the FileSets section, lets Load
// read the sets and return the zero-based current row, then has ApplyCurrentSet write the list
// back, fill SharedState and report to a host and a message sink. RecordingHost and
// RecordingMessages only record what they are given, and stored reads a key back, so the tests can
// compare what reached each place. The stored set numbers and CurrentSet count from 1, while the
// model's rows count from 0.
class RecordingHost final : public FileSetHost
{
public:
    // Appends each order it is asked to select, so a test sees how often the host was told and
    // with which order.
    void SelectOrder(int order) override { orders << order; }
    // The picture-test rows expect the empty-set warning only while this returns true.
    bool SettingsDialogVisible() const override { return visible; }
    QList<int> orders;
    bool visible = false;
};

// The name Load gives the built-in set when the store holds no usable sets.
const QString BuiltInName = QStringLiteral("Windowsフォルダ内の全ビットマップファイル");
// The one warning the picture test is expected to show when a set finds nothing.
const QString EmptyWarning =
    QStringLiteral("注意： 現在このセットには表示できる壁紙が一つもありません。");

QString stored(const QString &key)
{
    return GetSettingText(SectionFileSets, key);
}

void writeSet(int n, const QString &spec, const QString &name, const QString &order)
{
    testutils::writeStore(SectionFileSets, QStringLiteral("SetSpec%1").arg(n), spec);
    testutils::writeStore(SectionFileSets, QStringLiteral("SetName%1").arg(n), name);
    testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder%1").arg(n), order);
}

} // namespace

class TestFileSets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }
    void init() { testutils::clearStore(); }

    void firstStartStoresTheBuiltInSet()
    {
        FileSetModel model;
        const QString windowsDir = QDir::homePath() + QStringLiteral("/Pictures/");
        // An empty store yields the single built-in set, the .bmp files of the given folder at
        // order 0, with row 0 current.
        QCOMPARE(model.Load(windowsDir), 0);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.Sets()[0].name, BuiltInName);
        QCOMPARE(model.Sets()[0].spec, windowsDir + QStringLiteral("*.bmp"));
        QCOMPARE(model.Sets()[0].defaultOrder, 0);

        SharedState state;
        RecordingHost host;
        RecordingMessages messages;
        // Load alone writes nothing. Applying stores the list and stores CurrentSet as row 0 plus
        // 1, splits the spec into folder and patterns, and tells the host the set's order.
        model.ApplyCurrentSet(0, state, host, messages);
        QCOMPARE(stored(QStringLiteral("NumSets")), QStringLiteral("1"));
        QCOMPARE(stored(QStringLiteral("SetSpec1")), windowsDir + QStringLiteral("*.bmp"));
        QCOMPARE(stored(QStringLiteral("SetName1")), BuiltInName);
        QCOMPARE(stored(QStringLiteral("DefaultOrder1")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("CurrentSet")), QStringLiteral("1"));
        QCOMPARE(state.SetFolder, windowsDir);
        QCOMPARE(state.SetPatterns, QStringLiteral("*.bmp"));
        QCOMPARE(host.orders, QList<int>{0});
    }

    void threeSetsWithTheSecondCurrent()
    {
        testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("3"));
        writeSet(1, QStringLiteral("/a/*.bmp"), QStringLiteral("one"), QStringLiteral("0"));
        // Set 2's spec puts an archive name between the folder and the patterns. Applying it
        // splits the spec into /b/, PICS.LZH and *.jpg *.gif.
        writeSet(2, QStringLiteral("/b/PICS.LZH*.jpg *.gif"), QStringLiteral("two"), QStringLiteral("2"));
        writeSet(3, QStringLiteral("/c/*.jpg"), QStringLiteral("three"), QStringLiteral("1"));
        testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("2"));

        FileSetModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // CurrentSet 2 in the store is row 1 in the model.
        const int current = model.Load(QStringLiteral("/unused/"));
        QCOMPARE(current, 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 2);
        const QStringList expectedNames{"one", "two", "three"};
        for (int row = 0; row < 3; ++row)
            QCOMPARE(model.data(model.index(row, FileSetModel::NameColumn)).toString(), expectedNames[row]);
        QCOMPARE(model.data(model.index(1, FileSetModel::SpecColumn)).toString(),
                 QStringLiteral("/b/PICS.LZH*.jpg *.gif"));
        QCOMPARE(model.data(model.index(1, FileSetModel::SpecColumn), Qt::UserRole).toInt(), 2);
        QCOMPARE(model.data(model.index(2, FileSetModel::NameColumn), Qt::UserRole).toInt(), 1);

        SharedState state;
        // Leftover positions from an earlier set, which applying resets to -1 and 0.
        state.LastIndex = 4;
        state.SelectedThumbnail = 7;
        RecordingHost host;
        RecordingMessages messages;
        model.ApplyCurrentSet(current, state, host, messages);
        QCOMPARE(state.SetFolder, QStringLiteral("/b/"));
        QCOMPARE(state.SetPatterns, QStringLiteral("*.jpg *.gif"));
        QVERIFY(state.SetIsArchive);
        QCOMPARE(state.SetArchiveName, QStringLiteral("PICS.LZH"));
        QCOMPARE(state.LastIndex, -1);
        QCOMPARE(state.SelectedThumbnail, 0);
        QCOMPARE(host.orders, QList<int>{2});
        QCOMPARE(stored(QStringLiteral("CurrentSet")), QStringLiteral("2"));
        // Applying writes the whole list back, so set 3 is in the store unchanged.
        QCOMPARE(stored(QStringLiteral("SetSpec3")), QStringLiteral("/c/*.jpg"));

        // A folder set clears the archive flag and leaves the archive name alone.
        model.ApplyCurrentSet(2, state, host, messages);
        QVERIFY(!state.SetIsArchive);
        QCOMPARE(state.SetArchiveName, QStringLiteral("PICS.LZH"));
        QCOMPARE(state.SetFolder, QStringLiteral("/c/"));
        QCOMPARE(host.orders, (QList<int>{2, 1}));
        QCOMPARE(stored(QStringLiteral("CurrentSet")), QStringLiteral("3"));
        QVERIFY(messages.warning.isEmpty()); // the dialog is hidden: no picture test
    }

    // Stores the program never wrote: read without hanging, repaired, and stored back sound.
    void repairsStoresItNeverWrote_data()
    {
        // Each row seeds NumSets, then sets 1 to specsPresent (skipping gap) with order2 as set
        // 2's order and 1 for every other set, then CurrentSet unless it is empty. It then states
        // how many rows Load should keep, the current row and the second row's order.
        QTest::addColumn<QString>("numSets");
        QTest::addColumn<int>("specsPresent");
        QTest::addColumn<QString>("currentSet");
        QTest::addColumn<QString>("order2");
        QTest::addColumn<int>("expectedCount"); // 0: the built-in set only
        QTest::addColumn<int>("expectedCurrent");
        QTest::addColumn<int>("expectedOrder2");
        QTest::addColumn<int>("gap"); // a set number left out of the store; 0: none

        // The count only bounds the reading. With a billion claimed, the three stored sets load;
        // five claimed with two stored gives two; a count of 2 leaves the third stored set unread.
        QTest::newRow("a billion sets") << "1000000000" << 3 << "2" << "1" << 3 << 1 << 1 << 0;
        QTest::newRow("more sets than stored") << "5" << 2 << "2" << "1" << 2 << 1 << 1 << 0;
        QTest::newRow("fewer sets than stored") << "2" << 3 << "2" << "1" << 2 << 1 << 1 << 0;
        // A negative count still finds the sets that are there. With none there, the built-in set
        // is used.
        QTest::newRow("negative count, sets there") << "-3" << 2 << "2" << "2" << 2 << 1 << 2 << 0;
        QTest::newRow("negative count, none there") << "-1" << 0 << "1" << "1" << 0 << 0 << 0 << 0;
        // In these rows, many, +., an Arabic-Indic digit and a blank-led -.5 still find the two
        // stored sets. A blank-led .5, 1e999 and 0 fall back to the built-in set.
        QTest::newRow("count not a number") << "many" << 2 << "1" << "1" << 2 << 0 << 1 << 0;
        QTest::newRow("count a sign and a point only") << "+." << 2 << "1" << "1" << 2 << 0 << 1 << 0;
        QTest::newRow("count in Arabic-Indic digits") << "\u0663" << 2 << "1" << "1" << 2 << 0 << 1 << 0;
        QTest::newRow("count a fraction after blanks") << " \t-.5" << 2 << "1" << "1" << 2 << 0 << 1 << 0;
        QTest::newRow("count a point after blanks") << " \t.5" << 2 << "1" << "1" << 0 << 0 << 0 << 0;
        QTest::newRow("count infinite") << "1e999" << 2 << "1" << "1" << 0 << 0 << 0 << 0;
        QTest::newRow("count 0 keeps the keys unread") << "0" << 2 << "1" << "1" << 0 << 0 << 0 << 0;
        QTest::newRow("count with a fraction") << "2.9" << 3 << "2" << "1" << 2 << 1 << 1 << 0;
        // A current set that is 0, out of range, negative, not a number or absent falls back to
        // row 0.
        QTest::newRow("current 0") << "2" << 2 << "0" << "1" << 2 << 0 << 1 << 0;
        QTest::newRow("current beyond the list") << "2" << 2 << "3" << "1" << 2 << 0 << 1 << 0;
        QTest::newRow("current negative") << "2" << 2 << "-1" << "1" << 2 << 0 << 1 << 0;
        QTest::newRow("current not a number") << "2" << 2 << "two" << "1" << 2 << 0 << 1 << 0;
        QTest::newRow("current absent") << "2" << 2 << "" << "1" << 2 << 0 << 1 << 0;
        // An order outside 0 to 2, or one that is not a number, is kept as 0.
        QTest::newRow("order 3") << "2" << 2 << "2" << "3" << 2 << 1 << 0 << 0;
        QTest::newRow("order negative") << "2" << 2 << "2" << "-1" << 2 << 1 << 0 << 0;
        QTest::newRow("order huge") << "2" << 2 << "2" << "99999999999" << 2 << 1 << 0 << 0;
        QTest::newRow("order not a number") << "2" << 2 << "2" << "name" << 2 << 1 << 0 << 0;
        QTest::newRow("order 2") << "2" << 2 << "2" << "2" << 2 << 1 << 2 << 0;
        // A missing number: the later sets move up, the current one stays current.
        QTest::newRow("gap, current after it") << "3" << 3 << "3" << "1" << 2 << 1 << 1 << 2;
        // Set 2 is missing from four: sets 1, 3 and 4 load as rows 0 to 2, and current set 1 stays
        // row 0.
        QTest::newRow("gap, current before it") << "4" << 4 << "1" << "1" << 3 << 0 << 1 << 2;
        // With set 1 missing, set 2 becomes row 0 and set 3 row 1. So expectedOrder2 is set 3's
        // order of 1, not order2.
        QTest::newRow("gap at 1") << "3" << 3 << "2" << "2" << 2 << 0 << 1 << 1;
        QTest::newRow("gap is current") << "3" << 3 << "2" << "1" << 2 << 0 << 1 << 2;
        // Sets 1, 2 and 4 load from a billion claimed, so current set 4 is now row 2.
        QTest::newRow("gap, a billion sets") << "1000000000" << 4 << "4" << "1" << 3 << 2 << 1 << 3;
    }
    void repairsStoresItNeverWrote()
    {
        QFETCH(QString, numSets);
        QFETCH(int, specsPresent);
        QFETCH(QString, currentSet);
        QFETCH(QString, order2);
        QFETCH(int, expectedCount);
        QFETCH(int, expectedCurrent);
        QFETCH(int, expectedOrder2);
        QFETCH(int, gap);

        testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), numSets);
        QStringList written;
        // Sets are written in number order, skipping gap, and their names are collected for the
        // order check.
        for (int n = 1; n <= specsPresent; ++n) {
            if (n == gap)
                continue;
            writeSet(n, QStringLiteral("/set%1/*.jpg").arg(n), QStringLiteral("set %1").arg(n),
                     n == 2 ? order2 : QStringLiteral("1"));
            written << QStringLiteral("set %1").arg(n);
        }
        if (!currentSet.isEmpty())
            testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), currentSet);

        FileSetModel model;
        // A count of a billion is never walked: a hang here ends at the test's time limit.
        const int current = model.Load(QStringLiteral("/pics/"));
        if (expectedCount == 0) {
            QCOMPARE(model.rowCount(), 1);
            QCOMPARE(model.Sets()[0].name, BuiltInName);
        } else {
            QCOMPARE(model.rowCount(), expectedCount);
            // Row 1 is the second set loaded, which after a gap is not stored set 2.
            QCOMPARE(model.Sets()[1].defaultOrder, expectedOrder2);
            if (gap != 0) {
                QStringList names;
                for (const FileSet &set : model.Sets())
                    names << set.name;
                // The loaded names must be the first expectedCount names written, kept in their
                // stored order.
                QCOMPARE(names, written.mid(0, expectedCount));
            }
        }
        QCOMPARE(current, expectedCurrent);

        SharedState state;
        RecordingHost host;
        RecordingMessages messages;
        model.ApplyCurrentSet(current, state, host, messages);
        // Applying stores the repaired list: NumSets is the loaded count, CurrentSet is the row
        // plus 1, and the second set's order is its repaired value.
        QCOMPARE(stored(QStringLiteral("NumSets")), QString::number(model.rowCount()));
        QCOMPARE(stored(QStringLiteral("CurrentSet")), QString::number(expectedCurrent + 1));
        QCOMPARE(host.orders.size(), 1);
        QVERIFY(host.orders[0] >= 0 && host.orders[0] <= 2);
        if (expectedCount >= 2)
            QCOMPARE(stored(QStringLiteral("DefaultOrder2")), QString::number(expectedOrder2));
    }

    void pictureTestOnlyWhileTheDialogIsVisible_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("spec"); // "<folder>" stands for a folder with a.jpg
        QTest::addColumn<bool>("warned");
        // Only a visible dialog runs the picture test. A warning is expected when the set finds no
        // picture, has no pattern, or names a missing folder or archive.
        QTest::newRow("visible, no picture") << true << "<folder>*.bmp" << true;
        QTest::newRow("visible, pictures") << true << "<folder>*.bmp *.jpg" << false;
        QTest::newRow("hidden, no picture") << false << "<folder>*.bmp" << false;
        QTest::newRow("visible, no pattern") << true << "<folder>" << true;
        QTest::newRow("visible, missing folder") << true << "/nowhere/at/all/*.jpg" << true;
        QTest::newRow("visible, missing archive") << true << "<folder>gone.lzh*.jpg" << true;
    }
    void pictureTestOnlyWhileTheDialogIsVisible()
    {
        QFETCH(bool, visible);
        QFETCH(QString, spec);
        QFETCH(bool, warned);
        const QString folder = testutils::freshFolder(QStringLiteral("sets"));
        QFile file(folder + QStringLiteral("a.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        spec.replace(QStringLiteral("<folder>"), folder);

        FileSetModel model;
        // Load gives the built-in set at row 0, so the appended test set is row 1 and is stored as
        // set 2.
        model.Load(QStringLiteral("/pics/"));
        model.Append({QStringLiteral("test"), spec, 1});
        SharedState state;
        RecordingHost host;
        host.visible = visible;
        RecordingMessages messages;
        model.ApplyCurrentSet(1, state, host, messages);
        QCOMPARE(messages.warning, warned ? QStringList{EmptyWarning} : QStringList{});
        QVERIFY(messages.critical.isEmpty());
        QCOMPARE(state.PictureCount(), 0); // released after the test
        QCOMPARE(stored(QStringLiteral("CurrentSet")), QStringLiteral("2")); // stays current
        QCOMPARE(stored(QStringLiteral("SetSpec2")), spec);
    }

    void editingTheList()
    {
        FileSetModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.Load(QStringLiteral("/pics/"));
        model.Append({QStringLiteral("two"), QStringLiteral("/two/*.jpg"), 2});
        model.Append({QStringLiteral("three"), QStringLiteral("/three/*.gif"), 5});
        QCOMPARE(model.Sets()[2].defaultOrder, 0); // an order outside 0 ... 2 is not kept
        // The list is now built-in, zwei, three; removing row 0 leaves zwei and three.
        model.Replace(1, {QStringLiteral("zwei"), QStringLiteral("/zwei/*.bmp"), 1});
        QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("zwei"));
        model.Remove(0);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.Sets()[0].spec, QStringLiteral("/zwei/*.bmp"));

        SharedState state;
        RecordingHost host;
        RecordingMessages messages;
        model.ApplyCurrentSet(0, state, host, messages);
        QCOMPARE(stored(QStringLiteral("NumSets")), QStringLiteral("2"));
        // Rows are renumbered from 1 when stored, so three, now row 1, becomes set 2.
        QCOMPARE(stored(QStringLiteral("SetSpec2")), QStringLiteral("/three/*.gif"));
        QCOMPARE(host.orders, QList<int>{1});

        // Deleting every set stores the empty list and clears the current-set state, so a
        // change finds no picture.
        state.SetIsArchive = true;
        model.Remove(0);
        model.Remove(0);
        host.orders.clear();
        // With the list empty, -1 stores both counts as 0 and clears the folder, the patterns and
        // the archive flag without telling the host. With sets in the list, -1 changes nothing.
        model.ApplyCurrentSet(-1, state, host, messages);
        QCOMPARE(stored(QStringLiteral("NumSets")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("CurrentSet")), QStringLiteral("0"));
        QCOMPARE(state.SetFolder, QString());
        QCOMPARE(state.SetPatterns, QString());
        QVERIFY(!state.SetIsArchive);
        QVERIFY(host.orders.isEmpty());
        QVERIFY(messages.warning.isEmpty());
        // ... and the next load starts again from the built-in set.
        QCOMPARE(model.Load(QStringLiteral("/pics/")), 0);
        QCOMPARE(model.Sets()[0].name, BuiltInName);
    }

    void selectionOutsideTheListChangesNothing()
    {
        FileSetModel model;
        model.Load(QStringLiteral("/pics/"));
        SharedState state;
        state.SetFolder = QStringLiteral("/before/");
        RecordingHost host;
        RecordingMessages messages;
        // With one set, neither -1 nor 1 names a row. The state, the host and the store are left
        // alone, and NumSets is still unwritten.
        model.ApplyCurrentSet(-1, state, host, messages);
        model.ApplyCurrentSet(1, state, host, messages);
        QCOMPARE(state.SetFolder, QStringLiteral("/before/"));
        QVERIFY(host.orders.isEmpty());
        QCOMPARE(stored(QStringLiteral("NumSets")), QString());
    }
};

QTEST_GUILESS_MAIN(TestFileSets)
#include "test_filesets.moc"
