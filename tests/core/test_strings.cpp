// SPDX-License-Identifier: MIT
#include <QRandomGenerator>
#include <QTest>

#include "core/strings.h"

class TestStrings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows expect the name to be everything after the last "/": a path ending in "/" gives an
    // empty name, "/a" gives "a", and a backslash is kept as part of the name rather than treated
    // as a separator.
    void fileNamePart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full path") << "/pics/a.bmp" << "a.bmp";
        QTest::newRow("bare name") << "a.bmp" << "a.bmp";
        QTest::newRow("folder") << "/pics/" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("root file") << "/a" << "a";
        QTest::newRow("backslash is a name character") << "/p/a\\b.jpg" << "a\\b.jpg";
        QTest::newRow("japanese") << "/写真/海.jpg" << "海.jpg";
    }
    void fileNamePart()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(FileNamePart(path), expected);
    }

    // The rows expect the text before the last dot: "a.b.c" gives "a.b", "sea." gives "sea", and a
    // name with no dot gives an empty string rather than the name itself.
    void stripExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("simple") << "a.bmp" << "a";
        QTest::newRow("no dot gives empty") << "a" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only extension") << ".bmp" << "";
        QTest::newRow("last dot") << "a.b.c" << "a.b";
        QTest::newRow("conversion file") << "sea.~$~" << "sea";
        QTest::newRow("trailing dot") << "sea." << "sea";
    }
    void stripExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(StripExtension(name), expected);
    }

    // Each row is checked both ways by ampersands(). EscapeAmpersands doubles every "&", for
    // example "&a&" becomes "&&a&&". UnescapeAmpersands must turn that back into the plain text.
    void ampersands_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("none") << "sea" << "sea";
        QTest::newRow("one") << "A&B" << "A&&B";
        QTest::newRow("two") << "&&" << "&&&&";
        QTest::newRow("edges") << "&a&" << "&&a&&";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("japanese") << "海&空" << "海&&空";
    }
    void ampersands()
    {
        QFETCH(QString, plain);
        QFETCH(QString, escaped);
        QCOMPARE(EscapeAmpersands(plain), escaped);
        QCOMPARE(UnescapeAmpersands(escaped), plain);
    }

    // Text that was never escaped: an "&" takes the next character and the pair becomes one "&".
    // So "a&bc" becomes "a&c", and in "&&&" the first two collapse to "&" while the lone last one
    // stays, giving "&&".
    void unescapeOfUnescapedText_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        QTest::newRow("single drops the next character") << "a&bc" << "a&c";
        QTest::newRow("last ampersand stays") << "abc&" << "abc&";
        QTest::newRow("only ampersand") << "&" << "&";
        QTest::newRow("three") << "&&&" << "&&";
    }
    void unescapeOfUnescapedText()
    {
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        QCOMPARE(UnescapeAmpersands(caption), expected);
    }

    // The rows expect a split four characters from the end, whatever they are. "x.jpeg" gives "x."
    // and "jpeg". A name shorter than four characters, such as "a.b", goes wholly into the
    // extension.
    void nameParts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("extension");
        QTest::newRow("jpg") << "sea.jpg" << "sea" << ".jpg";
        QTest::newRow("japanese") << "海の絵.gif" << "海の絵" << ".gif";
        QTest::newRow("two dots") << "a.b.bmp" << "a.b" << ".bmp";
        QTest::newRow("four-letter extension") << "x.jpeg" << "x." << "jpeg";
        QTest::newRow("shorter than four") << "a.b" << "" << "a.b";
        QTest::newRow("empty") << "" << "" << "";
    }
    void nameParts()
    {
        QFETCH(QString, name);
        // QTEST fetches the named column itself, so "shown" and "extension" need no QFETCH.
        QTEST(NameWithoutExtension(name), "shown");
        QTEST(NameExtension(name), "extension");
    }

    // The tip adds a fixed label in front and leaves "&&" as it is; it does not unescape.
    void wallpaperTip() { QCOMPARE(WallpaperTip(QStringLiteral("a&&b")), QStringLiteral("壁紙： a&&b")); }

    void escapeRoundTripRandom()
    {
        // Texts rich in "&" and in characters outside Latin-1 and the BMP.
        const QList<char32_t> alphabet = {U'&', U'&', U'a', U'Z', U' ', U'.', U'/', U'海',
                                          U'\u3000', U'\U0001F600', U'\0'};
        // Seeded: a failing text comes back on every run.
        QRandomGenerator generator(20261213);
        auto *rng = &generator;
        for (int round = 0; round < 5000; ++round) {
            QString text;
            // The upper bound is exclusive, so lengths run from 0 to 23, and the empty text is
            // included.
            const int length = int(rng->bounded(0, 24));
            for (int i = 0; i < length; ++i) {
                const char32_t c = alphabet[int(rng->bounded(qsizetype(alphabet.size())))];
                // U'\U0001F600' becomes two UTF-16 units, so the string can hold more QChars than
                // characters drawn.
                text += QString::fromUcs4(&c, 1);
            }
            // Only the round trip is checked here; the escaped form itself is checked by the table
            // rows.
            QCOMPARE(UnescapeAmpersands(EscapeAmpersands(text)), text);
        }
    }
};

QTEST_GUILESS_MAIN(TestStrings)
#include "test_strings.moc"
