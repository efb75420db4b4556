// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include "platform/autostart.h"

namespace {

QString autostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart");
}

// Makes the folder first so that opening the entry file can succeed on a fresh run. A failed
// QVERIFY here returns only from this helper, so the calling test goes on and its next checks fail
// as well.
void writeEntry(const QByteArray &text)
{
    QDir().mkpath(autostartFolder());
    QFile file(platform::AutostartEntryPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A missing or unreadable entry gives an empty array, so the text checks after it fail instead of
// stopping the run.
QByteArray readEntry()
{
    QFile file(platform::AutostartEntryPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Exec line of the written entry.
QByteArray execLine(const QByteArray &text)
{
    // Splits on '\n' only and takes the first Exec line. mid(5) drops the five bytes of "Exec=",
    // so "Exec=/usr/bin/Vorelt" gives "/usr/bin/Vorelt". With no Exec line the result is empty.
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith("Exec="))
            return line.mid(5);
    }
    return {};
}

} // namespace

class TestAutostart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function. removeRecursively does not delete a plain file, and
    // failureIsReported leaves one in the folder's place, so QFile::remove is needed too. Tests
    // that assert the folder is absent rely on both steps.
    void init()
    {
        QDir(autostartFolder()).removeRecursively();
        QFile::remove(autostartFolder());
    }

    void entryPathIsTheUsersAutostartFolder()
    {
        // The sandbox sets XDG_CONFIG_HOME; the entry is named like the menu entry.
        QCOMPARE(platform::AutostartEntryPath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/vorelt.desktop"));
    }

    void enabledReadsTheFolder_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        const QByteArray head = "[Desktop Entry]\nType=Application\nExec=/usr/bin/Vorelt\n";
        QTest::newRow("plain entry") << head << true;
        QTest::newRow("hidden") << head + "Hidden=true\n" << false;
        QTest::newRow("hidden with blanks") << head + "Hidden = true \n" << false;
        QTest::newRow("hidden false") << head + "Hidden=false\n" << true;
        QTest::newRow("gnome switch off") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("gnome switch on") << head + "X-GNOME-Autostart-enabled=true\n" << true;
        QTest::newRow("hidden in another group")
            << head + "[Desktop Action other]\nHidden=true\n" << true;
        QTest::newRow("hidden commented out") << head + "#Hidden=true\n" << true;
        // An empty file still reads as enabled: only a Hidden=true or a GNOME switch set to false
        // inside [Desktop Entry] turns it off, as the rows above show.
        QTest::newRow("empty file") << QByteArray() << true;
    }
    void enabledReadsTheFolder()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        // With init having cleared the folder, a missing entry must read as disabled before each
        // row writes its own.
        QVERIFY(!platform::AutostartEnabled());
        writeEntry(text);
        QCOMPARE(platform::AutostartEnabled(), enabled);
    }

    void onWritesAnEntryAndOffRemovesIt()
    {
        // No autostart folder yet: it is made.
        QVERIFY(!QFileInfo::exists(autostartFolder()));
        QVERIFY(platform::SetAutostart(true, QStringLiteral("/usr/bin/Vorelt")));
        QVERIFY(platform::AutostartEnabled());
        const QByteArray text = readEntry();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        QCOMPARE(execLine(text), QByteArray("/usr/bin/Vorelt"));
        // Written through a temporary file that is gone once the entry is in place.
        QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("vorelt.desktop")});

        QVERIFY(platform::SetAutostart(false, QStringLiteral("/usr/bin/Vorelt")));
        QVERIFY(!QFileInfo::exists(platform::AutostartEntryPath()));
        QVERIFY(!platform::AutostartEnabled());
        // Off when already off is no failure.
        QVERIFY(platform::SetAutostart(false, QStringLiteral("/usr/bin/Vorelt")));
    }

    void onReplacesAHiddenEntry()
    {
        writeEntry("[Desktop Entry]\nType=Application\nExec=Vorelt\nHidden=true\n");
        QVERIFY(!platform::AutostartEnabled());
        QVERIFY(platform::SetAutostart(true, QStringLiteral("/usr/bin/Vorelt")));
        QVERIFY(platform::AutostartEnabled());
        // The entry is rewritten whole rather than edited in place, so the old Hidden key does not
        // survive.
        QVERIFY(!readEntry().contains("Hidden"));
    }

    void offRemovesALinkThatLeadsNowhere()
    {
        QDir().mkpath(autostartFolder());
        // The link points at a target that does not exist. QFileInfo::exists follows links and
        // would already report false here, so the check below uses isSymLink, which looks at the
        // link itself.
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/vorelt.desktop"),
                            platform::AutostartEntryPath()));
        QVERIFY(platform::SetAutostart(false, QStringLiteral("/usr/bin/Vorelt")));
        QVERIFY(!QFileInfo(platform::AutostartEntryPath()).isSymLink());
    }

    void execQuotesReservedCharacters_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("exec");
        QTest::newRow("plain") << "/usr/local/bin/Vorelt" << QByteArray("/usr/local/bin/Vorelt");
        QTest::newRow("blank") << "/opt/my apps/Vorelt" << QByteArray("\"/opt/my apps/Vorelt\"");
        // Inside quotes $ takes a backslash, which the string value then doubles.
        QTest::newRow("dollar") << "/opt/a$b/Vorelt" << QByteArray("\"/opt/a\\\\$b/Vorelt\"");
        // One backslash in the path becomes two inside the quotes, and the string-value escaping
        // doubles those again. That gives four in the file, written as eight in this C++ literal.
        QTest::newRow("backslash") << "/opt/a\\b/Vorelt" << QByteArray("\"/opt/a\\\\\\\\b/Vorelt\"");
        // Non-ASCII characters need no quoting and come out as plain UTF-8.
        QTest::newRow("japanese") << "/home/me/壁紙/Vorelt" << QString("/home/me/壁紙/Vorelt").toUtf8();
    }
    void execQuotesReservedCharacters()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, exec);
        QCOMPARE(execLine(platform::AutostartEntryText(program)), exec);
    }

    void failureIsReported()
    {
        // The autostart folder cannot be made: a file stands in its place (as root, permissions
        // would not stop the write).
        QFile blocker(autostartFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Besides returning false, the failed call must leave no entry that reads as enabled.
        QVERIFY(!platform::SetAutostart(true, QStringLiteral("/usr/bin/Vorelt")));
        QVERIFY(!platform::AutostartEnabled());
    }
};

// Builds a QCoreApplication main with no GUI. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAutostart)
#include "test_autostart.moc"
