// SPDX-License-Identifier: MIT
#include <future>
#include <memory>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QTest>

#include "recordingmessages.h"
#include "testutils.h"
#include "ui/seteditor/folderlists.h"
#include "ui/seteditor/frmsetfile.h"

namespace {

QStringList rows(const QAbstractItemModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

// home/fixtures/tree with folders b, A, .hidden, c/deeper and a file.
QString tree()
{
    const QString folder = testutils::freshFolder(QStringLiteral("tree"));
    for (const char *name : {"b", "A", ".hidden", "c/deeper"})
        QDir().mkpath(folder + QLatin1String(name));
    QFile file(folder + QStringLiteral("c/picture.bmp"));
    file.open(QIODevice::WriteOnly);
    return folder;
}

} // namespace

class TestFolderLists : public QObject
{
    Q_OBJECT
private:
    RecordingMessages m_messages;
    QString m_home;

private Q_SLOTS:
    void initTestCase() { m_home = QDir::homePath(); }
    void init() { m_messages = RecordingMessages(); }

    // The chain from the drive's root (here the home folder) down, then the subfolders.
    void chainAndSubfolders()
    {
        const QString folder = tree();
        frmSetFile editor(m_messages);
        QVERIFY(editor.GoToFolder(folder));
        QCOMPARE(editor.Dir1->Path(), folder.chopped(1));
        QCOMPARE(rows(editor.Dir1->model()), (QStringList{m_home, "fixtures", "tree", "A", "b", "c"}));
        QCOMPARE(editor.Dir1->currentIndex().row(), 2);
        QCOMPARE(editor.Drive1->currentText(), "ホーム (" + m_home + ")");

        QVERIFY(editor.GoToFolder(QStringLiteral("/")));
        QCOMPARE(editor.Drive1->currentText(), QStringLiteral("/"));
        QCOMPARE(rows(editor.Dir1->model()).first(), QStringLiteral("/"));
    }

    void clickAndSpaceOpen()
    {
        const QString folder = tree();
        frmSetFile editor(m_messages);
        editor.ckFileType[0]->setChecked(true);
        QVERIFY(editor.GoToFolder(folder));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));

        // One click on "c" opens it; its picture shows in the file list.
        const QRect c = editor.Dir1->visualRect(editor.Dir1->model()->index(5, 0));
        QTest::mouseClick(editor.Dir1->viewport(), Qt::LeftButton, {}, c.center());
        QTRY_COMPARE(editor.Dir1->Path(), folder + QStringLiteral("c"));
        QTRY_COMPARE(editor.lsFiles->Files(), QStringList{"picture.bmp"});
        QCOMPARE(rows(editor.Dir1->model()).mid(2), (QStringList{"tree", "c", "deeper"}));

