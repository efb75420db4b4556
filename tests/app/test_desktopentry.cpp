// SPDX-License-Identifier: MIT
// The menu entry: launchers (GNOME's dash has no tray) reach the program through its actions.
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "app/commandline.h"
#include "testutils.h"

using platform::InstanceRequest;

// Registered so InstanceRequest can be a data column.
Q_DECLARE_METATYPE(InstanceRequest)

namespace {

QString entryPath()
{
    // The desktop file is read from the source tree, not from an installed copy.
    return testutils::sourceDir() + QStringLiteral("/resources/vorelt.desktop");
}

// Group name -> key -> value, as the file has them.
QMap<QString, QMap<QString, QString>> readEntry()
{
    QMap<QString, QMap<QString, QString>> groups;
    QFile file(entryPath());
    // A file that fails to open yields an empty map, so later lookups return empty values and the
    // checks fail rather than crash.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QString group;
    // Lines without '=' (comments, blanks) are skipped. A key repeated in one group keeps its last
    // value, and keys before any header go under an empty group name.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Only a line that both starts with '[' and ends with ']' opens a group; its name is the
        // text between them.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            group = line.mid(1, line.size() - 2);
        else if (line.contains(QLatin1Char('=')))
            groups[group][line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
    }
    return groups;
}

} // namespace

class TestDesktopEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void validates()
    {
        const QString validator
            = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // The validator is looked up on PATH, and the test fails outright if it is absent rather
        // than skipping.
        QVERIFY2(
            !validator.isEmpty(),
            "desktop-file-validate is missing: scripts/setup-deps.sh installs desktop-file-utils");
        QProcess process;
        process.start(validator, {entryPath()});
        // Waits up to 30 seconds for the validator to exit.
        QVERIFY2(process.waitForFinished(30000), "desktop-file-validate did not finish");
        // Hints are suggestions; warnings and errors are not.
        QStringList problems;
        for (const QString &line :
             QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // Every non-empty output line that is not a hint counts as a problem, and all of them
            // are printed on failure.
            if (!line.isEmpty() && !line.contains(QStringLiteral(": hint: ")))
                problems << line;
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        // Besides a clean output, the validator's exit status must also be zero.
        QCOMPARE(process.exitCode(), 0);
    }

    // Each row gives the action id, its Japanese menu name and the request its Exec line must
    // produce.
    void actionsRunTheCommandLine_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("japanese");
        QTest::addColumn<InstanceRequest>("request");
        QTest::newRow("next") << "next"
                              << "次の壁紙" << InstanceRequest::Next;
        QTest::newRow("previous") << "previous"
                                  << "前の壁紙" << InstanceRequest::Previous;
        QTest::newRow("browse") << "browse"
                                << "一覧から選ぶ" << InstanceRequest::Browse;
        QTest::newRow("settings") << "settings"
                                  << "その他の設定" << InstanceRequest::Settings;
        QTest::newRow("pause") << "pause"
                               << "一時停止" << InstanceRequest::Pause;
    }
    void actionsRunTheCommandLine()
    {
        QFETCH(QString, action);
        QFETCH(QString, japanese);
        QFETCH(InstanceRequest, request);
        const auto groups = readEntry();
        // The action must be listed in the semicolon-separated Actions key of the main group.
        QVERIFY(groups.value(QStringLiteral("Desktop Entry"))
                    .value(QStringLiteral("Actions"))
                    .split(QLatin1Char(';'))
                    .contains(action));
        const auto group = groups.value(QStringLiteral("Desktop Action ") + action);
        QCOMPARE(group.value(QStringLiteral("Name[ja]")), japanese);
        // Exec is split on single spaces; its first word must be the command and the rest is
        // parsed as a command line.
        const QStringList exec = group.value(QStringLiteral("Exec")).split(QLatin1Char(' '));
        QCOMPARE(exec.value(0), QStringLiteral("Vorelt"));
        const CommandLine line = ParseCommandLine(exec.mid(1));
        QCOMPARE(int(line.action), int(CommandLine::Action::Run));
        // Checked before the dereference, so a missing request fails cleanly instead of reading an
        // empty optional.
        QVERIFY(line.request.has_value());
        QCOMPARE(*line.request, request);
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "test_desktopentry.moc"
