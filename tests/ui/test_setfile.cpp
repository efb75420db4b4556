// SPDX-License-Identifier: MIT
#include <dlfcn.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "recordingmessages.h"
#include "sources/archivelibrary.h"
#include "testutils.h"
#include "ui/seteditor/folderlists.h"
#include "ui/seteditor/frmsetfile.h"
#include "unlha32/lhawriter.h"

namespace {

// Overwrites any existing file. A failed QVERIFY here returns from this helper only: the failure
// is recorded and the calling test goes on.
void touch(const QString &path, const QByteArray &content = QByteArrayLiteral("x"))
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Builds an LHA archive in memory with one member named sea.bmp. When damaged is set, the member's
// crc is forced to a fixed value; the okChecks row "damaged archive" expects that archive to be
// refused.
QByteArray archive(bool damaged)
{
    lhawriter::Entry member("sea.bmp", {}, "not really a picture", 1);
    if (damaged)
        member.crc = 0x1234;
    return lhawriter::Archive({member});
}

// A folder with one file of each kind the editor may list, and one it never lists.
QString pictureFolder()
{
    // Names are appended directly below, so the folder returned must already end in a separator.
    const QString folder = testutils::freshFolder(QStringLiteral("pictures"));
    for (const char *name : {"a.bmp", "b.JPG", "c.gif", "e.png", ".hidden.bmp"})
        touch(folder + QLatin1String(name));
    touch(folder + QStringLiteral("d.lzh"), archive(false));
    touch(folder + QStringLiteral("broken.lzh"), archive(true));
    return folder;
}

// Path of one build of the archive library: binDir, then the given subfolder, then libunlha32.so.
QString libraryPath(const char *folder)
{
    return testutils::binDir() + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/libunlha32.so");
}

// The file is set before the reset, so the next use of ArchiveLibrary goes to this file. init
// passes an empty string through the same two calls.
void useLibrary(const QString &file)
{
    sources::ArchiveLibrary::SetLibraryFileForTesting(file);
    sources::ArchiveLibrary::ResetForTesting();
}

// Compared with the recorded critical message character for character, line breaks included, so a
// change to the editor's text must be made here too.
const QString TooOld96 = QStringLiteral(
    "UNLHA32.DLL ファイルのバージョンが古すぎます。\n\n（現在のバージョン ＝ 0.96）\n\n"
    "Ver.0.97 以降の UNLHA32.DLL をインストールしてください。");
// The critical message expected when no library file exists at the configured path; compared
// exactly, like TooOld96.
const QString Missing = QStringLiteral(
    "UNLHA32.DLL ファイルが存在しません。\n\nLHA圧縮ファイルを使用するためには、\n"
    "別途 UNLHA32.DLL をインストールする必要があります。");

} // namespace

class TestSetFile : public QObject
{
    Q_OBJECT
private:
    // Collects the messages the editor would show, so tests can assert on them without a dialog
    // appearing.
    RecordingMessages m_messages;

private Q_SLOTS:
    void init()
    {
        // Both the recorder and the library choice are reset before every test, so one test's
        // messages or library cannot leak into the next.
        m_messages = RecordingMessages();
        useLibrary(QString());
    }

    void updateFilePattern_data()
    {
        QTest::addColumn<QString>("ticks"); // BMP, JPEG, GIF
        QTest::addColumn<bool>("archiveMode");
        QTest::addColumn<QString>("listPattern");
        QTest::addColumn<bool>("listEnabled");
        QTest::addColumn<QString>("patternList");
        QTest::addColumn<QStringList>("listed");

        const QStringList everything{"a.bmp", "b.JPG", "broken.lzh", "c.gif", "d.lzh"};
        // With no type ticked, the file list shows every kind, sorted by name, and is disabled,
        // and patternList stays empty.
        QTest::newRow("nothing ticked") << "000" << false << "*.bmp;*.jpg;*.gif;*.lzh" << false
                                        << "" << everything;
        QTest::newRow("nothing ticked, archive mode") << "000" << true << "*.bmp;*.jpg;*.gif;*.lzh"
                                                      << false << "" << everything;
        // The same choice in two forms: lsFiles->Pattern joins patterns with ';', patternList
        // joins them with a blank.
        QTest::newRow("BMP") << "100" << false << "*.bmp" << true << "*.bmp" << QStringList{"a.bmp"};
        QTest::newRow("JPEG, upper-case file") << "010" << false << "*.jpg" << true << "*.jpg"
                                               << QStringList{"b.JPG"};
        QTest::newRow("BMP and GIF") << "101" << false << "*.bmp;*.gif" << true << "*.bmp *.gif"
                                     << QStringList{"a.bmp", "c.gif"};
        QTest::newRow("all three") << "111" << false << "*.bmp;*.jpg;*.gif" << true
                                   << "*.bmp *.jpg *.gif" << QStringList{"a.bmp", "b.JPG", "c.gif"};
        // In archive mode the list shows only archives (*.lzh) whatever is ticked, while
        // patternList still holds the ticked picture types.
        QTest::newRow("BMP and GIF, archive mode") << "101" << true << "*.lzh" << true << "*.bmp *.gif"
                                                   << QStringList{"broken.lzh", "d.lzh"};
        QTest::newRow("JPEG, archive mode") << "010" << true << "*.lzh" << true << "*.jpg"
                                            << QStringList{"broken.lzh", "d.lzh"};
    }

