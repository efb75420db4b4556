// SPDX-License-Identifier: MIT
#include <future>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

#include "core/settings.h"
#include "core/state.h"
#include "platform/paths.h"
#include "sources/picturelist.h"
#include "modalanswers.h"
#include "recordingmessages.h"
#include "testutils.h"
#include "ui/seteditor/folderlists.h"
#include "ui/seteditor/frmsetfile.h"
#include "ui/settings/frmsettings.h"

namespace {

QString stored(const QString &key)
{
    // Values are read back through the program's own setting reader, so the tests see what the
    // program will read.
    return GetSettingText(SectionFileSets, key);
}

void writeSet(int n, const QString &spec, const QString &name, int order)
{
    // Writes the three keys that make up set n: its spec, its name and its default order.
    testutils::writeStore(SectionFileSets, QStringLiteral("SetSpec%1").arg(n), spec);
    testutils::writeStore(SectionFileSets, QStringLiteral("SetName%1").arg(n), name);
    testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder%1").arg(n), QString::number(order));
}

// A folder holding one small BMP picture.
QString folderWithPicture(const QString &name)
{
    const QString folder = testutils::freshFolder(name);
    // A 4 by 4 BMP is enough for the folder to hold one picture that matches "*.bmp".
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    picture.save(folder + QStringLiteral("p.bmp"), "BMP");
    return folder;
}

void touch(const QString &path)
{
    QFile file(path);
    // Opening for writing creates an empty file. A failed QVERIFY here returns only from this
    // helper; the test is marked failed but the caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Clicks 削除 and answers the questions that come, in order; gives what they asked.
QList<ModalAnswers::Box> deleteCurrentSet(frmSettings &dialog, const QList<QMessageBox::StandardButton> &given)
{
    // answers is in place before the click because the boxes open and are answered during
    // mouseClick; boxes then lists each box in the order it appeared.
    ModalAnswers answers;
    answers.answers = given;
    QTest::mouseClick(dialog.btDeleteSet, Qt::LeftButton);
    return answers.boxes;
}

QStringList names(const frmSettings &dialog)
{
    QStringList texts;
    for (int i = 0; i < dialog.cmbFileSet->count(); ++i)
        texts << dialog.cmbFileSet->itemText(i);
    return texts;
}

} // namespace

class TestEditSets : public QObject
{
    Q_OBJECT
private:
    SharedState m_state;
    RecordingMessages m_messages;
    QStringList m_folders;

    std::unique_ptr<frmSettings> openShown()
    {
        // The dialog works on this test's m_state and m_messages, so its effects on the shared
        // state and the messages it records can be checked afterwards.
        auto dialog = std::make_unique<frmSettings>(m_state, m_messages, [](int) {});
        dialog->show();
        return dialog;
    }

