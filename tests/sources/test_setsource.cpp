// SPDX-License-Identifier: MIT
#include <QTest>

#include "core/state.h"
#include "sources/setsource.h"

// Checks how SetSpec reads a set's text into folder, archive name and patterns, builds that text
// back from the parts, looks up one pattern, and carries a set through SharedState.
class TestSetSpec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<bool>("isArchive");
        QTest::addColumn<QString>("archiveName");
        // Each row gives a spec and the parts it must split into; an empty archive name always
        // goes with isArchive false.
        QTest::newRow("folder, one pattern") << "/pics/*.bmp" << "/pics/" << "*.bmp" << false << "";
        QTest::newRow("folder, two patterns")
            << "/photos/*.bmp *.jpg" << "/photos/" << "*.bmp *.jpg" << false << "";
        // The archive name ends where ".lzh" is followed by "*": "pics.lzh*.jpg *.gif" gives
        // archive "pics.lzh" and patterns "*.jpg *.gif", with that star kept as the start of the
        // first pattern.
        QTest::newRow("archive")
            << "/photos/pics.lzh*.jpg *.gif" << "/photos/" << "*.jpg *.gif" << true << "pics.lzh";
        // The ".lzh" is found in any case, and the archive name keeps the case it was written in.
        QTest::newRow("archive in capitals")
            << "/photos/PICS.LZH*.bmp" << "/photos/" << "*.bmp" << true << "PICS.LZH";
        QTest::newRow("root folder") << "/*.bmp *.jpg *.gif" << "/" << "*.bmp *.jpg *.gif" << false << "";
        QTest::newRow("Japanese folder") << "/写真/海.lzh*.jpg" << "/写真/" << "*.jpg" << true << "海.lzh";
        // A ".lzh" followed by "/" ends a folder name, so this spec names a plain folder.
        QTest::newRow("lzh folder is no archive")
            << "/old.lzh/*.jpg" << "/old.lzh/" << "*.jpg" << false << "";
        // Folder names may hold "*" (and ".lzh*"): only the last part is read.
        QTest::newRow("star in a folder name")
            << "/pics/st*r/*.bmp" << "/pics/st*r/" << "*.bmp" << false << "";
        QTest::newRow(".lzh* in a folder name")
            << "/p/a.lzh*x/*.bmp" << "/p/a.lzh*x/" << "*.bmp" << false << "";
        QTest::newRow("archive in a folder with a star")
            << "/p/st*r/b.LZH*.jpg" << "/p/st*r/" << "*.jpg" << true << "b.LZH";
        // The split does not fall at the first star of the last part: "a*b.lzh*.gif" keeps
        // "a*b.lzh" whole and leaves "*.gif".
        QTest::newRow("archive name with a star")
            << "/p/a*b.lzh*.gif" << "/p/" << "*.gif" << true << "a*b.lzh";
        QTest::newRow("no pattern") << "/pics/" << "/pics/" << "" << false << "";
        // Without any "/" nothing counts as a folder, so "pics" yields an empty folder and empty
        // patterns alike.
        QTest::newRow("no pattern, no folder") << "pics" << "" << "" << false << "";
        QTest::newRow("empty") << "" << "" << "" << false << "";
    }
    void parse()
    {
        QFETCH(QString, spec);
        const SetSpec parsed = SetSpec::Parse(spec);
        // QTEST compares with the column of that name in the current row of parse_data.
        QTEST(parsed.Folder(), "folder");
        QTEST(parsed.Patterns(), "patterns");
        QTEST(parsed.IsArchive(), "isArchive");
        QTEST(parsed.ArchiveName(), "archiveName");
    }

    void composeThenParse_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("archiveName");
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("text");
        QTest::newRow("folder set") << "/pics/" << "" << "*.bmp *.jpg" << "/pics/*.bmp *.jpg";
        QTest::newRow("slash added") << "/pics" << "" << "*.gif" << "/pics/*.gif";
        QTest::newRow("root") << "/" << "" << "*.bmp" << "/*.bmp";
        QTest::newRow("archive set") << "/photos/" << "pics.lzh" << "*.jpg *.gif"
                                     << "/photos/pics.lzh*.jpg *.gif";
        QTest::newRow("archive in capitals") << "/p" << "OLD.LZH" << "*.bmp" << "/p/OLD.LZH*.bmp";
        QTest::newRow("star in the folder") << "/p/st*r" << "" << "*.bmp" << "/p/st*r/*.bmp";
        QTest::newRow(".lzh* in the folder") << "/p/a.lzh*x/" << "" << "*.jpg" << "/p/a.lzh*x/*.jpg";
        // A folder that holds ".lzh*" still reads back as a folder, because only the part after
        // its last "/" can name the archive.
        QTest::newRow("archive below .lzh* folder")
            << "/p/a.lzh*x/" << "b.lzh" << "*.jpg" << "/p/a.lzh*x/b.lzh*.jpg";
        QTest::newRow("Japanese") << "/写真" << "海.lzh" << "*.jpg" << "/写真/海.lzh*.jpg";
        // With no patterns the text is the folder alone.
        QTest::newRow("no patterns") << "/pics/" << "" << "" << "/pics/";
    }
    // What the editor composes is stored as text and read back at the next start: it must come
    // back as the same folder, archive and patterns.
    void composeThenParse()
    {
        QFETCH(QString, folder);
        QFETCH(QString, archiveName);
        QFETCH(QString, patterns);
        const SetSpec composed = SetSpec::Compose(folder, archiveName, patterns);
        QTEST(composed.Text(), "text");
        const SetSpec parsed = SetSpec::Parse(composed.Text());
        // The folder that comes back always ends in "/", as Compose added it: "/pics" is expected
        // back as "/pics/".
        QCOMPARE(parsed.Folder(), folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
        QCOMPARE(parsed.ArchiveName(), archiveName);
        QCOMPARE(parsed.IsArchive(), !archiveName.isEmpty());
        QCOMPARE(parsed.Patterns(), patterns);
        // The parsed and composed specs must also be equal as whole values, not only part by part.
        QCOMPARE(parsed, composed);
        QCOMPARE(parsed.Text(), composed.Text());
    }

    void hasPattern_data()
    {
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("held");
        QTest::newRow("first") << "*.bmp *.jpg" << "*.bmp" << true;
        QTest::newRow("second") << "*.bmp *.jpg" << "*.jpg" << true;
        QTest::newRow("absent") << "*.bmp *.jpg" << "*.gif" << false;
        // Patterns are matched with case: "*.BMP" does not hold "*.bmp".
        QTest::newRow("other case") << "*.BMP" << "*.bmp" << false;
        // A semicolon also separates patterns, so text typed by hand finds "*.jpg" after "*.gif;".
        QTest::newRow("semicolons by hand") << "*.gif;*.jpg" << "*.jpg" << true;
        QTest::newRow("none") << "" << "*.bmp" << false;
    }
    void hasPattern()
    {
        QFETCH(QString, patterns);
        QFETCH(QString, pattern);
        // The pattern text goes in through Compose with no archive, then HasPattern looks for one
        // whole pattern.
        QTEST(SetSpec::Compose(QStringLiteral("/p/"), QString(), patterns).HasPattern(pattern), "held");
    }

    // The current set goes into the shared state and comes back out unchanged; a folder set
    // leaves the archive name last used where it was.
    void currentSetRoundTrip()
    {
        SharedState state;
        const SetSpec archive = SetSpec::Parse(QStringLiteral("/p/a.lzh*.jpg"));
        // MakeCurrent writes all four set fields of the state; Current reads them back into an
        // equal SetSpec.
        archive.MakeCurrent(state);
        QCOMPARE(state.SetFolder, QStringLiteral("/p/"));
        QCOMPARE(state.SetPatterns, QStringLiteral("*.jpg"));
        QVERIFY(state.SetIsArchive);
        QCOMPARE(state.SetArchiveName, QStringLiteral("a.lzh"));
        QCOMPARE(SetSpec::Current(state), archive);

        const SetSpec folder = SetSpec::Parse(QStringLiteral("/q/*.bmp *.gif"));
        folder.MakeCurrent(state);
        QCOMPARE(state.SetFolder, QStringLiteral("/q/"));
        QVERIFY(!state.SetIsArchive);
        // A folder set clears SetIsArchive but keeps the archive name "a.lzh" from the set before
        // it.
        QCOMPARE(state.SetArchiveName, QStringLiteral("a.lzh"));
        QCOMPARE(SetSpec::Current(state), folder);

        // A default SetSpec empties the folder and patterns and clears the archive flag; the
        // stored archive name is not checked here.
        SetSpec().MakeCurrent(state);
        QVERIFY(state.SetFolder.isEmpty());
        QVERIFY(state.SetPatterns.isEmpty());
        QVERIFY(!state.SetIsArchive);
    }
};

QTEST_GUILESS_MAIN(TestSetSpec)
#include "test_setsource.moc"