        // Arrows only move; Space opens the folder moved to (up the chain to "tree").
        editor.Dir1->setFocus();
        QTest::keyClick(editor.Dir1, Qt::Key_Up);
        QCOMPARE(editor.Dir1->Path(), folder + QStringLiteral("c"));
        QTest::keyClick(editor.Dir1, Qt::Key_Space);
        QTRY_COMPARE(editor.Dir1->Path(), folder.chopped(1));
        QTRY_VERIFY(editor.lsFiles->Files().isEmpty());
        QVERIFY(m_messages.critical.isEmpty());
    }

    void folderThatCannotBeOpened()
    {
        const QString folder = tree();
        frmSetFile editor(m_messages);
        QVERIFY(editor.GoToFolder(folder));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(QDir(folder + QStringLiteral("b")).removeRecursively());

        const QRect b = editor.Dir1->visualRect(editor.Dir1->model()->index(4, 0));
        QTest::mouseClick(editor.Dir1->viewport(), Qt::LeftButton, {}, b.center());
        QTRY_COMPARE(m_messages.critical, QStringList{folder + QStringLiteral("b\nを開けません。")});
        QCOMPARE(editor.Dir1->Path(), folder.chopped(1));
        QCOMPARE(rows(editor.Dir1->model()).mid(2), (QStringList{"tree", "A", "b", "c"}));
        // The highlight is back on the folder in use, not on the one that failed.
        QCOMPARE(editor.Dir1->currentIndex().row(), 2);
        QCOMPARE(editor.Dir1->selectionModel()->selectedRows().value(0).row(), 2);
    }

    // Enter in the folder list is the dialog's: it presses OK, the default button, and opens
    // nothing.
    void enterInFolderListPressesOk()
    {
        const QString folder = tree();
        frmSetFile editor(m_messages);
        editor.ckFileType[0]->setChecked(true);
        QVERIFY(editor.GoToFolder(folder));
        editor.okTag.clear();
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.Dir1->setFocus();
        QTest::keyClick(editor.Dir1, Qt::Key_Down);
        QTest::keyClick(editor.Dir1, Qt::Key_Return);
        QCOMPARE(editor.okTag, QStringLiteral("OK"));
        QVERIFY(editor.isHidden());
        QTest::qWait(50);
        QCOMPARE(editor.Dir1->Path(), folder.chopped(1));
    }

    // A folder whose reading does not end within the wait (a dead mount) is told apart from
    // one that cannot be read, and holds up nothing that comes after it.
    void folderThatDoesNotAnswer()
    {
        const QString folder = tree();
        const QString slow = folder + QStringLiteral("b");
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        const auto cleanUp = qScopeGuard([&] {
            release->set_value();
            FolderList::SetListingForTesting({});
            frmSetFile::SetListWaitForTesting(0);
        });
        frmSetFile::SetListWaitForTesting(300);
        FolderList::SetListingForTesting([slow, released](const QString &path) {
            if (path == slow)
                released.wait_for(std::chrono::seconds(5));
            return folderlisting::ListSubfolders(path);
        });
        frmSetFile editor(m_messages);
        QVERIFY(editor.GoToFolder(folder));
        QVERIFY(editor.FolderAnswered());

        QVERIFY(!editor.GoToFolder(slow));
        QVERIFY(!editor.FolderAnswered());
        QCOMPARE(editor.Dir1->Path(), folder.chopped(1));
        // The next folder is read at once although the first reading still hangs.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(editor.GoToFolder(folder + QStringLiteral("c")));
        QVERIFY(editor.FolderAnswered());
        QVERIFY2(clock.elapsed() < 250, qPrintable(QString::number(clock.elapsed())));

        // A folder that is gone answers at once: it is unreadable, not silent.
        QVERIFY(!editor.GoToFolder(folder + QStringLiteral("gone")));
        QVERIFY(editor.FolderAnswered());
        // The late answer of the hung reading changes nothing.
        release->set_value();
        release = std::make_shared<std::promise<void>>();
        QTest::qWait(100);
        QCOMPARE(editor.Dir1->Path(), folder + QStringLiteral("c"));
        QVERIFY(m_messages.critical.isEmpty());
    }

    void choosingADrive()
    {
        frmSetFile editor(m_messages);
        QVERIFY(editor.GoToFolder(tree()));
        const int root = editor.Drive1->findText(QStringLiteral("/"));
        QVERIFY(root >= 0);
        editor.Drive1->setCurrentIndex(root);
        QTRY_COMPARE(editor.Dir1->Path(), QStringLiteral("/"));
        QCOMPARE(editor.Drive1->currentIndex(), root);
    }

    void filesSortedWithoutHidden()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("files"));
        for (const char *name : {"b.BMP", "a.bmp", ".h.bmp", "C.bmp", "d.jpg"}) {
            QFile file(folder + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        frmSetFile editor(m_messages);
        editor.ckFileType[0]->setChecked(true);
        QVERIFY(editor.GoToFolder(folder));
        editor.WaitForLists();
        QCOMPARE(editor.lsFiles->Files(), (QStringList{"a.bmp", "b.BMP", "C.bmp"}));
        // A new file shows once the pattern changes.
        QFile file(folder + QStringLiteral("e.gif"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        editor.ckFileType[2]->setChecked(true);
        editor.WaitForLists();
        QCOMPARE(editor.lsFiles->Files(), (QStringList{"a.bmp", "b.BMP", "C.bmp", "e.gif"}));
    }
};

QTEST_MAIN(TestFolderLists)
#include "test_folderlists.moc"