    void updateFilePattern()
    {
        QFETCH(QString, ticks);
        QFETCH(bool, archiveMode);
        QFETCH(QString, listPattern);
        QFETCH(bool, listEnabled);
        QFETCH(QString, patternList);
        QFETCH(QStringList, listed);

        frmSetFile editor(m_messages);
        QVERIFY(editor.GoToFolder(pictureFolder()));
        // Ticked and unticked by the program, as the settings dialog fills the editor.
        for (int i = 0; i < 3; ++i)
            editor.ckFileType[i]->setChecked(true);
        // Every box is ticked first and then set from the row, so each '0' goes through a real
        // untick instead of staying at its default.
        for (int i = 0; i < 3; ++i)
            editor.ckFileType[i]->setChecked(ticks[i] == QLatin1Char('1'));
        editor.ckLZHfile->setChecked(archiveMode);
        // The lists are read only after WaitForLists, as in every test here.
        editor.WaitForLists();

        QCOMPARE(editor.lsFiles->Pattern(), listPattern);
        QCOMPARE(editor.lsFiles->isEnabled(), listEnabled);
        QCOMPARE(editor.patternList, patternList);
        QCOMPARE(editor.lsFiles->Files(), listed);
        QVERIFY(m_messages.critical.isEmpty());
    }

    void clickInFileList_data()
    {
        QTest::addColumn<bool>("archiveMode");
        QTest::addColumn<int>("selected");
        // In folder mode a click in the list leaves ListIndex at -1; in archive mode the clicked
        // row, index 1, stays chosen.
        QTest::newRow("folder mode: nothing stays selected") << false << -1;
        QTest::newRow("archive mode: the archive is chosen") << true << 1;
    }

    void clickInFileList()
    {
        QFETCH(bool, archiveMode);
        QFETCH(int, selected);
        frmSetFile editor(m_messages);
        QVERIFY(editor.GoToFolder(pictureFolder()));
        for (QCheckBox *type : editor.ckFileType)
            type->setChecked(true);
        editor.ckLZHfile->setChecked(archiveMode);
        // The editor is shown before the click so that visualRect gives a real on-screen place for
        // row 1.
        editor.show();
        editor.WaitForLists();
        // The click below targets row 1, so at least two entries are needed.
        QVERIFY(editor.lsFiles->Files().size() >= 2);
        const QRect second = editor.lsFiles->visualRect(editor.lsFiles->model()->index(1, 0));
        QTest::mouseClick(editor.lsFiles->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(editor.lsFiles->ListIndex(), selected);
    }

    void archiveLibraryTest_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("message");
        QTest::newRow("version 0.96: too old") << libraryPath("unlha32-v96") << TooOld96;
        QTest::newRow("version 0.97: accepted") << libraryPath("unlha32-v97") << QString();
        QTest::newRow("no library") << testutils::binDir() + QStringLiteral("/nowhere/libunlha32.so")
                                    << Missing;
    }

    void archiveLibraryTest()
    {
        QFETCH(QString, library);
        QFETCH(QString, message);
        useLibrary(library);
        frmSetFile editor(m_messages);
        QVERIFY(editor.GoToFolder(pictureFolder()));
        editor.ckFileType[1]->setChecked(true);
        // Clicked as a user would. A refused or missing library must leave the box cleared again,
        // with exactly one message.
        QTest::mouseClick(editor.ckLZHfile, Qt::LeftButton);
        editor.WaitForLists();

        const bool accepted = message.isEmpty();
        // An accepted library gives no message at all; a refused one gives exactly the row's
        // message, once.
        QCOMPARE(m_messages.critical, accepted ? QStringList{} : QStringList{message});
        QCOMPARE(editor.ckLZHfile->isChecked(), accepted);
        // The cleared box has its patterns back.
        QCOMPARE(editor.lsFiles->Pattern(), accepted ? QStringLiteral("*.lzh") : QStringLiteral("*.jpg"));
    }

