// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <ctime>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include "lhawriter.h"
#include "testutils.h"
#include "unlha32/unlha32.h"

using lhawriter::Entry;

namespace {

// Fixtures are read from the source tree rather than the build folder, so committed files such as
// japanese.lzh are used exactly as they are stored.
QString Fixture(const QString &name)
{
    return testutils::sourceDir() + QStringLiteral("/tests/unlha32/fixtures/") + name;
}

// A file that cannot be opened reads as an empty array, so a missing file and an empty file
// compare alike.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY inside this helper returns only from the helper: the failure is recorded, but the
// calling test goes on. Truncate makes a rewrite under the same name drop any longer old contents.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Parallel lists: index i of each list belongs to the same member, in the order FindFirst and
// FindNext return them.
struct Listed
{
    QStringList names;
    QList<std::uint16_t> dates, times;
    QList<QByteArray> records;
};

// Lists an archive through the C interface; an archive that cannot be opened lists as null.
std::optional<Listed> List(const QString &path, const char *wildcards = "*")
{
    // The UTF-8 temporary lives until the call returns, which is all the library is given it for
    // here.
    void *archive = UnlhaOpenArchive(nullptr, path.toUtf8().constData(), 0x202);
    if (!archive) {
        UnlhaCloseArchive(nullptr);
        return std::nullopt;
    }
    Listed listed;
    // The record is filled with 0xAA rather than zeros so any byte the library leaves untouched
    // stays visible; recordFields expects every byte outside date, time and name to come back as
    // zero.
    QByteArray record(UNLHA32_RECORD_SIZE, '\xAA');
    int result = UnlhaFindFirst(archive, wildcards, record.data());
    // Only the low 16 bits decide: zero means a record was filled, and anything else ends the
    // listing.
    while ((result & 0xFFFF) == 0) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(record.constData());
        // The name is read as NUL-terminated UTF-8 starting at UNLHA32_RECORD_NAME.
        listed.names << QString::fromUtf8(record.constData() + UNLHA32_RECORD_NAME);
        // Date and time are little-endian words at bytes 22–23 and 24–25; for example, the bytes
        // 0x8D, 0x5A give the date word 0x5A8D.
        listed.dates << std::uint16_t(bytes[22] | (bytes[23] << 8));
        listed.times << std::uint16_t(bytes[24] | (bytes[25] << 8));
        listed.records << record;
        // The record is refilled so a member whose record is written sparsely cannot show bytes
        // left over from the previous member.
        record.fill('\xAA');
        result = UnlhaFindNext(archive, record.data());
    }
    UnlhaCloseArchive(archive);
    return listed;
}

// Folders, hidden and system entries are all included so a stray temporary file or folder shows up
// in any comparison; the names come back sorted.
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden
                                      | QDir::System,
                                  QDir::Name);
}

// Shift_JIS: 壁紙\表示.bmp ("表" ends in the byte 0x5C, which must not split the name).
const QByteArray kSjisPath("\x95\xc7\x8e\x86\\\x95\x5c\x8e\xa6.bmp");
// The listing is expected to give kSjisPath as this UTF-8 text, with its backslash read as a
// folder separator and shown as '/'.
const QString kSjisPathText = QStringLiteral("壁紙/表示.bmp");

} // namespace

