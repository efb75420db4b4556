// SPDX-License-Identifier: MIT
// The name a start goes by: it addresses the lock, the socket and the settings, so both
// installed commands must come to the same one.
#include <QTest>

#include "app/programname.h"

class TestProgramName : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void name_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::newRow("installed") << "/usr/bin/Vorelt" << "Vorelt";
        QTest::newRow("lowercase command") << "/usr/bin/vorelt" << "Vorelt";
        QTest::newRow("lowercase from the PATH") << "vorelt" << "Vorelt";
        QTest::newRow("from the build folder") << "./build/bin/Vorelt" << "Vorelt";
        // A renamed copy keeps a name, and settings, of its own.
        QTest::newRow("renamed") << "/opt/Vorelt2" << "Vorelt2";
        QTest::newRow("other casing") << "/usr/bin/VORELT" << "VORELT";
        QTest::newRow("extension dropped") << "/opt/Other.bin" << "Other";
    }
    void name()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QCOMPARE(ProgramNameFor(command), name);
    }
};

QTEST_GUILESS_MAIN(TestProgramName)
#include "test_programname.moc"