    void okChecks_data()
    {
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<bool>("archiveMode");
        QTest::addColumn<QString>("archive"); // the file list entry chosen, if any
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");   // object name of the control given the focus

        // With no type ticked, the refusal puts the focus on the first type box; the archive rows
        // put it on the file list.
        QTest::newRow("no type") << "000" << false << "" << QStringLiteral(
            "ファイルの形式が一つも指定されていません。\n少なくとも一つ以上のファイル形式を指定してください。")
                                 << "ckFileType0";
        QTest::newRow("archive mode, no archive chosen") << "010" << true << "" << QStringLiteral(
            "LZHファイルが指定されていません。\nファイルの一覧でLZHファイルを一つ指定してください。")
                                                         << "lsFiles";
        QTest::newRow("damaged archive") << "010" << true << "broken.lzh"
                                         << QStringLiteral("指定されたLHA圧縮ファイルは壊れているか、または無効です。")
                                         << "lsFiles";
        // d.lzh is the undamaged archive, so the check passes and OK confirms.
        QTest::newRow("sound archive") << "010" << true << "d.lzh" << QString() << QString();
        QTest::newRow("folder mode") << "101" << false << "" << QString() << QString();
    }

    void okChecks()
    {
        QFETCH(QString, ticks);
        QFETCH(bool, archiveMode);
        QFETCH(QString, archive);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        frmSetFile editor(m_messages);
        // Object names are given so the focus check below can tell which control received the
        // focus.
        for (int i = 0; i < 3; ++i)
            editor.ckFileType[i]->setObjectName(QStringLiteral("ckFileType%1").arg(i));
        editor.lsFiles->setObjectName(QStringLiteral("lsFiles"));
        QVERIFY(editor.GoToFolder(pictureFolder()));
        for (int i = 0; i < 3; ++i)
            editor.ckFileType[i]->setChecked(ticks[i] == QLatin1Char('1'));
        editor.ckLZHfile->setChecked(archiveMode);
        if (!archive.isEmpty())
            QVERIFY(editor.SelectArchive(archive));
        editor.show();
        // Waiting for the window to be active makes the focus change below real, not just
        // requested.
        QVERIFY(QTest::qWaitForWindowActive(&editor));

        QTest::mouseClick(editor.btOK[0], Qt::LeftButton);

        // (An archive is checked off the interface thread: its answer comes a little later.)
        if (message.isEmpty()) {
            // QTRY because a confirmation that needs the archive check arrives after the click
            // returns.
            QTRY_COMPARE(editor.okTag, QStringLiteral("OK"));
            QVERIFY(m_messages.critical.isEmpty());
            QVERIFY(editor.isHidden());
            return;
        }
        QTRY_COMPARE(m_messages.critical, QStringList{message});
        // A refusal leaves okTag empty and keeps the editor open for a correction.
        QCOMPARE(editor.okTag, QString());
        QVERIFY(editor.isVisible());
        // With no focus widget at all, an empty name is compared, which fails every refusal row.
        QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        if (ticks == QLatin1String("000")) {
            // BMP ticked by the refusal, with the patterns that go with it.
            QVERIFY(editor.ckFileType[0]->isChecked());
            QCOMPARE(editor.patternList, QStringLiteral("*.bmp"));
        }
    }

