// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "core/messages.h"
#include "sources/picturelist.h"
#include "recordingmessages.h"
#include "testutils.h"

namespace {

// Seconds (and nanoseconds) since 1970 as the file's last write time.
void setTime(const QString &path, qint64 seconds, long nanoseconds = 0)
{
    // utimensat takes the access time and then the modification time. Both are set so that the
    // write time is exactly the given value, nanoseconds included.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // With flag 0, a symbolic link is followed, so its target takes the times.
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

// Writes one byte so that each fixture file has size 1, which lastWriteTimeCountsFrom1601 checks.
void makeFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Fixture entries: "name" a file, "dir:name" a folder, "link:name>target" a symbolic link,
// "ro:name" a read-only file.
void makeFixture(const QString &folder, const QStringList &entries)
{
    // "sub" is created in every fixture so that a link entry can point at a folder.
    QDir().mkpath(folder + QStringLiteral("sub"));
    for (const QString &entry : entries) {
        if (entry.startsWith(QLatin1String("dir:"))) {
            QVERIFY(QDir().mkpath(folder + entry.mid(4)));
        } else if (entry.startsWith(QLatin1String("link:"))) {
            // The link target is stored as given. A relative target such as "a.jpg" therefore
            // resolves against the link's own folder, and "gone.jpg" gives a broken link.
            const QStringList parts = entry.mid(5).split(QLatin1Char('>'));
            QVERIFY(QFile::link(parts[1], folder + parts[0]));
        } else if (entry.startsWith(QLatin1String("ro:"))) {
            makeFile(folder + entry.mid(3));
            // Only the owner read bit remains, so the file cannot be written but must still be
            // listed.
            QFile::setPermissions(folder + entry.mid(3), QFileDevice::ReadOwner);
        } else {
            makeFile(folder + entry);
        }
    }
}

// Collects names in list order, so that tests compare order as well as contents.
QStringList names(const SharedState &state)
{
    QStringList result;
    for (const PictureEntry &entry : state.PictureList)
        result << entry.name;
    return result;
}

// The archive name is set to a marker value so that a test can check that building a folder list
// leaves it unchanged.
SharedState folderSet(const QString &folder, const QString &patterns)
{
    SharedState state;
    state.SetFolder = folder;
    state.SetPatterns = patterns;
    state.SetArchiveName = QStringLiteral("untouched.lzh");
    return state;
}

// Entries whose key is the write time and whose name tells them apart.
std::vector<PictureEntry> keyedEntries(const QString &keysAndTags)
{
    std::vector<PictureEntry> list;
    // Each pair of characters is a digit key and a one-letter tag. For example, "1a0b" gives
    // entries with write times 1 and 0, named "a" and "b". A trailing odd character is ignored.
    for (qsizetype i = 0; i + 1 < keysAndTags.size(); i += 2) {
        PictureEntry entry;
        entry.lastWriteTime = std::uint64_t(keysAndTags[i].digitValue());
        entry.name = keysAndTags.mid(i + 1, 1);
        list.push_back(entry);
    }
    return list;
}

// The inverse of keyedEntries: after sorting, "0b1a" reads back exactly as long as every key stays
// below ten.
QString keysAndTags(const std::vector<PictureEntry> &list)
{
    QString text;
    for (const PictureEntry &entry : list)
        text += QString::number(entry.lastWriteTime) + entry.name;
    return text;
}

} // namespace

class TestPictureList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }

    void folderListing_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QStringList>("expected"); // in name order

        // Hidden names, folders, and names the pattern matches only in part are expected to be
        // left out.
        QTest::newRow("hidden, folders and other names skipped")
            << QStringList{"a.jpg", ".b.jpg", "dir:c.jpg", "d.png", "e.jpgx", "f.jpg.bak"}
            << "*.jpg" << QStringList{"a.jpg"};
        QTest::newRow("letter case ignored")
            << QStringList{"A.JPG", "b.Jpg", "c.jpeg"} << "*.jpg" << QStringList{"A.JPG", "b.Jpg"};
        // A link to a file is listed. A broken link and a link to the "sub" folder are not.
        QTest::newRow("links to files listed, other links not")
            << QStringList{"a.jpg", "link:l.jpg>a.jpg", "link:broken.jpg>gone.jpg",
                           "link:folder.jpg>sub"}
            << "*.jpg" << QStringList{"a.jpg", "l.jpg"};
        QTest::newRow("read-only files listed")
            << QStringList{"ro:a.bmp", "b.bmp"} << "*.bmp" << QStringList{"a.bmp", "b.bmp"};
        QTest::newRow("question mark is one character")
            << QStringList{"a.jpg", "ab.jpg"} << "?.jpg" << QStringList{"a.jpg"};
        // An empty pattern string yields an empty list, not every file.
        QTest::newRow("no pattern") << QStringList{"a.jpg"} << "" << QStringList{};
        // Blanks separate patterns, and a run of blanks only yields empty patterns that match
        // nothing.
        QTest::newRow("empty patterns between blanks")
            << QStringList{"a.jpg", "b.gif"} << " *.jpg  *.gif" << QStringList{"a.jpg", "b.gif"};
        QTest::newRow("nothing matches") << QStringList{"a.png"} << "*.bmp *.jpg" << QStringList{};
        // Each pattern is matched in turn and adds its own entry, so a file that matches two
        // patterns appears twice.
        QTest::newRow("a file matching two patterns is listed by each")
            << QStringList{"a.jpg"} << "*.jpg *.JPG" << QStringList{"a.jpg", "a.jpg"};
        // Only names in the folder itself are matched, so a pattern containing '/' finds nothing
        // even though "x/b.jpg" exists.
        QTest::newRow("a pattern with a folder matches nothing")
            << QStringList{"a.jpg", "dir:x", "x/b.jpg"} << "x/*.jpg" << QStringList{};
        QTest::newRow("Japanese names")
            << QStringList{"海.jpg", "空.JPG"} << "*.jpg" << QStringList{"海.jpg", "空.JPG"};
        // Such a name could not be recorded as the wallpaper.
        QTest::newRow("names with line breaks left out")
            << QStringList{"a.jpg", "b\nc.jpg", "d\re.jpg", "f\r\n.jpg"} << "*.jpg" << QStringList{"a.jpg"};
    }
    void folderListing()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, patterns);
        QFETCH(QStringList, expected);
        const QString folder = testutils::freshFolder(QStringLiteral("listing"));
        makeFixture(folder, entries);
        SharedState state = folderSet(folder, patterns);
        RecordingMessages messages;
        BuildPictureList(state, OrderName, messages);
        QCOMPARE(names(state), expected);
        // Neither a critical message nor a warning may be raised for any of these listings.
        QVERIFY(messages.critical.isEmpty() && messages.warning.isEmpty());
        QCOMPARE(state.SetArchiveName, QStringLiteral("untouched.lzh"));
    }

    void nameNotValidUtf8IsSkipped()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("badname"));
        makeFile(folder + QStringLiteral("good.jpg"));
        // The raw bytes go straight to open, so the name reaches the file system without passing
        // through Qt's encoding.
        const QByteArray bad = QFile::encodeName(folder) + QByteArray("bad\xff\xfe.jpg");
        const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        QStringList expected{"good.jpg"};
        // Twenty more files follow the bad name, so a listing that stopped at the bad entry would
        // lose them. Two-digit numbers keep the expected list in name order.
        for (int i = 0; i < 20; ++i) {
            expected << QStringLiteral("later%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            makeFile(folder + expected.last());
        }
        SharedState state = folderSet(folder, QStringLiteral("*.jpg"));
        SilentMessages messages;
        BuildPictureList(state, OrderName, messages);
        QCOMPARE(names(state), expected);
    }

    // A folder that does not exist must empty the list silently, without raising a message.
    void missingFolderGivesEmptyList()
    {
        SharedState state = folderSet(QDir::homePath() + QStringLiteral("/nowhere/"),
                                      QStringLiteral("*.jpg"));
        // Three default entries stand for a previous result that the call must clear.
        state.PictureList.resize(3); // left over from an earlier call
        RecordingMessages messages;
        BuildPictureList(state, OrderName, messages);
        QCOMPARE(state.PictureCount(), 0);
        QVERIFY(messages.critical.isEmpty() && messages.warning.isEmpty());
    }

    // With OrderRandom the list is not sorted. Entries are expected grouped by pattern, in the
    // order the patterns are given.
    void unsortedTakesPatternsInTurn_data()
    {
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("extensions");
        QTest::newRow("bmp then jpg") << "*.bmp *.jpg" << "bmp bmp bmp jpg jpg";
        QTest::newRow("jpg then bmp") << "*.jpg *.bmp" << "jpg jpg bmp bmp bmp";
        QTest::newRow("gif, bmp, jpg") << "*.gif *.bmp *.jpg" << "gif bmp bmp bmp jpg jpg";
    }
    // Only the extension of each name is compared, because the order within one pattern's group
    // follows the directory listing, which the test does not control.
    void unsortedTakesPatternsInTurn()
    {
        QFETCH(QString, patterns);
        QFETCH(QString, extensions);
        const QString folder = testutils::freshFolder(QStringLiteral("turns"));
        makeFixture(folder, {"c.bmp", "a.jpg", "b.bmp", "z.gif", "d.jpg", "a.bmp"});
        SharedState state = folderSet(folder, patterns);
        SilentMessages messages;
        BuildPictureList(state, OrderRandom, messages);
        QStringList listed;
        for (const QString &name : names(state))
            listed << name.section(QLatin1Char('.'), -1);
        QCOMPARE(listed.join(QLatin1Char(' ')), extensions);
    }

    void nameOrder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");
        // Name order compares UTF-16 code units. '.' (0x2E) precedes '1' (0x31), capitals precede
        // lower case, a prefix comes first, and "é" (0xE9) follows "z" (0x7A).
        QTest::newRow("full stop before digit")
            << QStringList{"ab1.bmp", "ab.bmp"} << QStringList{"ab.bmp", "ab1.bmp"};
        QTest::newRow("capitals first")
            << QStringList{"a.jpg", "Z.jpg", "B.bmp"} << QStringList{"B.bmp", "Z.jpg", "a.jpg"};
        QTest::newRow("prefix first")
            << QStringList{"sea.jpg.jpg", "sea.jpg"} << QStringList{"sea.jpg", "sea.jpg.jpg"};
        QTest::newRow("by code unit, not by language")
            << QStringList{"é.jpg", "z.jpg", "e.jpg", "海.jpg"}
            << QStringList{"e.jpg", "z.jpg", "é.jpg", "海.jpg"};
        // Entries from different patterns are merged into one sorted list, not kept in groups.
        QTest::newRow("bmp and jpg merged")
            << QStringList{"d.jpg", "c.bmp", "b.jpg", "a.bmp"}
            << QStringList{"a.bmp", "b.jpg", "c.bmp", "d.jpg"};
    }
    void nameOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        const QString folder = testutils::freshFolder(QStringLiteral("names"));
        makeFixture(folder, files);
        SharedState state = folderSet(folder, QStringLiteral("*.bmp *.jpg"));
        SilentMessages messages;
        BuildPictureList(state, OrderName, messages);
        QCOMPARE(names(state), expected);
    }

    // Date order counts nanoseconds, so "d.bmp" at 400 ns sorts before "c.jpg" at 500 ns within
    // the same second.
    void dateOrder()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("dates"));
        // Name order and listing order both differ from date order; two files share a second.
        const QList<std::tuple<QString, qint64, long>> files = {
            {"a.jpg", 1700000300, 0}, {"b.bmp", 1700000100, 0}, {"c.jpg", 1700000200, 500},
            {"d.bmp", 1700000200, 400}, {"e.jpg", 1000000000, 0}};
        for (const auto &[name, seconds, nanoseconds] : files) {
            makeFile(folder + name);
            setTime(folder + name, seconds, nanoseconds);
        }
        SharedState state = folderSet(folder, QStringLiteral("*.bmp *.jpg"));
        SilentMessages messages;
        BuildPictureList(state, OrderDate, messages);
        QCOMPARE(names(state), (QStringList{"e.jpg", "b.bmp", "d.bmp", "c.jpg", "a.jpg"}));
    }

    // Write times are stored as 100-nanosecond ticks since 1601. One second and 500 ns after 1970
    // gives 116444736000000000 + 10000000 + 5 = 116444736010000005, with the 500 ns becoming 5
    // ticks.
    void lastWriteTimeCountsFrom1601()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("filetime"));
        makeFile(folder + QStringLiteral("a.jpg"));
        setTime(folder + QStringLiteral("a.jpg"), 1, 500);
        SharedState state = folderSet(folder, QStringLiteral("*.jpg"));
        SilentMessages messages;
        BuildPictureList(state, OrderRandom, messages);
        QCOMPARE(state.PictureCount(), 1);
        QCOMPARE(state.PictureList[0].lastWriteTime, 116444736010000005ULL);
        QCOMPARE(state.PictureList[0].size, 1ULL);
    }

    // 21 and 22 lie just past twenty, and 33000 is above 32767, the largest signed 16-bit value.
    void listsBeyondTwentyAndBeyondSixteenBits_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("21") << 21;
        QTest::newRow("22") << 22;
        QTest::newRow("33000") << 33000;
    }
    void listsBeyondTwentyAndBeyondSixteenBits()
    {
        QFETCH(int, count);
        const QString folder = testutils::freshFolder(QStringLiteral("many"));
        for (int i = 0; i < count; ++i) {
            // Five-digit zero padding makes name order match numeric order, so the first and last
            // names are known in advance.
            const QByteArray path = QFile::encodeName(folder + QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        SharedState state = folderSet(folder, QStringLiteral("*.jpg"));
        SilentMessages messages;
        BuildPictureList(state, OrderName, messages);
        QCOMPARE(state.PictureCount(), count);
        QCOMPARE(state.PictureList.front().name, QStringLiteral("p00000.jpg"));
        QCOMPARE(state.PictureList.back().name,
                 QStringLiteral("p%1.jpg").arg(count - 1, 5, 10, QLatin1Char('0')));
        // Strictly increasing names show that no entry was lost or repeated and that the sort
        // completed.
        for (std::size_t i = 1; i < state.PictureList.size(); ++i)
            QVERIFY(state.PictureList[i - 1].name < state.PictureList[i].name);
    }

    // The comb sort decides where equal keys end up; these results follow from its gap
    // sequence (a stable sort, or one without the 9/10 -> 11 step, gives others).
    void equalKeysFollowTheCombSort_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // A first gap of 2 compares the first and third entries and swaps 1a with 0c. Equal keys
        // are never swapped, so 1b stays ahead of 1a and the equal keys end up reversed.
        QTest::newRow("three") << "1a1b0c" << "0c1b1a";
        QTest::newRow("fourteen, gap 10 becomes 11")
            << "1a0b1c2d0e0f2g0h1i2j0k2l0m0n" << "0e0b0n0h0m0f0k1a1i1c2d2l2g2j";
        QTest::newRow("one") << "5a" << "5a";
        QTest::newRow("none") << "" << "";
        // Equal keys are not swapped, so a list of equal keys stays as given.
        QTest::newRow("all equal") << "1a1b1c1d" << "1a1b1c1d";
    }
    void equalKeysFollowTheCombSort()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        std::vector<PictureEntry> list = keyedEntries(input);
        SortPictureList(list, OrderDate);
        QCOMPARE(keysAndTags(list), expected);
    }

    // Name order uses the same comb sort. size holds each entry's starting index, so the two "b"
    // entries can be told apart.
    void equalNamesFollowTheCombSort()
    {
        std::vector<PictureEntry> list(3);
        list[0].name = QStringLiteral("b");
        list[1].name = QStringLiteral("b");
        list[2].name = QStringLiteral("a");
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i].size = i;
        SortPictureList(list, OrderName);
        // The gap-2 pass swaps entry 0 ("b") with entry 2 ("a"), giving sizes 2, 1, 0. The gap-1
        // pass leaves the equal "b" entries as they are.
        QCOMPARE(list[0].size, 2ULL);
        QCOMPARE(list[1].size, 1ULL);
        QCOMPARE(list[2].size, 0ULL);
    }

    // The rows expect the date key to compare its high 32 bits as signed, and then its low 32 bits
    // as unsigned.
    void dateKeyHalves_data()
    {
        QTest::addColumn<quint64>("earlier");
        QTest::addColumn<quint64>("later");
        QTest::newRow("high half decides") << Q_UINT64_C(0x00000001FFFFFFFF) << Q_UINT64_C(0x0000000200000000);
        // With a signed high half, 0x80000000 is negative and sorts before a key of 1.
        QTest::newRow("high half is signed") << Q_UINT64_C(0x8000000000000000) << Q_UINT64_C(0x0000000000000001);
        QTest::newRow("low half is unsigned") << Q_UINT64_C(0x0000000100000001) << Q_UINT64_C(0x00000001FFFFFFFF);
        // Archive keys pack the DOS date word into the high half and the time word into the low
        // half, so on the same day 0x6000 sorts before 0x6001.
        QTest::newRow("archive day, time word")
            << (Q_UINT64_C(0x5A21) << 32 | 0x6000) << (Q_UINT64_C(0x5A21) << 32 | 0x6001);
    }
    void dateKeyHalves()
    {
        QFETCH(quint64, earlier);
        QFETCH(quint64, later);
        std::vector<PictureEntry> list(2);
        list[0].lastWriteTime = later;
        list[0].name = QStringLiteral("later");
        list[1].lastWriteTime = earlier;
        list[1].name = QStringLiteral("earlier");
        SortPictureList(list, OrderDate);
        QCOMPARE(list[0].name, QStringLiteral("earlier"));
        // Sorting the already sorted pair again must leave it unchanged.
        SortPictureList(list, OrderDate);
        QCOMPARE(list[0].name, QStringLiteral("earlier"));
    }

    // The "random" row passes 0, and 7 matches no known order. Both must leave the list as given.
    void unsortedOrdersKeepTheList_data()
    {
        QTest::addColumn<int>("order");
        QTest::newRow("random") << 0;
        QTest::newRow("unknown") << 7;
    }
    void unsortedOrdersKeepTheList()
    {
        QFETCH(int, order);
        std::vector<PictureEntry> list = keyedEntries(QStringLiteral("3c1a2b"));
        SortPictureList(list, order);
        QCOMPARE(keysAndTags(list), QStringLiteral("3c1a2b"));
    }

    // With archive mode on, a missing archive, a hidden one, a folder with that name, or an empty
    // name must all give an empty list without any message.
    void missingOrHiddenArchiveIsSilent_data()
    {
        QTest::addColumn<QString>("archiveName");
        QTest::addColumn<bool>("create");
        QTest::newRow("missing") << "pics.lzh" << false;
        QTest::newRow("hidden") << ".pics.lzh" << true;
        QTest::newRow("a folder") << "folder.lzh" << false;
        QTest::newRow("no name") << "" << false;
    }
    void missingOrHiddenArchiveIsSilent()
    {
        QFETCH(QString, archiveName);
        QFETCH(bool, create);
        const QString folder = testutils::freshFolder(QStringLiteral("noarchive"));
        // "folder.lzh" exists as a folder in every row, so that the "a folder" row finds a folder
        // where the archive should be.
        QDir().mkpath(folder + QStringLiteral("folder.lzh"));
        if (create)
            makeFile(folder + archiveName);
        SharedState state = folderSet(folder, QStringLiteral("*.jpg"));
        state.SetIsArchive = true;
        state.SetArchiveName = archiveName;
        RecordingMessages messages;
        BuildPictureList(state, OrderName, messages);
        QCOMPARE(state.PictureCount(), 0);
        QVERIFY(messages.critical.isEmpty() && messages.warning.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPictureList)
#include "test_picturelist.moc"
