// SPDX-License-Identifier: MIT
#include <thread>
#include <vector>

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "sources/archivelibrary.h"
#include "testutils.h"
#include "unlha32/lhawriter.h"

using sources::ArchiveLibrary;

// Tests the ArchiveLibrary singleton against several libraries: none at the path, one exporting
// only the version call, an older one, the one found beside the test program, and a counting
// library. LoadFrom points the loader at a file and resets it, so the next Instance() loads that
// file, and cleanup returns to the default search. The found library then lists and extracts an
// archive written by lhawriter. Four threads check that calls never overlap, and a table checks
// QuoteArgument.
class TestArchiveLibrary : public QObject
{
    Q_OBJECT

    static void LoadFrom(const QString &file)
    {
        // The path is set before the reset so that the reload that follows uses it. An empty path
        // is the default, which foundNextToExecutable expects to find as a Ready library.
        ArchiveLibrary::SetLibraryFileForTesting(file);
        ArchiveLibrary::ResetForTesting();
    }

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }
    void cleanup() { LoadFrom(QString()); }

    void missingLibrary()
    {
        LoadFrom(testutils::binDir() + QStringLiteral("/no-such-dir/libunlha32.so"));
        ArchiveLibrary &library = ArchiveLibrary::Instance();
        QCOMPARE(library.LoadState(), ArchiveLibrary::State::Missing);
        QVERIFY(!library.IsReady());
        // With no library, every call is expected to fail without harm: version -1, check 0, no
        // archive handle, non-zero find results and a non-zero Unlha result. CloseArchive on null
        // must return without crashing.
        QCOMPARE(library.GetVersion(), -1);
        QCOMPARE(library.CheckArchive(QStringLiteral("/x.lzh"), 1), 0);
        QVERIFY(!library.OpenArchive(QStringLiteral("/x.lzh"), 0x202));
        sources::MemberRecord record;
        QVERIFY((library.FindFirst(nullptr, QStringLiteral("*"), record) & 0xFFFF) != 0);
        QVERIFY((library.FindNext(nullptr, record) & 0xFFFF) != 0);
        library.CloseArchive(nullptr);
        QVERIFY(library.Unlha(QStringLiteral("e -n /x.lzh /tmp/ a")) != 0);
    }

    void functionMissing()
    {
        LoadFrom(QStringLiteral(PARTIAL_LIBRARY));
        // The library exports only UnlhaGetVersion. The loader reports FunctionMissing, and
        // GetVersion still answers -1 even though that call exists.
        QCOMPARE(ArchiveLibrary::Instance().LoadState(), ArchiveLibrary::State::FunctionMissing);
        QCOMPARE(ArchiveLibrary::Instance().GetVersion(), -1);
        QVERIFY(!ArchiveLibrary::Instance().OpenArchive(QStringLiteral("/x.lzh"), 0x202));
    }

    void oldVersion()
    {
        LoadFrom(QStringLiteral(OLD_LIBRARY));
        QCOMPARE(ArchiveLibrary::Instance().LoadState(), ArchiveLibrary::State::Ready);
        // An older library still loads as Ready, and its version is passed through unchanged.
        QCOMPARE(ArchiveLibrary::Instance().GetVersion(), 96);
    }

    void foundNextToExecutable()
    {
        LoadFrom(QString());
        QCOMPARE(ArchiveLibrary::Instance().LoadState(), ArchiveLibrary::State::Ready);
        QVERIFY(ArchiveLibrary::Instance().GetVersion() >= 97);
    }

    // The program's own path through the loader: list, then extract with quoted arguments.
    void listAndExtract()
    {
        LoadFrom(QString());
        ArchiveLibrary &library = ArchiveLibrary::Instance();
        // Blanks and double quotes in the folder and work paths make the later commands depend on
        // QuoteArgument.
        const QString folder = testutils::freshFolder(QStringLiteral("my \"pics\""));
        const QString work = testutils::freshFolder(QStringLiteral("work dir"));
        lhawriter::Entry sea("sea view.BMP", {}, "sea", 0);
        sea.dosDate = 0x5A8D;
        sea.dosTime = 0x1234;
        // A UTF-8 name stored under the folder pics. FindNext reports it as the folder and the
        // name joined by a slash.
        const lhawriter::Entry lake(QStringLiteral("湖.jpg").toUtf8(), "pics", "lake", 2);
        QFile file(folder + QStringLiteral("set 1.lzh"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lhawriter::Archive({sea, lake}));
        file.close();

        const QString archivePath = folder + QStringLiteral("set 1.lzh");
        QVERIFY(library.CheckArchive(archivePath, 1) != 0);
        void *archive = library.OpenArchive(archivePath, 0x202);
        QVERIFY(archive);
        sources::MemberRecord record;
        // The test expects the lower-case *.bmp to match the upper-case .BMP name, with both
        // blank-separated patterns taking part.
        QCOMPARE(library.FindFirst(archive, QStringLiteral("*.bmp *.jpg"), record) & 0xFFFF, 0);
        QCOMPARE(record.Name(), QStringLiteral("sea view.BMP"));
        QCOMPARE(record.DosDate(), std::uint16_t(0x5A8D));
        QCOMPARE(record.DosTime(), std::uint16_t(0x1234));
        QCOMPARE(library.FindNext(archive, record) & 0xFFFF, 0);
        QCOMPARE(record.Name(), QStringLiteral("pics/湖.jpg"));
        QVERIFY((library.FindNext(archive, record) & 0xFFFF) != 0);
        library.CloseArchive(archive);

        for (const QString &member : {QStringLiteral("sea view.BMP"), QStringLiteral("pics/湖.jpg")}) {
            // Each e -n command gets the archive, the destination and the member, each quoted. The
            // final check expects the member from pics to land directly in work, without its
            // folder.
            const QString command = QStringLiteral("e -n ") + sources::QuoteArgument(archivePath)
                                    + QLatin1Char(' ') + sources::QuoteArgument(work)
                                    + QLatin1Char(' ') + sources::QuoteArgument(member);
            QCOMPARE(library.Unlha(command), 0);
        }
        QCOMPARE(QDir(work).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("sea view.BMP"), QStringLiteral("湖.jpg")}));
    }

    // Thumbnail workers extract while the interface thread extracts for a change or checks an
    // archive for the editor: the loader lets one call into the library at a time, whoever
    // the caller is.
    void callsAreSerialised()
    {
        // Each call into the counting library lingers about 5 ms and records the most calls that
        // were inside it at once. Overlapping calls would push that count above 1.
        LoadFrom(QStringLiteral(COUNTING_LIBRARY));
        ArchiveLibrary &library = ArchiveLibrary::Instance();
        QCOMPARE(library.LoadState(), ArchiveLibrary::State::Ready);
        std::vector<std::thread> threads;
        // Four threads run five rounds each. Even-numbered threads extract and check, and
        // odd-numbered threads walk an archive from open to close, so every kind of call is mixed
        // in.
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&library, t] {
                for (int i = 0; i < 5; ++i) {
                    if (t % 2 == 0) {
                        library.Unlha(QStringLiteral("e -n /a.lzh /work/ sea.jpg"));
                        library.CheckArchive(QStringLiteral("/a.lzh"), 1);
                    } else {
                        void *archive = library.OpenArchive(QStringLiteral("/a.lzh"), 0x202);
                        sources::MemberRecord record;
                        library.FindFirst(archive, QStringLiteral("*"), record);
                        library.FindNext(archive, record);
                        library.CloseArchive(archive);
                    }
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        // RTLD_NOLOAD returns a handle only to the copy already loaded, so the counter read here
        // is the one the loader's calls raised. dlclose then drops just this extra reference.
        void *handle = dlopen(COUNTING_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        QVERIFY(handle);
        auto mostInside = reinterpret_cast<int (*)()>(dlsym(handle, "CountingMostInside"));
        QVERIFY(mostInside);
        const int most = mostInside();
        dlclose(handle);
        QCOMPARE(most, 1);
    }

    void quoteArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/pics/set1.lzh" << "/pics/set1.lzh";
        QTest::newRow("blank") << "/my pics/" << "\"/my pics/\"";
        QTest::newRow("tab") << "a\tb" << "\"a\tb\"";
        // Each embedded quote is doubled, and the whole argument is wrapped in quotes.
        QTest::newRow("quote") << "say\"hi\".jpg" << "\"say\"\"hi\"\".jpg\"";
        QTest::newRow("empty") << "" << "\"\"";
    }
    void quoteArgument()
    {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(sources::QuoteArgument(argument), quoted);
    }
};

QTEST_GUILESS_MAIN(TestArchiveLibrary)
#include "test_archivelibrary.moc"