    // Sets one, two, three in folders each holding a picture; `current` is current.
    void storeThreeSets(int current)
    {
        m_folders.clear();
        // Set n gets folder setn, spec "<folder>*.bmp", name セットn and default order n - 1, so the
        // orders are 0, 1 and 2. CurrentSet is numbered from 1.
        testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("3"));
        for (int n = 1; n <= 3; ++n) {
            m_folders << folderWithPicture(QStringLiteral("set%1").arg(n));
            writeSet(n, m_folders.last() + QStringLiteral("*.bmp"), QStringLiteral("セット%1").arg(n), n - 1);
        }
        testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QString::number(current));
    }

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }

    void init()
    {
        // Each test starts with an empty store, a fresh state whose WindowsDir holds one picture,
        // and no recorded messages.
        testutils::clearStore();
        m_state = SharedState();
        m_state.WindowsDir = folderWithPicture(QStringLiteral("windows"));
        m_messages = RecordingMessages();
    }

    void deleteSecondOfThree()
    {
        storeThreeSets(2);
        // p.TMN shares its base name with p.bmp in set 2's folder, so it counts as that picture's
        // list image and is the file the second question removes.
        const QString cache = m_folders[1] + QStringLiteral("p.TMN");
        touch(cache);
        // A user's own file with the extension belongs to no picture: it stays.
        const QString notes = m_folders[1] + QStringLiteral("notes.tmn");
        touch(notes);
        // Set 3 has no picture: the removal passes over it without making it current.
        QVERIFY(QFile::remove(m_folders[2] + QStringLiteral("p.bmp")));
        auto dialog = openShown();
        // The first Yes confirms the deletion; the second agrees to remove the list images.
        const auto boxes = deleteCurrentSet(*dialog, {QMessageBox::Yes, QMessageBox::Yes});

        QCOMPARE(boxes.size(), 2);
        const ModalAnswers::Box confirm = boxes[0];
        QCOMPARE(confirm.title, QStringLiteral("ファイルセットの削除"));
        QCOMPARE(confirm.text, QStringLiteral("\"セット2\" を削除してもよろしいですか？"));
        QCOMPARE(confirm.icon, QMessageBox::Warning);
        QCOMPARE(confirm.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(confirm.defaultButton, QMessageBox::No);
        QCOMPARE(confirm.buttonTexts, (QStringList{"はい(&Y)", "いいえ(&N)"}));
        // The second question names the deleted set's folder.
        QCOMPARE(boxes[1].text, "一覧イメージを " + m_folders[1] + " から削除しますか？");
        QCOMPARE(boxes[1].icon, QMessageBox::Question);
        QVERIFY(!QFile::exists(cache));
        QVERIFY(QFile::exists(notes));

        // Set 3 moves up to slot 2, and set 1 becomes current: combo index 0, CurrentSet 1.
        QCOMPARE(names(*dialog), (QStringList{"セット1", "セット3"}));
        QCOMPARE(dialog->cmbFileSet->currentIndex(), 0);
        QCOMPARE(m_state.SetFolder, m_folders[0]);
        QCOMPARE(stored("NumSets"), QStringLiteral("2"));
        QCOMPARE(stored("CurrentSet"), QStringLiteral("1"));
        // The keys are renumbered: slot 2 now holds set 3's spec, name and default order, which
        // was 2.
        QCOMPARE(stored("SetSpec2"), m_folders[2] + QStringLiteral("*.bmp"));
        QCOMPARE(stored("SetName2"), QStringLiteral("セット3"));
        QCOMPARE(stored("DefaultOrder2"), QStringLiteral("2"));
        // Keys numbered above NumSets stay, unread.
        QCOMPARE(stored("SetSpec3"), m_folders[2] + QStringLiteral("*.bmp"));
        QVERIFY(m_messages.warning.isEmpty());
    }

    void deleteDeclined_data()
    {
        QTest::addColumn<QList<QMessageBox::StandardButton>>("given");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("questions");
        // A No to the first question ends there; a Yes followed by a No deletes the set but keeps
        // the list images.
        QTest::newRow("No to the deletion") << QList<QMessageBox::StandardButton>{QMessageBox::No} << false << 1;
        QTest::newRow("Yes, but keep the list images")
            << QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No} << true << 2;
    }

    void deleteDeclined()
    {
        QFETCH(QList<QMessageBox::StandardButton>, given);
        QFETCH(bool, deleted);
        QFETCH(int, questions);
        // Set 3 is current, and its folder holds a lower-case list image for p.bmp.
        storeThreeSets(3);
        const QString cache = m_folders[2] + QStringLiteral("p.tmn");
        touch(cache);
        auto dialog = openShown();
        QCOMPARE(deleteCurrentSet(*dialog, given).size(), questions);
        // In both rows the list image stays: either nothing was deleted or its removal was
        // declined.
        QVERIFY(QFile::exists(cache));
        QCOMPARE(stored("NumSets"), deleted ? QStringLiteral("2") : QStringLiteral("3"));
        // Deleting set 3 of three leaves two sets with set 1 current; declining leaves the store
        // as written.
        QCOMPARE(stored("CurrentSet"), deleted ? QStringLiteral("1") : QStringLiteral("3"));
    }

    void deleteTheLastSet()
    {
        testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("1"));
        // A single set over WindowsDir, which holds only p.bmp.
        writeSet(1, m_state.WindowsDir + QStringLiteral("*.bmp"), QStringLiteral("唯一"), 1);
        testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("1"));
        auto dialog = openShown();
        // No list images there: only the deletion is asked.
        QCOMPARE(deleteCurrentSet(*dialog, {QMessageBox::Yes}).size(), 1);
        // With no set left, the combo is empty, both counts read 0 and the shared state holds no
        // folder, pattern or archive. Change and delete are disabled while add stays enabled.
        QCOMPARE(dialog->cmbFileSet->count(), 0);
        QCOMPARE(stored("NumSets"), QStringLiteral("0"));
        QCOMPARE(stored("CurrentSet"), QStringLiteral("0"));
        QCOMPARE(m_state.SetFolder, QString());
        QCOMPARE(m_state.SetPatterns, QString());
        QVERIFY(!m_state.SetIsArchive);
        QVERIFY(!dialog->btChangeSet[0]->isEnabled());
        QVERIFY(!dialog->btDeleteSet->isEnabled());
        QVERIFY(dialog->btChangeSet[1]->isEnabled());
        QVERIFY(m_messages.warning.isEmpty());

        // A change now finds nothing, quietly.
        BuildPictureList(m_state, OrderRandom, m_messages);
        QCOMPARE(m_state.PictureCount(), 0);
        QVERIFY(m_messages.critical.isEmpty() && m_messages.warning.isEmpty());

        // The next opening has the built-in set again.
        dialog.reset();
        auto again = openShown();
        QCOMPARE(names(*again), QStringList{"Windowsフォルダ内の全ビットマップファイル"});
        // Reopening writes the built-in set back, so NumSets is 1 again.
        QCOMPARE(stored("NumSets"), QStringLiteral("1"));
        QVERIFY(again->btDeleteSet->isEnabled());
    }

    // The editor as the user would fill it: name, folder, types, OK; to a list of three, and
    // to a list whose last set was just deleted (one warning either way).
    void addAnEmptySet_data()
    {
        QTest::addColumn<bool>("afterDeletingAll");
        QTest::newRow("to three sets") << false;
        QTest::newRow("after deleting the last set") << true;
    }
    void addAnEmptySet()
    {
        QFETCH(bool, afterDeletingAll);
        const QString empty = testutils::freshFolder(QStringLiteral("nothing here"));
        std::unique_ptr<frmSettings> dialog;
        if (afterDeletingAll) {
            testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("1"));
            writeSet(1, m_state.WindowsDir + QStringLiteral("*.bmp"), QStringLiteral("唯一"), 1);
            testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("1"));
            dialog = openShown();
            QCOMPARE(deleteCurrentSet(*dialog, {QMessageBox::Yes}).size(), 1);
            QCOMPARE(dialog->cmbFileSet->count(), 0);
        } else {
            storeThreeSets(1);
            dialog = openShown();
        }
        const QStringList before = afterDeletingAll ? QStringList{}
                                                    : QStringList{"セット1", "セット2", "セット3"};
        // added is the new set's number from 1: 4 after three sets, 1 after the last set was
        // deleted.
        const QString added = QString::number(before.size() + 1);
        ModalAnswers answers;
        bool prefilled = false;
        // The callback runs while the set editor is open. prefilled is checked after the click
        // returns, because QVERIFY inside the lambda only leaves the lambda.
        answers.onDialog = [&](QDialog *shown) {
            auto *editor = qobject_cast<frmSetFile *>(shown);
            QVERIFY(editor);
            // A new set starts as (無題) over WindowsDir without its trailing separator, with only
            // the first file type ticked, no archive and order 0.
            prefilled = editor->txSetName->text() == QStringLiteral("(無題)")
                        && editor->Dir1->Path() == m_state.WindowsDir.chopped(1)
                        && editor->ckFileType[0]->isChecked() && !editor->ckFileType[1]->isChecked()
                        && !editor->ckFileType[2]->isChecked() && !editor->ckLZHfile->isChecked()
                        && editor->opOrder[0]->isChecked();
            // The blanks around the name are trimmed before it is stored, and the inner blank is
            // kept.
            editor->txSetName->setText(QStringLiteral("  空の フォルダ  "));
            QVERIFY(editor->GoToFolder(empty));
            // Ticking the second type adds "*.jpg" after "*.bmp" in the stored spec.
            editor->ckFileType[1]->setChecked(true);
            // opOrder[2] is stored as DefaultOrder "2".
            editor->opOrder[2]->setChecked(true);
            QTest::mouseClick(editor->btOK[0], Qt::LeftButton);
        };
        QTest::mouseClick(dialog->btChangeSet[1], Qt::LeftButton);

        QVERIFY(prefilled);
        // The folder has no pictures, so adding the set gives exactly one warning.
        QCOMPARE(m_messages.warning, QStringList{"注意： 現在このセットには表示できる壁紙が一つもありません。"});
        QCOMPARE(names(*dialog), before + QStringList{"空の フォルダ"});
        // The new set is current, at the combo's last index.
        QCOMPARE(dialog->cmbFileSet->currentIndex(), before.size());
        QCOMPARE(stored("NumSets"), added);
        QCOMPARE(stored("CurrentSet"), added);
        QCOMPARE(stored(QStringLiteral("SetSpec") + added), empty + QStringLiteral("*.bmp *.jpg"));
        QCOMPARE(stored(QStringLiteral("SetName") + added), QStringLiteral("空の フォルダ"));
        QCOMPARE(stored(QStringLiteral("DefaultOrder") + added), QStringLiteral("2"));
        QCOMPARE(m_state.SetFolder, empty);
    }

    void changeKeepsThePlace_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        // Blanks are trimmed; a name of only blanks is stored as an empty name.
        QTest::newRow("blanks around") << "  海 の 写真 " << "海 の 写真";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("only blanks") << "   " << "";
    }

    void changeKeepsThePlace()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        // btChangeSet[0] edits the current set, here set 2 at combo index 1.
        storeThreeSets(2);
        const QString other = folderWithPicture(QStringLiteral("other"));
        auto dialog = openShown();
        ModalAnswers answers;
        answers.onDialog = [&](QDialog *shown) {
            auto *editor = qobject_cast<frmSetFile *>(shown);
            editor->txSetName->setText(typed);
            // Only the folder and the name change: the spec keeps "*.bmp", and DefaultOrder2 stays
            // "1" because the order is not touched.
            QVERIFY(editor->GoToFolder(other));
            QTest::mouseClick(editor->btOK[0], Qt::LeftButton);
        };
        QTest::mouseClick(dialog->btChangeSet[0], Qt::LeftButton);

        QCOMPARE(names(*dialog), (QStringList{"セット1", name, "セット3"}));
        QCOMPARE(dialog->cmbFileSet->currentIndex(), 1);
        QCOMPARE(stored("NumSets"), QStringLiteral("3"));
        QCOMPARE(stored("CurrentSet"), QStringLiteral("2"));
        QCOMPARE(stored("SetSpec2"), other + QStringLiteral("*.bmp"));
        QCOMPARE(stored("SetName2"), name);
        QCOMPARE(stored("DefaultOrder2"), QStringLiteral("1"));
        QCOMPARE(m_state.SetFolder, other);
        QVERIFY(m_messages.warning.isEmpty());
    }

    void cancelChangesNothing()
    {
        storeThreeSets(2);
        auto dialog = openShown();
        ModalAnswers answers;
        answers.onDialog = [&](QDialog *shown) {
            auto *editor = qobject_cast<frmSetFile *>(shown);
            editor->txSetName->setText(QStringLiteral("別名"));
            editor->ckFileType[2]->setChecked(true);
            // btOK[1] leaves the editor without saving, so the typed name and the ticked type are
            // lost.
            QTest::mouseClick(editor->btOK[1], Qt::LeftButton);
        };
        QTest::mouseClick(dialog->btChangeSet[0], Qt::LeftButton);
        QCOMPARE(names(*dialog), (QStringList{"セット1", "セット2", "セット3"}));
        QCOMPARE(stored("SetSpec2"), m_folders[1] + QStringLiteral("*.bmp"));
        QCOMPARE(stored("SetName2"), QStringLiteral("セット2"));
    }

    // What the editor shows when a set is changed: a folder set, an archive set whose archive
    // is gone, and a set whose folder is gone.
    void prefillOfAChange_data()
    {
        QTest::addColumn<QString>("spec"); // "<folder>" stands for a fresh folder
        QTest::addColumn<bool>("folderThere");
        // ticks has one 0 or 1 for each ckFileType box, in order: "011" means the second and third
        // types are ticked.
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<bool>("archiveMode");
        QTest::addColumn<QString>("message"); // "<folder>" as above
        QTest::addColumn<bool>("folderAnswers");
        QTest::newRow("folder set") << "<folder>*.jpg *.gif" << true << "011" << false << "" << true;
        // An archive spec has the archive's path followed directly by the patterns.
        QTest::newRow("archive set, archive gone") << "<folder>Pics.LZH*.bmp *.gif" << true << "101" << true
                                                   << "<folder>Pics.LZH\nが見つかりません。" << true;
        QTest::newRow("folder gone") << "<folder>*.bmp" << false << "100" << false
                                     << "指定された場所\n\n\"<folder>\"\n\nが見つかりません" << true;
        // A dead mount: the folder is there but its reading never ends within the wait.
        QTest::newRow("folder does not answer")
            << "<folder>*.bmp" << true << "100" << false
            << "指定された場所\n\n\"<folder>\"\n\nが応答しません" << false;
    }

    void prefillOfAChange()
    {
        QFETCH(QString, spec);
        QFETCH(bool, folderThere);
        QFETCH(QString, ticks);
        QFETCH(bool, archiveMode);
        QFETCH(QString, message);
        QFETCH(bool, folderAnswers);
        // The folder's name holds blanks and asterisks, the same characters the spec uses between
        // and inside patterns.
        QString folder = testutils::freshFolder(QStringLiteral("prefill *star*"));
        if (!folderThere)
            QVERIFY(QDir(folder).removeRecursively());
        // Held until the test ends (at most a few seconds), long after the editor gave up.
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        const auto cleanUp = qScopeGuard([&] {
            release->set_value();
            FolderList::SetListingForTesting({});
            frmSetFile::SetListWaitForTesting(0);
        });
        if (!folderAnswers) {
            // The editor waits 300 ms for a listing, and the hook blocks the listing of the slow
            // folder for up to 5 seconds, so the editor gives up first.
            frmSetFile::SetListWaitForTesting(300);
            FolderList::SetListingForTesting([slow = folder.chopped(1), released](const QString &path) {
                if (path == slow)
                    released.wait_for(std::chrono::seconds(5));
                return folderlisting::ListSubfolders(path);
            });
        }
        testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("1"));
        // replace changes spec in place, so the check at the end compares against the spec with
        // the real folder in it.
        writeSet(1, spec.replace(QStringLiteral("<folder>"), folder), QStringLiteral("名前"), 2);
        testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("1"));
        auto dialog = openShown();
        // Messages recorded while the dialog opened are dropped, so only those from opening the
        // editor are checked.
        m_messages = RecordingMessages();

        ModalAnswers answers;
        QString shownFolder, shownName;
        QString shownTicks;
        bool shownArchive = false, orderTwo = false;
        int shownIndex = 0;
        answers.onDialog = [&](QDialog *shown) {
            auto *editor = qobject_cast<frmSetFile *>(shown);
            shownName = editor->txSetName->text();
            shownFolder = editor->Dir1->Path();
            for (QCheckBox *type : editor->ckFileType)
                shownTicks += type->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
            shownArchive = editor->ckLZHfile->isChecked();
            shownIndex = editor->lsFiles->ListIndex();
            orderTwo = editor->opOrder[2]->isChecked() && editor->orderTag == QLatin1String("2");
            // The editor is closed without OK, so the stored set must stay as it was.
            editor->close();
        };
        QTest::mouseClick(dialog->btChangeSet[0], Qt::LeftButton);

        QCOMPARE(shownName, QStringLiteral("名前"));
        // When the folder is gone or does not answer, the editor shows the current directory
        // instead.
        QCOMPARE(shownFolder, folderThere && folderAnswers ? folder.chopped(1) : QDir::currentPath());
        QCOMPARE(shownTicks, ticks);
        QCOMPARE(shownArchive, archiveMode);
        // No file is selected in the list when the editor opens.
        QCOMPARE(shownIndex, -1);
        QVERIFY(orderTwo);
        const QStringList expected =
            message.isEmpty() ? QStringList{} : QStringList{message.replace(QStringLiteral("<folder>"), folder)};
        QCOMPARE(m_messages.critical, expected);
        // Opening the editor and closing it leaves the stored spec as written.
        QCOMPARE(stored("SetSpec1"), spec);
    }
};

QTEST_MAIN(TestEditSets)
#include "test_editsets.moc"