// Each private slot is a test that QTest runs in declaration order, after initTestCase; a slot
// with a _data partner runs once per row that the partner adds.
class TestUnlha32 : public QObject
{
    Q_OBJECT

private:
    // Scratch folder made in initTestCase. Names are appended to it directly, so it ends in a
    // slash; badTargets chops that slash off to test a target without one.
    QString m_dir;
    // Writes the bytes under m_dir and returns the full path, ready to go into a command line.
    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir + name;
        WriteFile(path, bytes);
        return path;
    }
    QString WriteEntries(const QString &name, const QList<Entry> &entries, bool endMark = true)
    {
        return Write(name, lhawriter::Archive(entries, endMark));
    }
    // One stored member "big.jpg" of `size` zero bytes; the file is sparse, so it costs no
    // disk. "" when it could not be made.
    QString ZerosArchive(const QString &name, qint64 size)
    {
        // The member has empty data with forced sizes, so the header claims `size` bytes that the
        // resize below supplies. With no end mark, the zeros follow the header directly and
        // nothing comes after them.
        Entry big{"big.jpg", {}, {}, 0};
        big.packedSize = std::uint32_t(size);
        big.originalSize = std::uint32_t(size);
        // Crc16 starts at 0, and XOR with a zero byte followed by shifts keeps it at 0, so the CRC
        // of any run of zeros is 0.
        big.crc = 0;  // the CRC of zeros
        const QString archive = WriteEntries(name, {big}, false);
        QFile file(archive);
        // resize fills the new bytes with zeros; on file systems that support holes they take no
        // blocks. An empty path tells the caller that the file system refused the size.
        return file.resize(file.size() + size) ? archive : QString();
    }
    // The order and contents define japanese.lzh byte for byte, as japaneseFixtureIsCurrent
    // checks, so any change here needs the fixture rewritten through UNLHA32_WRITE_FIXTURES. The
    // list covers Shift_JIS names at levels 0, 1 and 2 and a UTF-8 name with a folder extension.
    QList<Entry> JapaneseEntries()
    {
        Entry sjis0{kSjisPath, {}, "sjis level 0", 0};
        Entry sjis1{"\x8a\x43.jpg", {}, "sjis level 1", 1};  // 海.jpg
        Entry utf8l2{QStringLiteral("夏.jpg").toUtf8(), QStringLiteral("風景").toUtf8(), "utf8 level 2", 2};
        Entry sjis2{"\x8e\x52.gif", {}, "sjis level 2", 2};  // 山.gif
        return {sjis0, sjis1, utf8l2, sjis2};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        // TZ=UTC followed by tzset makes the library's conversion of level-2 Unix times into DOS
        // words the same on every machine; recordFields depends on it.
        qputenv("TZ", "UTC");
        tzset();
        m_dir = testutils::freshFolder(QStringLiteral("unlha32"));
        // Refreshes the committed Japanese fixture (also a seed of the fuzzer).
        const QString refresh = qEnvironmentVariable("UNLHA32_WRITE_FIXTURES");
        // When the variable is set, the committed fixture is rewritten from JapaneseEntries before
        // any test runs.
        if (!refresh.isEmpty())
            WriteFile(refresh + QStringLiteral("/japanese.lzh"), lhawriter::Archive(JapaneseEntries()));
    }

    void version()
    {
        QVERIFY(UnlhaGetVersion() >= 97);
        // Nothing may report itself as running before any call has been made.
        QCOMPARE(UnlhaGetRunning(), 0);
    }

    void listing_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("wildcards");
        QTest::addColumn<QStringList>("names");
        // The four members that every level fixture holds, listed in archive order.
        const QStringList all{"a.txt", "b.bin", "Sea View.jpg", "sub/c.txt"};
        for (const char *level : {"0", "1", "2"}) {
            const QString file = QStringLiteral("lh5-level%1.lzh").arg(QLatin1String(level));
            QTest::addRow("level %s all", level) << file << "*" << all;
            // "*.TXT" matches both .txt members, so matching ignores case and looks at the file
            // name part, even for sub/c.txt.
            QTest::addRow("level %s case, folder member", level)
                << file << "*.TXT" << QStringList{"a.txt", "sub/c.txt"};
        }
        // Results follow the archive order, not the pattern order: b.bin comes first although
        // *.jpg is given first. Two blanks between patterns act as one separator.
        QTest::addRow("two patterns, archive order") << "lh5-level2.lzh" << "*.jpg  *.bin"
                                                     << QStringList{"b.bin", "Sea View.jpg"};
        // '?' stands for exactly one character of the file name, so a.txt and sub/c.txt match.
        QTest::addRow("question mark") << "lh5-level2.lzh" << "?.txt" << QStringList{"a.txt", "sub/c.txt"};
        // "sub*" finds nothing because the folder part of sub/c.txt is never matched.
        QTest::addRow("file name, not path") << "lh5-level2.lzh" << "sub*" << QStringList{};
        QTest::addRow("empty list means all") << "lh5-level2.lzh" << "" << all;
        QTest::addRow("no match") << "lh5-level2.lzh" << "*.gif" << QStringList{};
        // The folder member itself is not listed, and the remaining names keep that archive's
        // order.
        QTest::addRow("folder entry left out") << "with-folder.lzh" << "*"
                                               << QStringList{"sub/c.txt", "a.txt"};
        QTest::addRow("japanese names") << "japanese.lzh" << "*"
                                        << QStringList{kSjisPathText, "海.jpg", "風景/夏.jpg", "山.gif"};
        // The pattern matches the file name part of the decoded Shift_JIS path, ignoring case in
        // the extension.
        QTest::addRow("japanese pattern") << "japanese.lzh" << "表*.BMP" << QStringList{kSjisPathText};
    }
    void listing()
    {
        QFETCH(QString, archive);
        QFETCH(QString, wildcards);
        QFETCH(QStringList, names);
        // List returns null only when the archive fails to open, so the QVERIFY separates that
        // from a wrong list.
        const auto listed = List(Fixture(archive), wildcards.toUtf8().constData());
        QVERIFY(listed);
        QCOMPARE(listed->names, names);
    }

    void japaneseFixtureIsCurrent()
    {
        // The committed file must equal, byte for byte, what the writer produces now.
        QCOMPARE(ReadFile(Fixture(QStringLiteral("japanese.lzh"))), lhawriter::Archive(JapaneseEntries()));
    }

    void recordFields_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("date");
        QTest::addColumn<int>("time");
        // Levels 0/1 keep the words as they are, even ones no clock shows.
        QTest::newRow("level 0") << 0 << 0x5A8D << 0xBEEF;
        // Time 0xFFFF has 31 in the hour field and 63 in the minute field, and it must still come
        // back unchanged.
        QTest::newRow("level 1") << 1 << 0x0021 << 0xFFFF;
        // Level 2 keeps a Unix time: 2023-11-14 22:13:20 UTC.
        QTest::newRow("level 2") << 2 << ((43 << 9) | (11 << 5) | 14) << ((22 << 11) | (13 << 5) | 10);
    }
    void recordFields()
    {
        QFETCH(int, level);
        QFETCH(int, date);
        QFETCH(int, time);
        Entry e{"pic.jpg", {}, "x", level};
        // At level 2 the writer stores unixTime and ignores these two words, so the expected
        // values come from the UTC conversion of the default Unix time: date (43<<9)|(11<<5)|14 =
        // 22382 and time (22<<11)|(13<<5)|10 = 45482.
        e.dosDate = std::uint16_t(date);
        e.dosTime = std::uint16_t(time);
        const auto listed = List(WriteEntries(QStringLiteral("fields.lzh"), {e}));
        QVERIFY(listed);
        QCOMPARE(listed->names, QStringList{"pic.jpg"});
        QCOMPARE(int(listed->dates[0]), date);
        QCOMPARE(int(listed->times[0]), time);
        // Every byte is zero except date, time and name. replace() swaps 7 bytes at the name
        // offset and keeps the size, so the record must match in length as well.
        QByteArray expected(UNLHA32_RECORD_SIZE, '\0');
        expected[22] = char(date & 0xFF);
        expected[23] = char(date >> 8);
        expected[24] = char(time & 0xFF);
        expected[25] = char(time >> 8);
        expected.replace(UNLHA32_RECORD_NAME, 7, "pic.jpg");
        QCOMPARE(listed->records[0], expected);
    }

    void fixtureDates()
    {
        // Written on 2021-06-15 10:20:30 (UTC): the same words at every level.
        for (const char *file : {"lh5-level0.lzh", "lh5-level1.lzh", "lh5-level2.lzh"}) {
            const auto listed = List(Fixture(QLatin1String(file)));
            QVERIFY(listed);
            // Standard DOS packing: the date is years since 1980 <<9 | month <<5 | day, and the
            // time is hour <<11 | minute <<5 | seconds halved, so 15 stands for 30 seconds.
            QCOMPARE(int(listed->dates[0]), (41 << 9) | (6 << 5) | 15);
            QCOMPARE(int(listed->times[0]), (10 << 11) | (20 << 5) | 15);
        }
    }

    void longNameIsCut()
    {
        // 200 three-byte characters: 600 bytes, cut to whole characters within 512.
        const QString name = QString(200, QChar(0x5BFF)) + QStringLiteral(".jpg");
        const auto listed = List(WriteEntries(QStringLiteral("long.lzh"), {{name.toUtf8(), {}, "x", 2}}));
        QVERIFY(listed);
        const QByteArray &record = listed->records[0];
        const QByteArray stored = record.mid(UNLHA32_RECORD_NAME, UNLHA32_RECORD_NAME_SIZE);
        const qsizetype nul = stored.indexOf('\0');
        // The terminating NUL must fall within the first 512 bytes of the name field.
        QVERIFY(nul >= 0 && nul <= 512);
        QCOMPARE(listed->names[0], QString(170, QChar(0x5BFF)));
        // The bytes after the name field must contain exactly 19 zero bytes.
        QVERIFY(record.mid(UNLHA32_RECORD_NAME + UNLHA32_RECORD_NAME_SIZE).count('\0') == 19);
    }

    void handles()
    {
        QByteArray record(UNLHA32_RECORD_SIZE, '\0');
        int bogus = 0;
        // Both a null handle and a pointer the library never returned must be rejected.
        QVERIFY(UnlhaFindFirst(nullptr, "*", record.data()) != 0);
        QVERIFY(UnlhaFindFirst(&bogus, "*", record.data()) != 0);
        QVERIFY(UnlhaFindNext(&bogus, record.data()) != 0);
        QCOMPARE(UnlhaCloseArchive(nullptr), 0);
        void *archive = UnlhaOpenArchive(nullptr, Fixture(QStringLiteral("lh5-level2.lzh")).toUtf8().constData(), 0x202);
        QVERIFY(archive);
        // A null record buffer is an error even with a valid handle.
        QVERIFY(UnlhaFindFirst(archive, "*", nullptr) != 0);
        // Only Sea View.jpg matches, so the first FindNext already reaches the end, and a further
        // call keeps reporting it.
        QCOMPARE(UnlhaFindFirst(archive, "*.jpg", record.data()), 0);
        QVERIFY((UnlhaFindNext(archive, record.data()) & 0xFFFF) != 0);
        QVERIFY((UnlhaFindNext(archive, record.data()) & 0xFFFF) != 0);  // stays at the end
        QCOMPARE(UnlhaCloseArchive(archive), 0);
    }

    // Every kind of bad file: no handle, no check, no extraction, no crash.
    void badArchives_data()
    {
        QTest::addColumn<QString>("path");
        const QByteArray good = ReadFile(Fixture(QStringLiteral("lh5-level2.lzh")));
        QTest::newRow("missing") << m_dir + "missing.lzh";
        // The scratch folder itself, given where a file is expected.
        QTest::newRow("folder") << m_dir;
        QTest::newRow("empty") << Write("empty.lzh", {});
        QTest::newRow("end mark only") << Write("endmark.lzh", QByteArray(1, '\0'));
        QByteArray random(4096, '\0');
        // The fixed seed 7 gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator rng(7);
        for (auto &c : random)
            c = char(rng.bounded(256));
        QTest::newRow("random bytes") << Write("random.lzh", random);
        // The first 15 bytes end inside the first header.
        QTest::newRow("cut in first header") << Write("cut-header.lzh", good.left(15));
    }
    void badArchives()
    {
        QFETCH(QString, path);
        const QByteArray utf8 = path.toUtf8();
        QVERIFY(!UnlhaOpenArchive(nullptr, utf8.constData(), 0x202));
        QCOMPARE(UnlhaCheckArchive(utf8.constData(), 1), 0);
        // A fresh target for each row, so files from an earlier row cannot hide a failure.
        const QString target = testutils::freshFolder(QStringLiteral("bad-target"));
        // '*' goes to the library as a pattern, because no shell parses this string.
        const QString cmd = QStringLiteral("e -n \"%1\" \"%2\" *").arg(path, target);
        QVERIFY(Unlha(nullptr, cmd.toUtf8().constData(), nullptr, 0) != 0);
        QCOMPARE(FilesIn(target), QStringList{});
    }

    void check_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("sound");
        const QByteArray good = ReadFile(Fixture(QStringLiteral("lh5-level2.lzh")));
        for (const char *file : {"lh5-level0.lzh", "lh5-level1.lzh", "lh5-level2.lzh", "with-folder.lzh", "japanese.lzh"})
            QTest::addRow("%s", file) << Fixture(QLatin1String(file)) << true;
        // A whole member without the end mark still counts as sound.
        QTest::newRow("no end mark") << WriteEntries("noend.lzh", {{"a", {}, "abc", 0}}, false) << true;
        QTest::newRow("cut in compressed data") << Write("cut-data.lzh", good.left(good.size() - 20)) << false;
        // The file is cut 10 bytes past the first "-lh5-" it contains.
        QTest::newRow("cut in a later header") << Write("cut-later.lzh", good.left(good.indexOf("-lh5-") + 10)) << false;
        QByteArray flipped = good;
        // Flips bit 0x10 of the byte 30 positions before the end of the file.
        flipped[good.size() - 30] = char(flipped[good.size() - 30] ^ 0x10);
        QTest::newRow("compressed data damaged") << Write("flip.lzh", flipped) << false;
        Entry badCrc{"a.jpg", {}, "stored data", 0};
        badCrc.crc = 0x1234;
        QTest::newRow("stored member, wrong CRC")
            << WriteEntries("crc.lzh", {{"ok.jpg", {}, "fine", 0}, badCrc}) << false;
        Entry huge{"big.jpg", {}, "tiny", 0};
        // Both sizes are close to 4 GiB, while only the 4 data bytes follow the header.
        huge.packedSize = 0xFFFFFFF0;
        huge.originalSize = 0xFFFFFFF0;
        QTest::newRow("absurd sizes") << WriteEntries("huge.lzh", {huge}) << false;
        Entry bigOriginal{"big.jpg", {}, "tiny", 1};
        bigOriginal.originalSize = 0x7FFFFFFF;
        QTest::newRow("absurd original size") << WriteEntries("bigorig.lzh", {bigOriginal}) << false;
        Entry longName{"short.jpg", {}, "tiny", 0};
        // The length byte claims 250 name bytes, while the header size byte counts only the 9
        // bytes actually written.
        longName.nameLength = 250;
        QTest::newRow("absurd name length") << WriteEntries("namelen.lzh", {longName}) << false;
        QByteArray hugeHeader = lhawriter::Archive({{"a.jpg", {}, "x", 2}});
        // The level-2 size word becomes 0xFFFF, far past the end of this short file.
        hugeHeader[0] = char(0xFF);
        hugeHeader[1] = char(0xFF);
        QTest::newRow("absurd header size") << Write("hdrsize.lzh", hugeHeader) << false;
        // A file that does not start with a header is not sound, even when a good archive follows.
        QTest::newRow("leading garbage") << Write("garbage-first.lzh", "MZ garbage" + good) << false;
        Entry unknown{"a.jpg", {}, "data", 0};
        unknown.method = "-zz9-";
        QTest::newRow("unknown method") << WriteEntries("method.lzh", {unknown}) << false;
    }
    void check()
    {
        QFETCH(QString, path);
        QFETCH(bool, sound);
        // A nonzero result means sound.
        QCOMPARE(UnlhaCheckArchive(path.toUtf8().constData(), 1) != 0, sound);
    }

    void truncationAnywhere()
    {
        // Cut at every offset inside a member: never sound, never a crash or a hang.
        const QByteArray good = ReadFile(Fixture(QStringLiteral("lh5-level1.lzh")));
        // Steps of 7 from 0 up to size − 2, so the whole file is never written, and n = 0 gives an
        // empty file.
        for (qsizetype n = 0; n < good.size() - 1; n += 7) {
            const QString path = Write(QStringLiteral("trunc.lzh"), good.left(n));
            if (UnlhaCheckArchive(path.toUtf8().constData(), 1) != 0) {
                // Only a cut exactly between two members leaves a whole (shorter) archive.
                const auto listed = List(path);
                // The fixture holds four members, so a cut that still checks as sound must list
                // fewer; on failure the offset n is printed.
                QVERIFY2(listed && listed->names.size() < 4, qPrintable(QString::number(n)));
            }
        }
    }

    void extract_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("written");
        for (const char *file : {"lh5-level0.lzh", "lh5-level1.lzh", "lh5-level2.lzh"}) {
            const QString f = Fixture(QLatin1String(file));
            QTest::addRow("%s: name with blank", file) << f << QStringList{"Sea View.jpg"} << true << QStringList{"Sea View.jpg"};
            // 'e' writes each member under its file name only, dropping the folder.
            QTest::addRow("%s: whole path", file) << f << QStringList{"sub/c.txt"} << true << QStringList{"c.txt"};
            QTest::addRow("%s: pattern, any case", file) << f << QStringList{"*.TXT"} << true << QStringList{"a.txt", "c.txt"};
        }
        const QString f = Fixture(QStringLiteral("lh5-level2.lzh"));
        QTest::newRow("several names") << f << QStringList{"a.txt", "b.bin"} << true << QStringList{"a.txt", "b.bin"};
        QTest::newRow("missing member") << f << QStringList{"nope.jpg"} << false << QStringList{};
        // One missing name fails the command, yet the member that was found is still written.
        QTest::newRow("one name missing") << f << QStringList{"a.txt", "nope.jpg"} << false << QStringList{"a.txt"};
        // "sub" names the folder member, which gives no file.
        QTest::newRow("folder entry is no file") << Fixture("with-folder.lzh") << QStringList{"sub"} << false << QStringList{};
        QTest::newRow("japanese, shift_jis") << Fixture("japanese.lzh") << QStringList{kSjisPathText} << true << QStringList{"表示.bmp"};
        QTest::newRow("japanese, folder extension") << Fixture("japanese.lzh") << QStringList{"夏.jpg"} << true << QStringList{"夏.jpg"};
    }
    void extract()
    {
        QFETCH(QString, archive);
        QFETCH(QStringList, names);
        QFETCH(bool, ok);
        QFETCH(QStringList, written);
        const QString target = testutils::freshFolder(QStringLiteral("target dir"));
        // Archive, target and each name are quoted so blanks in them survive.
        QString cmd = QStringLiteral("e -n \"%1\" \"%2\"").arg(archive, target);
        for (const QString &name : names)
            cmd += QStringLiteral(" \"%1\"").arg(name);
        // Unlha returns 0 on success.
        QCOMPARE(Unlha(nullptr, cmd.toUtf8().constData(), nullptr, 0) == 0, ok);
        QStringList expected = written;
        expected.sort();
        QCOMPARE(FilesIn(target), expected);
        const QString src = Fixture(QStringLiteral("src/"));
        for (const QString &file : written) {
            // c.txt has its source copy under src/sub/; written files with no source copy are
            // checked by name only.
            const QString original = file == QLatin1String("c.txt") ? src + "sub/c.txt" : src + file;
            if (QFile::exists(original))
                QCOMPARE(ReadFile(target + file), ReadFile(original));
        }
    }

    // Names that try to leave the target folder are written under their base name inside it.
    void unsafeNames_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("written");
        QTest::newRow("dot-dot, level 0") << 0 << QByteArray("../../escape.txt") << QByteArray() << "escape.txt";
        QTest::newRow("dot-dot backslash, level 1") << 1 << QByteArray("..\\..\\escape.txt") << QByteArray() << "escape.txt";
        // Absolute: into the folder that holds the target, where the checks below look.
        const QByteArray absolute = (QDir::homePath() + "/fixtures/outer/absolute.txt").toUtf8();
        QTest::newRow("absolute, level 0") << 0 << absolute << QByteArray() << "absolute.txt";
        QTest::newRow("dot-dot folder, level 2") << 2 << QByteArray("escape.txt") << QByteArray("..\xff..\xff") << "escape.txt";
        // ".." and "dir/" leave no base name, so nothing is written and the command fails.
        QTest::newRow("name is dot-dot") << 0 << QByteArray("..") << QByteArray() << QString();
        QTest::newRow("name ends in slash") << 0 << QByteArray("dir/") << QByteArray() << QString();
        // 304 bytes, above the 255-byte name limit of common Linux file systems.
        QTest::newRow("file name too long for the file system")
            << 2 << QByteArray(300, 'a') + ".jpg" << QByteArray() << QString();
    }
    void unsafeNames()
    {
        QFETCH(int, level);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, folder);
        QFETCH(QString, written);
        const QString outer = testutils::freshFolder(QStringLiteral("outer"));
        // The target is two levels below outer, so "../../" would reach outer itself.
        const QString target = outer + QStringLiteral("a/b/");
        QDir().mkpath(target);
        const QString archive = WriteEntries(QStringLiteral("unsafe.lzh"), {{name, folder, "payload", level}});
        // The paths are unquoted here, so they must not contain blanks.
        const QString cmd = QStringLiteral("e -n %1 %2 *").arg(archive, target);
        const int result = Unlha(nullptr, cmd.toUtf8().constData(), nullptr, 0);
        // The command succeeds exactly when a file is expected.
        QCOMPARE(result == 0, !written.isEmpty());
        QCOMPARE(FilesIn(target), written.isEmpty() ? QStringList{} : QStringList{written});
        // outer and outer/a must hold nothing but the way down to the target, so no file has
        // climbed out.
        QCOMPARE(FilesIn(outer), QStringList{"a"});
        QCOMPARE(FilesIn(outer + "a"), QStringList{"b"});
    }

    void linkEntriesAreNeverWritten()
    {
        const QString target = testutils::freshFolder(QStringLiteral("links"));
        // The name carries a link target after '|', with method -lhd- and no data.
        Entry link("evil.jpg|../../escape.jpg", {}, {}, 0);
        link.method = "-lhd-";
        const QString archive = WriteEntries(QStringLiteral("link.lzh"), {link, {"a.jpg", {}, "a", 0}});
        // Asking for the link member by name fails, because it gives no file.
        QVERIFY(Unlha(nullptr, QStringLiteral("e -n %1 %2 evil.jpg").arg(archive, target).toUtf8().constData(), nullptr, 0) != 0);
        // "*" still succeeds, and it writes only the ordinary member.
        QCOMPARE(Unlha(nullptr, QStringLiteral("e -n %1 %2 *").arg(archive, target).toUtf8().constData(), nullptr, 0), 0);
        QCOMPARE(FilesIn(target), QStringList{"a.jpg"});
        // Nothing may appear at the path the link names.
        QVERIFY(!QFile::exists(target + "../../escape.jpg"));
        const auto listed = List(archive);
        QVERIFY(listed);
        // Link members are left out of the listing as well.
        QCOMPARE(listed->names, QStringList{"a.jpg"});
    }

    void extractReplacesAndLeavesNothingHalfWritten()
    {
        const QString target = testutils::freshFolder(QStringLiteral("replace"));
        WriteFile(target + "a.jpg", "old contents");
        WriteFile(target + "b.jpg", "old b");
        Entry good{"a.jpg", {}, "new contents", 0};
        Entry broken{"b.jpg", {}, "damaged", 0};
        // A wrong CRC, so b.jpg fails only after its data has been read.
        broken.crc = 0x0BAD;
        const QString archive = WriteEntries(QStringLiteral("replace.lzh"), {good, broken});
        // a.jpg already exists and is replaced.
        QCOMPARE(Unlha(nullptr, QStringLiteral("e -n %1 %2 a.jpg").arg(archive, target).toUtf8().constData(), nullptr, 0), 0);
        QCOMPARE(ReadFile(target + "a.jpg"), QByteArray("new contents"));
        QVERIFY(Unlha(nullptr, QStringLiteral("e -n %1 %2 b.jpg").arg(archive, target).toUtf8().constData(), nullptr, 0) != 0);
        QCOMPARE(ReadFile(target + "b.jpg"), QByteArray("old b"));  // the old file stays
        QCOMPARE(FilesIn(target), (QStringList{"a.jpg", "b.jpg"}));  // no temporary file left
        // Truncated compressed data: the same.
        const QByteArray lh5 = ReadFile(Fixture(QStringLiteral("lh5-level2.lzh")));
        // lh5-level2 without its last 20 bytes.
        const QString cut = Write(QStringLiteral("cut.lzh"), lh5.left(lh5.size() - 20));
        QVERIFY(Unlha(nullptr, QStringLiteral("e -n %1 %2 c.txt").arg(cut, target).toUtf8().constData(), nullptr, 0) != 0);
        // The failed extraction leaves the target exactly as it was.
        QCOMPARE(FilesIn(target), (QStringList{"a.jpg", "b.jpg"}));
    }

    // With -l a name is one member path exactly as listed: no pattern, no case folding, no
    // second member of the same file name.
    void literalNames_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("star is a character") << "*.jpg" << true << "*.jpg" << QByteArray("star");
        QTest::newRow("question mark is a character") << "?.jpg" << true << "?.jpg" << QByteArray("question");
        QTest::newRow("lower case of three") << "dup.jpg" << true << "dup.jpg" << QByteArray("lower");
        QTest::newRow("upper case of three") << "DUP.JPG" << true << "DUP.JPG" << QByteArray("upper");
        // "x/dup.jpg" matches the member stored as "x\dup.jpg", so both separators count as one,
        // and the file is written under its base name.
        QTest::newRow("same name in a folder") << "x/dup.jpg" << true << "dup.jpg" << QByteArray("in x");
        QTest::newRow("blank and quote") << "a \"b\".jpg" << true << "a \"b\".jpg" << QByteArray("quoted");
        // Two members share this path, and only the first one is written.
        QTest::newRow("first of two equal paths") << "twice.jpg" << true << "twice.jpg" << QByteArray("first");
        // No member is literally named "*.JPG".
        QTest::newRow("pattern matches nothing") << "*.JPG" << false << "" << QByteArray();
        // No case folding, even when a.jpg is the only member that could be meant.
        QTest::newRow("other case of a single member") << "A.JPG" << false << "" << QByteArray();
    }
    void literalNames()
    {
        QFETCH(QString, asked);
        QFETCH(bool, ok);
        QFETCH(QString, written);
        QFETCH(QByteArray, content);
        const QString target = testutils::freshFolder(QStringLiteral("literal"));
        const QString archive = WriteEntries(QStringLiteral("literal.lzh"),
            {{"a.jpg", {}, "plain a", 0}, {"*.jpg", {}, "star", 0}, {"?.jpg", {}, "question", 0},
             {"x\\dup.jpg", {}, "in x", 0}, {"dup.jpg", {}, "lower", 0}, {"DUP.JPG", {}, "upper", 0},
             {"a \"b\".jpg", {}, "quoted", 0}, {"twice.jpg", {}, "first", 0},
             {"twice.jpg", {}, "second", 0}});
        QString quotedName = asked;
        // Inside a quoted argument a quote is doubled, so a "b".jpg becomes "a ""b"".jpg".
        quotedName.replace(QLatin1String("\""), QLatin1String("\"\""));
        const QString cmd = QStringLiteral("e -n -l \"%1\" \"%2\" \"%3\"").arg(archive, target, quotedName);
        QCOMPARE(Unlha(nullptr, cmd.toUtf8().constData(), nullptr, 0) == 0, ok);
        QCOMPARE(FilesIn(target), written.isEmpty() ? QStringList() : QStringList{written});
        if (!written.isEmpty())
            QCOMPARE(ReadFile(target + written), content);
    }

    // A member that declares more than 512 MB is refused before anything is written, and the
    // check does not decode it. The archive is sparse: 600 MB of zeros cost no disk.
    void oversizedMember()
    {
        const QString target = testutils::freshFolder(QStringLiteral("bomb"));
        // 600 × 1024 × 1024 = 629,145,600 bytes: above 512 MB, yet within the 32-bit size fields.
        const QString archive = ZerosArchive(QStringLiteral("bomb.lzh"), 600LL * 1024 * 1024);
        QVERIFY(!archive.isEmpty());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(Unlha(nullptr, QStringLiteral("e -n %1 %2 big.jpg").arg(archive, target).toUtf8().constData(), nullptr, 0) != 0);
        QCOMPARE(FilesIn(target), QStringList());
        // The check refuses the archive as well.
        QCOMPARE(UnlhaCheckArchive(archive.toUtf8().constData(), 1), 0);
        // Both refused from the header: far less than reading 600 MB twice.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        // The archive is removed to free the space the zeros may take.
        QFile::remove(archive);
    }

    // A FIFO (or any other non-file) is refused at once; opening it would wait for a writer.
    void fifoIsNoArchive()
    {
        const QString fifo = m_dir + QStringLiteral("pipe.lzh");
        QFile::remove(fifo);
        // 0600 lets only the owner read and write the FIFO.
        QCOMPARE(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
        ::alarm(20);  // a hang ends the test instead of blocking it
        QCOMPARE(UnlhaCheckArchive(fifo.toUtf8().constData(), 1), 0);
        // Opening the FIFO must fail too, not block.
        QVERIFY(!UnlhaOpenArchive(nullptr, fifo.toUtf8().constData(), UNLHA32_OPEN_MODE));
        const QString target = testutils::freshFolder(QStringLiteral("fifo target"));
        // Extracting from the FIFO fails without waiting for a writer.
        QVERIFY(Unlha(nullptr, QStringLiteral("e -n %1 \"%2\" a.jpg").arg(fifo, target).toUtf8().constData(), nullptr, 0) != 0);
        ::alarm(0);
        // The FIFO is removed so a later run can create it again.
        QFile::remove(fifo);
    }

    // Killed in the middle of a member: nothing is left in the target folder, because the data
    // has no name until it is whole.
    void killedExtractionLeavesNothing()
    {
        const QString target = testutils::freshFolder(QStringLiteral("killed"));
        // 400 MiB of zeros, so the extraction lasts long enough to be interrupted.
        const QString archive = ZerosArchive(QStringLiteral("slow.lzh"), 400LL * 1024 * 1024);
        QVERIFY(!archive.isEmpty());
        const QByteArray cmd = QStringLiteral("e -n %1 %2 big.jpg").arg(archive, target).toUtf8();
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child runs the extraction; _exit ends it without running the exit handlers it
            // inherited from the test process.
            Unlha(nullptr, cmd.constData(), nullptr, 0);
            ::_exit(0);
        }
        // Until the child has written something (its file is growing), then SIGTERM.
        QElapsedTimer timer;
        timer.start();
        bool writing = false;
        // Polls every 20 ms and stops at the first entry in the target or after 300 ms, within a
        // 10 s cap.
        while (!writing && timer.elapsed() < 10000) {
            QThread::msleep(20);
            writing = !FilesIn(target).isEmpty() || timer.elapsed() > 300;
        }
        ::kill(child, SIGTERM);
        int status = 0;
        // Waiting reaps the child and gives its exit status.
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The archive is removed before the checks, so a skip does not leave 400 MiB behind.
        QFile::remove(archive);
        // A normal exit means the extraction finished before the signal arrived, so the test skips
        // instead of failing.
        if (!WIFSIGNALED(status))
            QSKIP("the extraction ended before it could be interrupted");
        QCOMPARE(FilesIn(target), QStringList());
    }

    void badTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << m_dir + "nowhere/";
        // m_dir without its trailing slash.
        QTest::newRow("no trailing slash") << m_dir.chopped(1);
        // A plain file named "plain", used below as if it were a folder.
        WriteFile(m_dir + "plain", "x");
        QTest::newRow("a file") << m_dir + "plain/";
        // Read-only even for root.
        QTest::newRow("read-only file system") << QStringLiteral("/proc/self/");
        // Root ignores permission bits, so a read-only folder would not fail for root.
        if (geteuid() != 0) {
            const QString ro = testutils::freshFolder(QStringLiteral("readonly"));
            // Owner read and search only, with no write permission.
            QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
            QTest::newRow("read-only folder") << ro;
        }
    }
    void badTargets()
    {
        QFETCH(QString, target);
        const QString cmd = QStringLiteral("e -n \"%1\" \"%2\" a.txt").arg(Fixture("lh5-level2.lzh"), target);
        QVERIFY(Unlha(nullptr, cmd.toUtf8().constData(), nullptr, 0) != 0);
        // No failed target may send a.txt into m_dir, the parent folder of most of these targets.
        QVERIFY(!QFile::exists(m_dir + "a.txt"));
    }

    void commandLines_data()
    {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<bool>("ok");
        // The archive path is unquoted in every row, so these rows rely on the fixture path having
        // no blanks.
        const QString a = Fixture("lh5-level2.lzh");
        const QString t = testutils::freshFolder(QStringLiteral("cmd target"));
        QTest::newRow("quoted target with blank") << QStringLiteral("e -n %1 \"%2\" a.txt").arg(a, t) << true;
        // Command letters are accepted in either case.
        QTest::newRow("upper-case command") << QStringLiteral("E -n %1 \"%2\" a.txt").arg(a, t) << true;
        // The -n switch is optional.
        QTest::newRow("no switch") << QStringLiteral("e %1 \"%2\" a.txt").arg(a, t) << true;
        QTest::newRow("extra blanks") << QStringLiteral("  e   -n   %1   \"%2\"   a.txt  ").arg(a, t) << true;
        // The folder is asked for under a name containing a blank, so without quotes it splits
        // into two words.
        QTest::newRow("unquoted blank splits the folder") << QStringLiteral("e -n %1 %2 a.txt").arg(a, t) << false;
        QTest::newRow("unknown command") << QStringLiteral("x -n %1 \"%2\" a.txt").arg(a, t) << false;
        QTest::newRow("unknown switch") << QStringLiteral("e -r %1 \"%2\" a.txt").arg(a, t) << false;
        QTest::newRow("open quote") << QStringLiteral("e -n %1 \"%2 a.txt").arg(a, t) << false;
        QTest::newRow("no target") << QStringLiteral("e -n %1").arg(a) << false;
        // A null QString gives an empty string, not a null pointer.
        QTest::newRow("empty") << QString() << false;
    }
    void commandLines()
    {
        QFETCH(QString, cmd);
        QFETCH(bool, ok);
        QCOMPARE(Unlha(nullptr, cmd.toUtf8().constData(), nullptr, 0) == 0, ok);
    }

    void quotedQuotes()
    {
        // A folder whose name contains quotes.
        const QString folder = testutils::freshFolder(QStringLiteral("say \"hi\" folder"));
        const QString archive = WriteEntries(QStringLiteral("quotes.lzh"), {{"say \"hi\".jpg", {}, "q", 0}});
        // The archive is moved into that folder, so its path contains quotes too.
        QFile::rename(archive, folder + "my \"archive\".lzh");
        // Wraps a value in quotes, doubling any quote inside it.
        auto quote = [](QString s) { return '"' + s.replace('"', QLatin1String("\"\"")) + '"'; };
        const QString cmd = QStringLiteral("e -n %1 %2 %3")
                                .arg(quote(folder + "my \"archive\".lzh"), quote(folder), quote("say \"hi\".jpg"));
        QCOMPARE(Unlha(nullptr, cmd.toUtf8().constData(), nullptr, 0), 0);
        QCOMPARE(ReadFile(folder + "say \"hi\".jpg"), QByteArray("q"));
    }

    void nullArguments()
    {
        // A null command line fails.
        QVERIFY(Unlha(nullptr, nullptr, nullptr, 0) != 0);
        char output[8];
        std::memset(output, 'x', sizeof output);
        // An 8-byte output buffer filled with 'x' to receive the error text.
        QVERIFY(Unlha(nullptr, "bogus", output, sizeof output) != 0);
        // The output must be NUL-terminated within the size that was given.
        QVERIFY(std::memchr(output, '\0', sizeof output));
        QCOMPARE(UnlhaCheckArchive(nullptr, 1), 0);
        QVERIFY(!UnlhaOpenArchive(nullptr, nullptr, 0x202));
    }
};

// Builds a main() with a QCoreApplication and no GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestUnlha32)
#include "test_unlha32.moc"