    // The archive check reads the whole archive: one that does not answer keeps the editor
    // busy (OK waits) but never frozen; Cancel still leaves and the late answer is dropped.
    void archiveCheckDoesNotHoldTheWindow_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("answer comes") << false;
        QTest::newRow("cancelled while checking") << true;
    }
    void archiveCheckDoesNotHoldTheWindow()
    {
        QFETCH(bool, cancel);
        // COUNTING_LIBRARY is a path fixed at build time. It serves as the editor's archive
        // library and is also opened here, so CountingHoldChecks can hold and release its checks.
        useLibrary(QStringLiteral(COUNTING_LIBRARY));
        // dlopen of a path already loaded in the process returns that same copy, so hold() acts on
        // the checks the editor starts.
        void *shim = dlopen(COUNTING_LIBRARY, RTLD_NOW);
        QVERIFY(shim);
        auto hold = reinterpret_cast<void (*)(int)>(dlsym(shim, "CountingHoldChecks"));
        QVERIFY(hold);
        frmSetFile editor(m_messages);
        QVERIFY(editor.GoToFolder(pictureFolder()));
        editor.ckFileType[1]->setChecked(true);
        editor.ckLZHfile->setChecked(true);
        QVERIFY(editor.SelectArchive(QStringLiteral("d.lzh")));
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // The timer runs on the interface thread every 10 ms: three ticks while a check is held
        // show that the event loop keeps running.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(10);

        // Held before OK is clicked, so the check that OK starts stays inside the library until it
        // is released.
        hold(1);
        QTest::mouseClick(editor.btOK[0], Qt::LeftButton);
        QCOMPARE(editor.okTag, QString());
        QTRY_VERIFY2_WITH_TIMEOUT(ticks >= 3, "the interface thread's timer stopped", 3000);
        QVERIFY(editor.IsCheckingArchive());
        // OK stays disabled while a check runs, so a second click cannot start a second check.
        QVERIFY(!editor.btOK[0]->isEnabled());
        if (cancel) {
            // Cancel must hide the editor and end the checking state at once, without waiting for
            // the held check.
            QTest::mouseClick(editor.btOK[1], Qt::LeftButton);
            QVERIFY(editor.isHidden());
            QVERIFY(!editor.IsCheckingArchive());
        }
        // Released in both rows so the held check can finish; the cancel row then waits for it.
        hold(0);
        if (cancel) {
            // The check ends in the library; its answer must not confirm the editor.
            QTRY_VERIFY2_WITH_TIMEOUT(sources::ArchiveLibrary::Instance().CheckArchive(
                                          QStringLiteral("/x.lzh"), 1) != 0,
                                      "the held check never ended", 7000);
            // Time for a wrongly kept answer to arrive (none must).
            QTest::qWait(200);
            QCOMPARE(editor.okTag, QString());
            QVERIFY(editor.isHidden());
        } else {
            // 7000 ms leaves room for the released check to finish off the interface thread and
            // report back.
            QTRY_COMPARE_WITH_TIMEOUT(editor.okTag, QStringLiteral("OK"), 7000);
            QVERIFY(editor.isHidden());
        }
        // Either way no message is shown and OK is usable again. dlclose only drops the handle
        // opened by this test.
        QVERIFY(m_messages.critical.isEmpty());
        QVERIFY(editor.btOK[0]->isEnabled());
        dlclose(shim);
    }

    void leavingWithoutOk_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "cancel";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("title-bar close") << "close";
    }

    void leavingWithoutOk()
    {
        QFETCH(QString, how);
        frmSetFile editor(m_messages);
        QVERIFY(editor.GoToFolder(pictureFolder()));
        editor.ckFileType[0]->setChecked(true);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(editor.btOK[1], Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(&editor, Qt::Key_Escape);
        else
            QVERIFY(editor.close());
        QVERIFY(editor.isHidden());
        // An empty okTag means the editor was left without confirming.
        QCOMPARE(editor.okTag, QString());
        QVERIFY(m_messages.critical.isEmpty());
    }

    void enterConfirms()
    {
        frmSetFile editor(m_messages);
        QVERIFY(editor.GoToFolder(pictureFolder()));
        editor.ckFileType[0]->setChecked(true);
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // Return in the name box confirms just as a click on OK does.
        QTest::keyClick(editor.txSetName, Qt::Key_Return);
        QCOMPARE(editor.okTag, QStringLiteral("OK"));
    }

    void nameFirstAndSelected()
    {
        frmSetFile editor(m_messages);
        // Preset before show: on show the name box gets the focus with its whole text selected.
        editor.txSetName->setText(QStringLiteral("(無題)"));
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QCOMPARE(QApplication::focusWidget(), editor.txSetName);
        QCOMPARE(editor.txSetName->selectedText(), QStringLiteral("(無題)"));
        // Typing replaces the whole name.
        QTest::keyClicks(editor.txSetName, QStringLiteral("sea"));
        QCOMPARE(editor.txSetName->text(), QStringLiteral("sea"));
    }

    void orderTag()
    {
        frmSetFile editor(m_messages);
        // A setChecked from the program updates orderTag too, to the option's index as text.
        editor.opOrder[2]->setChecked(true);
        QCOMPARE(editor.orderTag, QStringLiteral("2"));
        // Clicked at x = 4, on the indicator: a radio button only reacts to clicks on its
        // indicator and caption, which the centre of a wide button may miss.
        QTest::mouseClick(editor.opOrder[1], Qt::LeftButton, {}, QPoint(4, editor.opOrder[1]->height() / 2));
        QCOMPARE(editor.orderTag, QStringLiteral("1"));
    }
};

QTEST_MAIN(TestSetFile)
#include "test_setfile.moc"
