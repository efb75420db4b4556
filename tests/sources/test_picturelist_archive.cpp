// SPDX-License-Identifier: MIT
#include <QFile>
#include <QTest>

#include "core/messages.h"
#include "sources/archivelibrary.h"
#include "sources/picturelist.h"
#include "recordingmessages.h"
#include "testutils.h"
#include "unlha32/lhawriter.h"

namespace {

// A member: "name" or "name@date,time" with hexadecimal DOS date and time words.
lhawriter::Entry member(const QString &spec)
{
    // Without '@' the member keeps the writer's default date and time. "x.jpg@5A21,7000" sets the
    // DOS date word to 0x5A21 and the time word to 0x7000.
    const QStringList parts = spec.split(QLatin1Char('@'));
    // Every member holds the same four bytes of data.
    lhawriter::Entry entry(parts[0].toUtf8(), {}, "data", 0);
    if (parts.size() == 2) {
        entry.dosDate = std::uint16_t(parts[1].section(QLatin1Char(','), 0, 0).toUInt(nullptr, 16));
        entry.dosTime = std::uint16_t(parts[1].section(QLatin1Char(','), 1, 1).toUInt(nullptr, 16));
    }
    return entry;
}

// Writes the members to "Pics.LZH" in a fresh folder and returns a state in archive mode that
// names that archive.
SharedState archiveSet(const QStringList &members, const QString &patterns)
{
    const QString folder = testutils::freshFolder(QStringLiteral("archive"));
    QList<lhawriter::Entry> entries;
    for (const QString &spec : members)
        entries << member(spec);
    QFile file(folder + QStringLiteral("Pics.LZH"));
    if (file.open(QIODevice::WriteOnly))
        file.write(lhawriter::Archive(entries));
    SharedState state;
    state.SetFolder = folder;
    state.SetPatterns = patterns;
    state.SetIsArchive = true;
    state.SetArchiveName = QStringLiteral("Pics.LZH");
    return state;
}

QStringList names(const SharedState &state)
{
    QStringList result;
    for (const PictureEntry &entry : state.PictureList)
        result << entry.name;
    return result;
}

} // namespace

class TestPictureListArchive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        // Every test here depends on the archive library loading, so a missing library fails the
        // run at the start.
        QVERIFY2(sources::ArchiveLibrary::Instance().IsReady(), "libunlha32 next to the test");
    }

    void archiveListing_data()
    {
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");

        const QStringList mixed{"c.jpg", "a.jpg", "b.bmp", "d.gif"};
        // Unlike a folder listing, order 0 keeps members in archive order instead of grouping them
        // by pattern, so "b.bmp" stays after the jpg members even though "*.bmp" comes first.
        QTest::newRow("archive order") << mixed << "*.bmp *.jpg" << 0
                                       << QStringList{"c.jpg", "a.jpg", "b.bmp"};
        QTest::newRow("name order") << mixed << "*.bmp *.jpg *.gif" << 1
                                    << QStringList{"a.jpg", "b.bmp", "c.jpg", "d.gif"};
        QTest::newRow("one pattern") << mixed << "*.jpg" << 1 << QStringList{"a.jpg", "c.jpg"};
        QTest::newRow("letter case ignored")
            << QStringList{"A.JPG", "b.Jpg", "c.png"} << "*.jpg" << 1 << QStringList{"A.JPG", "b.Jpg"};
        // Order 2 sorts by date. With the date word equal, the time words 0x6000 < 0x6001 < 0x7000
        // decide.
        QTest::newRow("same day sorts by time")
            << QStringList{"x.jpg@5A21,7000", "y.jpg@5A21,6000", "z.jpg@5A21,6001"} << "*.jpg" << 2
            << QStringList{"y.jpg", "z.jpg", "x.jpg"};
        // The date word outranks the time word, so day 0x5A21, even with a large time, sorts
        // before day 0x5A22 at time 0.
        QTest::newRow("date word before time word")
            << QStringList{"late.jpg@5A22,0000", "early.jpg@5A21,BF7D"} << "*.jpg" << 2
            << QStringList{"early.jpg", "late.jpg"};
        QTest::newRow("Japanese names") << QStringList{"空.jpg", "海.jpg"} << "*.jpg" << 1
                                        << QStringList{"海.jpg", "空.jpg"};
        QTest::newRow("nothing matches") << mixed << "*.png" << 1 << QStringList{};
        QTest::newRow("names with line breaks left out")
            << QStringList{"a.jpg", "b\nc.jpg", "d\re.jpg"} << "*.jpg" << 0 << QStringList{"a.jpg"};
    }
    void archiveListing()
    {
        QFETCH(QStringList, members);
        QFETCH(QString, patterns);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        SharedState state = archiveSet(members, patterns);
        RecordingMessages messages;
        BuildPictureList(state, order, messages);
        QCOMPARE(names(state), expected);
        QVERIFY(messages.critical.isEmpty() && messages.warning.isEmpty());
    }

    // The key keeps the date word in bits 32 to 47 and the time word in bits 0 to 15. Size and
    // attributes are expected to be 0 for archive members.
    void memberTimeHoldsDateAndTimeWords()
    {
        SharedState state = archiveSet({"a.jpg@5A21,6C3F"}, QStringLiteral("*.jpg"));
        SilentMessages messages;
        BuildPictureList(state, OrderRandom, messages);
        QCOMPARE(state.PictureCount(), 1);
        QCOMPARE(state.PictureList[0].lastWriteTime, Q_UINT64_C(0x00005A2100006C3F));
        QCOMPARE(state.PictureList[0].size, 0ULL);
        QCOMPARE(state.PictureList[0].attributes, 0U);
    }

    // A file that is not an archive raises one critical message on each call. The message gives
    // the archive's full path, then a line break and a fixed message.
    void unreadableArchiveIsReportedEveryCall()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("broken"));
        QFile file(folder + QStringLiteral("bad.lzh"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("this is not an archive at all");
        file.close();
        SharedState state;
        state.SetFolder = folder;
        state.SetPatterns = QStringLiteral("*.jpg");
        state.SetIsArchive = true;
        state.SetArchiveName = QStringLiteral("bad.lzh");
        RecordingMessages messages;
        BuildPictureList(state, OrderName, messages);
        QCOMPARE(state.PictureCount(), 0);
        // The second call must report the same message again.
        BuildPictureList(state, OrderName, messages);
        const QString expected = folder + QStringLiteral("bad.lzh\nを開けません。");
        QCOMPARE(messages.critical, (QStringList{expected, expected}));
        QVERIFY(messages.warning.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPictureListArchive)
#include "test_picturelist_archive.moc"
