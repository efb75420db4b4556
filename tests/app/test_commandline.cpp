// SPDX-License-Identifier: MIT
// The command line: which request a start carries, and what it refuses.
#include <QRegularExpression>
#include <QTest>

#include "app/commandline.h"
#include "config.h"

using Action = CommandLine::Action;
using platform::InstanceRequest;

// Registers Action and the optional request as metatypes, because QTest::addColumn and QFETCH can
// only carry column types that have one.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(std::optional<InstanceRequest>)

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The refusal and usage checks below expect the name Vorelt in their text, so the name is set
    // once before any row runs.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }

    // Each row pairs the raw arguments (without the program name) with the expected action and
    // request. The request is empty in every row except those giving exactly one of the program's
    // own request options.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Action>("action");
        QTest::addColumn<std::optional<InstanceRequest>>("request");
        // One empty optional, shared by every row that should carry no request: the plain start,
        // Help, Version, the Qt-only starts and each Invalid row.
        const std::optional<InstanceRequest> none;
        QTest::newRow("plain start") << QStringList{} << Action::Run << none;
        QTest::newRow("next") << QStringList{"--next"} << Action::Run
                              << std::optional(InstanceRequest::Next);
        QTest::newRow("panic") << QStringList{"--panic"} << Action::Run
                               << std::optional(InstanceRequest::Panic);
        QTest::newRow("show") << QStringList{"--show"} << Action::Run
                              << std::optional(InstanceRequest::Show);
        QTest::newRow("settings") << QStringList{"--settings"} << Action::Run
                                  << std::optional(InstanceRequest::Settings);
        QTest::newRow("browse") << QStringList{"--browse"} << Action::Run
                                << std::optional(InstanceRequest::Browse);
        QTest::newRow("quit") << QStringList{"--quit"} << Action::Run
                              << std::optional(InstanceRequest::Quit);
        QTest::newRow("previous") << QStringList{"--previous"} << Action::Run
                                  << std::optional(InstanceRequest::Previous);
        QTest::newRow("exclude") << QStringList{"--exclude"} << Action::Run
                                 << std::optional(InstanceRequest::Exclude);
        QTest::newRow("pause") << QStringList{"--pause"} << Action::Run
                               << std::optional(InstanceRequest::Pause);
        QTest::newRow("resume") << QStringList{"--resume"} << Action::Run
                                << std::optional(InstanceRequest::Resume);
        // Two of the program's own options together are refused even when they are opposites,
        // rather than one winning by position.
        QTest::newRow("pause and resume") << QStringList{"--pause", "--resume"} << Action::Invalid
                                          << none;
        QTest::newRow("help") << QStringList{"--help"} << Action::Help << none;
        QTest::newRow("version") << QStringList{"--version"} << Action::Version << none;
        // What a session manager adds when it restarts the program at login.
        QTest::newRow("session restart") << QStringList{"-session", "10d3a1b2c"} << Action::Run << none;
        // A Qt option that takes a value, such as -display :1, is passed over together with its
        // value, so the option of ours after it still yields Next.
        QTest::newRow("qt option then ours")
            << QStringList{"-display", ":1", "--next"} << Action::Run
            << std::optional(InstanceRequest::Next);
        // A Qt flag alone counts as a plain start with no request.
        QTest::newRow("qt flag") << QStringList{"-reverse"} << Action::Run << none;
        // Two different options of ours are refused together, although each alone is a valid Run.
        QTest::newRow("two of ours") << QStringList{"--next", "--quit"} << Action::Invalid << none;
        // Repeating the same option is refused just like two different ones.
        QTest::newRow("same twice") << QStringList{"--next", "--next"} << Action::Invalid << none;
        // The rows from here on show that only the exact lowercase double-dash spellings count. A
        // misspelling, missing dashes, one dash, an appended value, capitals, an empty string or a
        // file path each give Invalid with no request.
        QTest::newRow("misspelt") << QStringList{"--nxt"} << Action::Invalid << none;
        QTest::newRow("without dashes") << QStringList{"next"} << Action::Invalid << none;
        QTest::newRow("one dash") << QStringList{"-next"} << Action::Invalid << none;
        // -h is the one single-dash spelling accepted, giving Help, unlike -next above.
        QTest::newRow("short help") << QStringList{"-h"} << Action::Help << none;
        QTest::newRow("with a value") << QStringList{"--next=3"} << Action::Invalid << none;
        QTest::newRow("capitals") << QStringList{"--NEXT"} << Action::Invalid << none;
        QTest::newRow("empty argument") << QStringList{""} << Action::Invalid << none;
        QTest::newRow("a file") << QStringList{"/tmp/sea.jpg"} << Action::Invalid << none;
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Action, action);
        QFETCH(std::optional<InstanceRequest>, request);
        // ParseCommandLine returns a plain value whose action, request and error are all checked
        // against the row.
        const CommandLine line = ParseCommandLine(arguments);
        QCOMPARE(line.action, action);
        QCOMPARE(line.request, request);
        // The error text is empty exactly when the action is not Invalid, so Help and Version
        // carry no error and every refusal carries one.
        QCOMPARE(line.error.isEmpty(), action != Action::Invalid);
    }

    // An unknown argument is quoted alone, while two options of ours are quoted together, joined
    // by one space.
    void refusalNamesTheArgumentAndTheHelp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown") << QStringList{"--nxt"} << "--nxt";
        QTest::newRow("two") << QStringList{"--next", "--quit"} << "--next --quit";
    }
    void refusalNamesTheArgumentAndTheHelp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const QString error = ParseCommandLine(arguments).error;
        QVERIFY2(error.contains(named), qPrintable(error));
        // Besides the offending arguments, every refusal must point at the program name followed
        // by --help.
        QVERIFY2(error.contains(QStringLiteral("Vorelt --help")), qPrintable(error));
    }

    void usageListsEveryOptionInJapanese()
    {
        const QString usage = UsageText();
        // The list covers the ten request options plus --help and --version.
        for (const char *option : {"--next", "--panic", "--show", "--settings", "--browse",
                                   "--quit", "--previous", "--exclude", "--pause", "--resume",
                                   "--help", "--version"}) {
            // Each option starts a line of its own, followed by its explanation.
            const qsizetype at = usage.indexOf(QStringLiteral("  ") + QLatin1String(option) + QLatin1Char(' '));
            // The search text is two spaces, the option, then one space. The trailing space keeps
            // "--next" from matching inside a longer name, and the leading spaces tie it to an
            // indented line.
            QVERIFY2(at >= 0, option);
            // Taking the text from the match up to the first newline keeps only that option's own
            // line.
            const QString rest = usage.mid(at).section(QLatin1Char('\n'), 0, 0);
            // The ranges are the hiragana/katakana and CJK ideograph blocks, so the option's own
            // line must hold at least one Japanese character.
            QVERIFY2(rest.contains(QRegularExpression(QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"))),
                     qPrintable(rest));
        }
        // The text must open with its usage heading followed directly by the program name set in
        // initTestCase.
        QVERIFY(usage.startsWith(QStringLiteral("使い方：Vorelt")));
        // Scripts and cron read the exit status: each one is explained on a line of its own.
        const QString statuses = usage.section(QStringLiteral("終了コード："), 1);
        for (const char *status : {"0", "1", "2"}) {
            // Each status must appear as a newline, two spaces, the digit and two spaces.
            QVERIFY2(statuses.contains(QStringLiteral("\n  ") + QLatin1String(status) + QStringLiteral("  ")),
                     status);
        }
        // The list of statuses is one line each: no explanation runs on to an indented line.
        const QStringList statusLines =
            statuses.section(QStringLiteral("\n\n"), 0, 0).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The block runs up to the first blank line; exactly three non-empty lines means no
        // explanation wrapped onto a line of its own.
        QCOMPARE(statusLines.size(), 3);
        for (const QString &line : statusLines)
            QVERIFY2(QRegularExpression(QStringLiteral("^  [0-9]  \\S")).match(line).hasMatch(), qPrintable(line));
        // Every line fits a terminal of 80 columns (Japanese characters take two).
        for (const QString &line : usage.split(QLatin1Char('\n'))) {
            // Counts per UTF-16 unit: anything at or above U+1100 takes two columns. For example,
            // "  --next  次の壁紙" is 10 + 4×2 = 18 columns. The check is strict, so 79 is the most a
            // line may use.
            int columns = 0;
            for (QChar c : line)
                columns += c.unicode() >= 0x1100 ? 2 : 1;
            QVERIFY2(columns < 80, qPrintable(line));
        }
        // Both spellings of the help are listed.
        QVERIFY(usage.contains(QStringLiteral("（-h も同じ）")));
    }

    void versionNamesTheProgram()
    {
        // The version text must match exactly: the name and description, then the major and minor
        // numbers from config.h in parentheses, then one trailing newline. The first arg fills %1
        // and the second %2, so major 2 and minor 5 would give "(Ver.2.5)".
        QCOMPARE(VersionText(), QStringLiteral("Vorelt 壁紙チェンジャー (Ver.%1.%2)\n")
                                    .arg(VORELT_VERSION_MAJOR)
                                    .arg(VORELT_VERSION_MINOR));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
