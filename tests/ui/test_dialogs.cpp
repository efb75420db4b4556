// SPDX-License-Identifier: MIT
// Qt's own dialogs in Japanese, and the small details of the windows' layout.
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "core/messages.h"
#include "core/settings.h"
#include "core/state.h"
#include "engine/wallpaperdecode.h"
#include "main_fixtures.h"
#include "platform/paths.h"
#include "testutils.h"
#include "ui/main/frmmain.h"
#include "ui/main/qtjapanese.h"
#include "ui/settings/frmsettings.h"
#include "ui/settings/panicfile.h"

using namespace mainfixtures;

namespace {

// Runs `inspect` on the next modal dialog of type D, then closes it.
template<typename D, typename F>
void whenModal(F inspect)
{
    // The zero-delay timer fires only once an event loop runs, which here is the modal dialog's
    // own loop, so the call that opens the dialog must come right after whenModal. If the active
    // modal widget is not a D at that moment, inspect is skipped and nothing is closed, so the
    // caller's captured values stay at their defaults.
    QTimer::singleShot(0, [inspect] {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        inspect(dialog);
        // Rejecting closes the dialog, so the blocking call that opened it returns as if the user
        // cancelled, and the test goes on.
        dialog->reject();
    });
}

QString labelText(const QWidget *parent, const char *name)
{
    // A missing child gives "(missing)" instead of a null dereference, so a failed comparison
    // prints a readable value.
    const auto *label = parent->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(missing)");
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

    // The settings dialog over the sandbox profile, as the program loads it.
    frmSettings &openSettings()
    {
        // The state is rebuilt on each call with only the two platform folders set, so nothing
        // from an earlier test's dialog reaches the next one.
        m_state = SharedState();
        m_state.WindowsDir = platform::WindowsDir();
        m_state.WorkFolder = platform::WorkFolder();
        // The dialog's int callback is ignored here; the unique_ptr keeps the dialog alive after
        // this method returns, until cleanup.
        m_settings = std::make_unique<frmSettings>(m_state, m_messages, [](int) {});
        return *m_settings;
    }

    SharedState m_state;
    SilentMessages m_messages;
    std::unique_ptr<frmSettings> m_settings;

private Q_SLOTS:
    // Runs after every test function, so each test's settings dialog is destroyed before the next
    // test's init.
    void cleanup() { m_settings.reset(); }

    void initTestCase()
    {
        // As main does, before anything decodes.
        InstallDecodeLimits();
        // The locale of the test machine is not Japanese: the translation applies anyway.
        QVERIFY(InstallQtJapanese());
    }

    void init()
    {
        // Each test starts from clearProfile, so settings stored by one row, such as TrayIconClick
        // or Order, do not carry over to the next.
        clearProfile();
    }

    void standardButtons_data()
    {
        // The button is stored as an int and cast back to StandardButton in the test.
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << "キャンセル";
        QTest::newRow("yes") << int(QMessageBox::Yes) << "はい(&Y)";
        QTest::newRow("no") << int(QMessageBox::No) << "いいえ(&N)";
        QTest::newRow("close") << int(QMessageBox::Close) << "閉じる";
    }
    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        // The box holds only the row's button, so button() finds it and its text is the one the
        // Japanese translation gives.
        QMessageBox box(QMessageBox::Question, QStringLiteral("題"), QStringLiteral("本文"),
                        QMessageBox::StandardButton(button));
        QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), text);
    }

    void panicFileDialogInJapaneseWithRoomForItsColumns()
    {
        // The picture's long Japanese name gives the name column wide contents, so a column sized
        // only to its heading would be too narrow.
        const QString folder = testutils::freshFolder(QStringLiteral("panicdialog"));
        makePicture(folder, QStringLiteral("夕焼けの海と島の写真.bmp"));
        QWidget owner;
        owner.resize(200, 100);
        owner.show();
        // These are filled inside the callback and checked only after ChoosePanicFile returns,
        // because a QCOMPARE in the lambda returns only from the lambda.
        QStringList texts;
        QString accept, cancel;
        QSize size, available;
        QList<int> shortColumns;
        bool detailChecked = false;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            texts << labelText(dialog, "lookInLabel") << labelText(dialog, "fileNameLabel")
                  << labelText(dialog, "fileTypeLabel");
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            if (buttons) {
                accept = buttons->button(QDialogButtonBox::Open)->text();
                cancel = buttons->button(QDialogButtonBox::Cancel)->text();
            }
            size = dialog->size();
            // The screen's available size is kept to check at the end that the dialog is no larger
            // than the screen.
            available = dialog->screen()->availableGeometry().size();
            QCOMPARE(dialog->viewMode(), QFileDialog::Detail);
            if (auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
                // Once the folder is listed, every column is as wide as its heading and its
                // contents, and all of them fit side by side.
                QTRY_VERIFY(tree->model()->rowCount(tree->rootIndex()) == 1);
                // The short wait gives any queued resizing of the columns time to run before
                // widths are measured.
                QTest::qWait(100);
                const QHeaderView *header = tree->header();
                for (int column = 0; column < header->count(); ++column) {
                    // needed is the larger of the heading's hint and the contents' hint: with a
                    // heading of 80 px and contents of 140 px, needed is 140, so a section of 120
                    // px is recorded as short. The cast reaches sizeHintForColumn through the base
                    // class, where it is public.
                    const int needed = std::max(header->sectionSizeHint(column),
                                                static_cast<const QAbstractItemView *>(tree)->sizeHintForColumn(column));
                    if (header->sectionSize(column) < needed)
                        shortColumns << column;
                }
                // -1 records that the columns together are wider than the visible area, even when
                // each one alone is wide enough.
                if (header->length() > tree->viewport()->width())
                    shortColumns << -1;
                detailChecked = true;
                // The screenshot is kept in the output folder for a person to look at.
                dialog->grab().save(testutils::outputDir() + QStringLiteral("/panic-dialog.png"));
            }
        });
        // The file name passed is one the test never creates in the fresh folder.
        ChoosePanicFile(&owner, folder + QStringLiteral("none.bmp"), folder);
        QCOMPARE(texts, (QStringList{QStringLiteral("アドレス:"), QStringLiteral("ファイル名(&N):"),
                                    QStringLiteral("ファイルの種類:")}));
        QCOMPARE(accept, QStringLiteral("開く(&O)"));
        QCOMPARE(cancel, QStringLiteral("キャンセル"));
        // Without this check, a dialog with no treeView would leave shortColumns empty and pass
        // the column check.
        QVERIFY(detailChecked);
        // The message reports how many columns were cut and the dialog's size at the time.
        QVERIFY2(shortColumns.isEmpty(), qPrintable(QStringLiteral("cut columns %1 at %2 x %3")
                                                        .arg(shortColumns.size()).arg(size.width()).arg(size.height())));
        QVERIFY(size.width() <= available.width() && size.height() <= available.height());
    }

    void intervalBoxShowsSixCharacters_data()
    {
        QTest::addColumn<QString>("text");
        // Each row's text is at most six characters, the width the test expects the box to show.
        QTest::newRow("largest valid") << "3600";
        QTest::newRow("just under a day") << "1439.5";
        QTest::newRow("six digits") << "888888";
        QTest::newRow("smallest") << "0.1";
    }
    void intervalBoxShowsSixCharacters()
    {
        QFETCH(QString, text);
        storeNotFirstRun();
        frmMain window;
        window.ShowMainWindow();
        window.ckPeriodicChange->setChecked(true);
        QLineEdit *box = window.txInterval;
        box->setText(text);
        box->setCursorPosition(0);
        // The centres of the cursor rectangle at position 0 and at the end differ by the text's
        // full advance only when nothing is scrolled out: for a 48 px "888888", end - start is 48.
        const int start = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        box->setCursorPosition(int(text.size()));
        const int end = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        // Not scrolled: the whole text lies between the two ends of the box.
        QCOMPARE(end - start, box->fontMetrics().horizontalAdvance(text));
        // The end cursor must also lie inside the box, not past its right edge.
        QVERIFY(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().right() <= box->width());

        // The box lies over the blank start of the caption: the check mark and the words
        // stay visible on either side of it.
        QCheckBox *check = window.ckPeriodicChange;
        QStyleOptionButton option;
        // The option is built the way the check box paints itself, so the style returns its
        // contents and indicator rectangles in the check box's own coordinates; adding check->x()
        // moves them into the coordinates of box->geometry().
        option.initFrom(check);
        option.text = check->text();
        const QRect textArea = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        const QRect indicator = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        // The caption begins with one space and three ideographic spaces; the words start after
        // the advance of that prefix.
        const int wordsStart = check->x() + textArea.left()
                               + check->fontMetrics().horizontalAdvance(QStringLiteral(" 　　　"));
        QVERIFY2(box->geometry().right() < wordsStart,
                 qPrintable(QStringLiteral("box ends at %1, words start at %2")
                                .arg(box->geometry().right()).arg(wordsStart)));
        // The box must also start to the right of the check mark.
        QVERIFY(box->geometry().left() > check->x() + indicator.right());
        testutils::outputDir();
        window.grab().save(testutils::outputDir() + QStringLiteral("/interval-")
                           + QString(text).replace(QLatin1Char('.'), QLatin1Char('_'))
                           + QStringLiteral(".png"));
    }

    void aboutTitleBreaksBetweenNameAndWords()
    {
        frmSettings &dialog = openSettings();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QString text = dialog.lbAbout->text();
        // The text begins with the name and the words on lines of their own, so the break between
        // them does not depend on the width.
        QVERIFY2(text.startsWith(QStringLiteral("Vorelt\n壁紙チェンジャー\n")), qPrintable(text));
        // Every line fits as it stands, so the label never breaks one further.
        const int room = dialog.lbAbout->contentsRect().width();
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1Char(' ')))
                continue; // a line with blanks may break at a blank
            QVERIFY2(dialog.lbAbout->fontMetrics().horizontalAdvance(line) <= room, qPrintable(line));
        }
        dialog.grab().save(testutils::outputDir() + QStringLiteral("/settings-about.png"));
    }

    void tabEntersOptionGroupAtCheckedOption_data()
    {
        QTest::addColumn<int>("checked");
        // The row's value is written to TrayIconClick, and the same number indexes opImmediate.
        QTest::newRow("show window") << 0;
        QTest::newRow("change now") << 1;
        QTest::newRow("panic") << 2;
    }
    void tabEntersOptionGroupAtCheckedOption()
    {
        QFETCH(int, checked);
        testutils::writeStore(SectionSettings, QStringLiteral("TrayIconClick"), QString::number(checked));
        frmSettings &dialog = openSettings();
        dialog.show();
        // The window is made active and waited for, so simulated key presses reach the focused
        // widget.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Focus starts at ckAutoChangeSet, the control just before the option group in tab order.
        dialog.ckAutoChangeSet->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&dialog, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.opImmediate[std::size_t(checked)]);
        // Tab again leaves the group (to the panic file's controls when they are enabled).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next != dialog.opImmediate[0] && next != dialog.opImmediate[1]
                && next != dialog.opImmediate[2]);
        // And Shift+Tab comes back to the checked option.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dialog.opImmediate[std::size_t(checked)]);
        // The arrows still move within the group, choosing as they go.
        const int other = (checked + 1) % 3;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        if (checked < 2) {
            QCOMPARE(QApplication::focusWidget(), dialog.opImmediate[std::size_t(other)]);
            QVERIFY(dialog.opImmediate[std::size_t(other)]->isChecked());
        }
    }

    void tabEntersOrderGroupAtCheckedOption()
    {
        // Order 2 is stored before the window opens, so opOrder[2] is the checked option that Tab
        // must land on.
        testutils::writeStore(SectionSettings, QStringLiteral("Order"), QStringLiteral("2"));
        const QString folder = testutils::freshFolder(QStringLiteral("order"));
        storeFolderSet(folder, 2);
        frmMain window;
        window.ShowMainWindow();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(window.opOrder[2]->isChecked());
        // ckStartupChange is the control just before the order group in tab order.
        window.ckStartupChange->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.opOrder[2]);
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
