// SPDX-License-Identifier: MIT
#include <QAction>
#include <QGroupBox>
#include <QContextMenuEvent>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/settings.h"
#include "engine/wallpaper.h"
#include "engine/wallpaperdecode.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "platform/twips.h"
#include "testutils.h"
#include "main_fixtures.h"
#include "modalanswers.h"
#include "ui/main/frmmain.h"
#include "app/periodic.h"
#include "ui/main/systray.h"

using namespace mainfixtures;

namespace {

// A clock the test moves by hand.
struct FakeClock
{
    // The clock counts milliseconds as the window reads it: a 0.5-minute interval falls due 30'000
    // later. Tests move it by setting now relative to a value they saved, never from wall time.
    qint64 now = 1'000'000;
    // Returns a lambda that reads now at every call, so each later change the test makes is seen
    // by the window. The lambda captures this, so the FakeClock must outlive any window it is
    // given to.
    ChangeClock function()
    {
        return [this] { return now; };
    }
};

// A fresh folder holding a.bmp and b.bmp, stored as the current set.
QString storeTwoPictureSet(const QString &name, int order)
{
    const QString folder = testutils::freshFolder(name);
    makePicture(folder, QStringLiteral("a.bmp"));
    makePicture(folder, QStringLiteral("b.bmp"));
    // order goes straight to storeFolderSet. As the order rows in test_mainwindow show, 0 is
    // random, 1 is by name and 2 is by date.
    storeFolderSet(folder, order);
    return folder;
}

// A desktop whose every command ends with exit code 1.
struct RefusingRunner : platform::DesktopRunner
{
    // Reports a finished run with exit code 1 whatever program and arguments it gets, so every
    // desktop apply through this runner fails.
    Result Run(const QString &, const QStringList &) override
    {
        Result result;
        result.finished = true;
        result.exitCode = 1;
        return result;
    }
};

// Joins each picture item's text and data with '|' so one compare checks both. In the tests the
// text is the name without extension and the data is the extension: a.bmp gives "a|.bmp", and the
// empty placeholder gives "（無し）|".
QStringList captions(const frmMain &window)
{
    QStringList list;
    for (const QAction *item : window.mnPicList)
        list << item->text() + QLatin1Char('|') + item->data().toString();
    return list;
}

} // namespace

class TestMainTray : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // As main does, before anything decodes.
    void initTestCase() { InstallDecodeLimits(); }

    // Each test starts from an empty profile marked as not the first run, so a window starts
    // hidden unless the test shows it.
    void init()
    {
        clearProfile();
        storeNotFirstRun();
    }
    // Puts back the default tray check so a fake answer set by one test does not carry into the
    // next.
    void cleanup() { frmMain::SetTrayCheck({}); }

    // With no notification area every tray-menu function is in the window: the menu on
    // btMenu and as the context menu; with one, the window is as it always was.
    void trayMenuInTheWindowWithoutTray_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("no tray") << false;
        QTest::newRow("tray") << true;
    }
    void trayMenuInTheWindowWithoutTray()
    {
        QFETCH(bool, tray);
        // Set before the window is built, so the layout is chosen with this answer.
        frmMain::SetTrayCheck([tray] { return tray; });
        storeTwoPictureSet(QStringLiteral("notray"), 1);
        frmMain window;
        window.ShowMainWindow();
        QVERIFY(window.isVisible());
        // The height is turned into twips so it can be compared with the twips-based layout. It is
        // rounded because the factor need not be whole.
        const int twipsHigh = qRound(window.height() * platform::TwipsPerPixelY());
        QCOMPARE(window.btMenu->isVisible(), !tray);
        if (tray) {
            // With a tray the window keeps its height of 2880 twips, with 15 twips allowed for
            // rounding.
            QVERIFY(qAbs(twipsHigh - 2880) <= 15);
            return;
        }
        QCOMPARE(window.btMenu->text(), QStringLiteral("メニュー(&M)..."));
        QVERIFY(!window.btMenu->toolTip().isEmpty());
        // Below every other control, inside the window, the others where they always were.
        QVERIFY(window.rect().contains(window.btMenu->geometry()));
        const QList<QWidget *> others = {window.SSFrame1, window.fraSort, window.btSettings,
                                         window.btOK, window.lbName};
        for (QWidget *other : others) {
            QVERIFY2(!other->geometry().intersects(window.btMenu->geometry()),
                     qPrintable(other->objectName() + QStringLiteral(" overlaps btMenu")));
        }
        // OK keeps its place at 3120, 2400 and size 1935 × 345 twips, so btMenu was added below it
        // and did not push it.
        QCOMPARE(window.btOK->geometry(), platform::TwipsRect(3120, 2400, 1935, 345));
        // The window grows past 2880 twips to make room for btMenu, by at most 520 twips.
        QVERIFY(twipsHigh > 2880 && twipsHigh <= 3400);

        // The button opens the tray menu with the set's pictures under it.
        window.btMenu->click();
        QVERIFY(window.mnPopup->isVisible());
        QCOMPARE(captions(window), QStringList({QStringLiteral("a|.bmp"), QStringLiteral("b|.bmp")}));
        window.mnPopup->close();
        // The picture items are released only after the popup closes and events run, so QTRY waits
        // for the last item index to drop back to 0.
        QTRY_COMPARE(window.LastPictureItem(), 0);

        // A right click in the window opens it too.
        const QPoint inside(window.width() / 2, window.height() - 4);
        // The event carries both a point near the bottom edge and its global position, as a real
        // right click would.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, inside, window.mapToGlobal(inside));
        QApplication::sendEvent(&window, &menuEvent);
        QVERIFY(window.mnPopup->isVisible());
        // Opening the menu fills it again, so the two pictures give a last item index of 1.
        QCOMPARE(window.LastPictureItem(), 1);
        // 画像名指定 sets the picture from there.
        window.mnPicList[1]->trigger();
        window.mnPopup->close();
        // QTRY waits until the profile records b.bmp after the menu has closed.
        QTRY_COMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
    }

    // Without a tray closing the window ends the program after a question; "no" keeps it.
    void closingWithoutTrayAsksToEnd_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("yes") << QMessageBox::Yes;
        QTest::newRow("no") << QMessageBox::No;
    }
    void closingWithoutTrayAsksToEnd()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        frmMain::SetTrayCheck([] { return false; });
        frmMain window;
        window.ShowMainWindow();
        // The queued button answers the question box, and boxes keeps what was shown so the checks
        // below can read it.
        ModalAnswers answers;
        answers.answers << answer;
        // close() reports whether the close was accepted. "No" must refuse it and leave the window
        // shown.
        const bool closed = window.close();
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes[0].icon, QMessageBox::Question);
        QCOMPARE(answers.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY2(answers.boxes[0].text.contains(QStringLiteral("終了しますか？")),
                 qPrintable(answers.boxes[0].text));
        if (answer == QMessageBox::Yes) {
            QVERIFY(closed);
            QVERIFY(window.ExitRequested());
            QVERIFY(!window.isVisible());
        } else {
            QVERIFY(!closed);
            QVERIFY(!window.ExitRequested());
            QVERIFY(window.isVisible());
        }
    }

    void pictureMenuListsTheSetInNameOrder()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("menu"));
        // A name holding '&' checks the escaping: the caption must become sun&&sea so Qt shows one
        // ampersand and no shortcut.
        makePicture(folder, QStringLiteral("sun&sea.bmp"));
        makePicture(folder, QStringLiteral("b.jpg"));
        makePicture(folder, QStringLiteral("a.bmp"));
        // Not a picture, so it must not appear in the menu.
        makePicture(folder, QStringLiteral("notes.txt"));
        // Order 0 is random, yet the menu below is still sorted by name.
        storeFolderSet(folder, 0);
        frmMain window;
        // Before any opening the list holds only the disabled placeholder, which has empty data.
        QCOMPARE(captions(window), QStringList{QStringLiteral("（無し）|")});
        QVERIFY(!window.mnPicList[0]->isEnabled());
        // The panic item is for menus a host draws; the program's own menu stays as it was.
        QVERIFY(!window.mnPanic->isVisible());

        // Random order lists the menu by name.
        window.cSysTray1_MouseDown(cSysTray::RightButton);
        QCOMPARE(captions(window), (QStringList{QStringLiteral("a|.bmp"), QStringLiteral("b|.jpg"),
                                                QStringLiteral("sun&&sea|.bmp")}));
        QCOMPARE(window.LastPictureItem(), 2);
        // The submenu holds exactly the items of mnPicList, in the same order.
        QCOMPARE(window.mnSpecifyPicture->actions(), window.mnPicList);
        for (const QAction *item : window.mnPicList)
            QVERIFY(item->isEnabled());
        // Filling the menu does not load the set into State, so PictureCount stays 0.
        QCOMPARE(window.State().PictureCount(), 0);
        window.mnPopup->hide();

        // Choosing the item with "&" sets that very file.
        window.mnPicList[2]->trigger();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("sun&sea.bmp"));
        // LastIndex records the chosen position, 2 in name order.
        QCOMPARE(window.State().LastIndex, 2);
        QCOMPARE(window.lbName->text(), QStringLiteral("sun&sea"));

        // Brings back the state at construction: one disabled placeholder and a submenu of one
        // action.
        window.ClearPictureMenu();
        QCOMPARE(captions(window), QStringList{QStringLiteral("（無し）|")});
        QVERIFY(!window.mnPicList[0]->isEnabled());
        QCOMPARE(window.LastPictureItem(), 0);
        QCOMPARE(window.mnSpecifyPicture->actions().size(), 1);
    }

    void pictureMenuFollowsAShrinkingSet()
    {
        const QString folder = storeTwoPictureSet(QStringLiteral("shrink"), 0);
        frmMain window;
        window.cSysTray1_MouseDown(cSysTray::RightButton);
        window.mnPopup->hide();
        QCOMPARE(window.mnPicList.size(), 2);
        // freshFolder paths end with a separator. A file removed between openings shows that each
        // right click lists the folder anew.
        QFile::remove(folder + QStringLiteral("a.bmp"));
        window.cSysTray1_MouseDown(cSysTray::RightButton);
        window.mnPopup->hide();
        QCOMPARE(captions(window), QStringList{QStringLiteral("b|.bmp")});
        QCOMPARE(window.mnSpecifyPicture->actions().size(), 1);
        QFile::remove(folder + QStringLiteral("b.bmp"));
        window.cSysTray1_MouseDown(cSysTray::RightButton);
        window.mnPopup->hide();
        // With the folder empty, the list falls back to the placeholder.
        QCOMPARE(captions(window), QStringList{QStringLiteral("（無し）|")});
        QVERIFY(!window.mnPicList[0]->isEnabled());
    }

    void pictureItemsReleasedOnceMenuCloses()
    {
        const QString folder = storeTwoPictureSet(QStringLiteral("release"), 0);
        frmMain window;
        window.cSysTray1_MouseDown(cSysTray::RightButton);
        // QTRY because the popup may appear only after events run.
        QTRY_VERIFY(window.mnPopup->isVisible());
        QCOMPARE(window.mnPicList.size(), 2);
        // A chosen item does its work before the items go.
        window.mnPopup->hide();
        window.mnPicList[1]->trigger();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
        // The chosen action has already set b.bmp. The items go only once events run, leaving just
        // the placeholder.
        QTRY_COMPARE(window.mnPicList.size(), 1);
        QCOMPARE(window.LastPictureItem(), 0);
        QVERIFY(!window.mnPicList[0]->isEnabled());
        // The next right click lists the set again.
        window.cSysTray1_MouseDown(cSysTray::RightButton);
        QCOMPARE(window.mnPicList.size(), 2);
        // The right click opened the popup again, so it is hidden to leave no menu open.
        window.mnPopup->hide();
    }

    void dateOrderListsTheMenuByDate()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("dates"));
        // z.bmp is made first and then dated two days back, so date order puts it before a.bmp,
        // the reverse of name order.
        const QString older = makePicture(folder, QStringLiteral("z.bmp"));
        const QString newer = makePicture(folder, QStringLiteral("a.bmp"));
        QFile file(older);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                 QFileDevice::FileModificationTime));
        file.close();
        // Order 2 lists by modification date, oldest first.
        storeFolderSet(folder, 2);
        frmMain window;
        // A middle click fills the picture menu just as a right click does.
        window.cSysTray1_MouseDown(cSysTray::MiddleButton);
        window.mnPopup->hide();
        QCOMPARE(captions(window), (QStringList{QStringLiteral("z|.bmp"), QStringLiteral("a|.bmp")}));
    }

    void leftClickFollowsTrayIconClick_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<bool>("changes");
        // TrayIconClick values: absent or " 0 " (blanks trimmed) opens the window, 1 changes the
        // picture, 2 is the panic used below, and 3 does neither.
        QTest::newRow("absent opens") << QString() << true << false;
        QTest::newRow("0 opens") << " 0 " << true << false;
        QTest::newRow("1 changes") << "1" << false << true;
        QTest::newRow("3 nothing") << "3" << false << false;
    }
    void leftClickFollowsTrayIconClick()
    {
        QFETCH(QString, action);
        QFETCH(bool, shows);
        QFETCH(bool, changes);
        const QString folder = testutils::freshFolder(QStringLiteral("click"));
        makePicture(folder, QStringLiteral("one.bmp"));
        storeFolderSet(folder);
        // A null action leaves the key unwritten, so the default is tested and not an empty value.
        if (!action.isNull())
            testutils::writeStore(SectionSettings, QStringLiteral("TrayIconClick"), action);
        frmMain window;
        window.cSysTray1_MouseDown(cSysTray::LeftButton);
        QCOMPARE(window.isVisible(), shows);
        // An empty result means the profile records no wallpaper at all.
        QCOMPARE(ReadCurrentWallpaper(), changes ? QStringLiteral("one.bmp") : QString());
    }

    void panicClearsWallpaperAndStopsTimer()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("panic"));
        makePicture(folder, QStringLiteral("one.bmp"));
        storeFolderSet(folder);
        testutils::writeStore(SectionSettings, QStringLiteral("TrayIconClick"), QStringLiteral("2"));
        // With PanicFile empty, the test expects the panic click to clear the wallpaper.
        testutils::writeStore(SectionSettings, QStringLiteral("PanicFile"), QString());
        frmMain window;
        // A change first, so that there is a wallpaper, a change time and an index for the panic
        // to act on.
        window.btChangeNow_Click();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("one.bmp"));
        const qint64 lastChange = window.Session().LastChangeTime();
        const auto lastIndex = window.State().LastIndex;
        QVERIFY(window.Timer1->isActive());

        window.cSysTray1_MouseDown(cSysTray::LeftButton);
        QCOMPARE(ReadCurrentWallpaper(), QString());
        QCOMPARE(window.lbName->text(), QString());
        QCOMPARE(window.cSysTray1->traytip(), platform::ApplicationTitle());
        // Panic stops the timer but must leave the change time and the index exactly as the last
        // change left them.
        QVERIFY(!window.Timer1->isActive());
        QCOMPARE(window.Session().LastChangeTime(), lastChange);
        QCOMPARE(window.State().LastIndex, lastIndex);
        // The window stays enabled, so no change is left under way.
        QVERIFY(window.isEnabled());
    }

    void clicksIgnoredWhileSettingsOpen_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(cSysTray::LeftButton);
        QTest::newRow("right") << int(cSysTray::RightButton);
    }
    void clicksIgnoredWhileSettingsOpen()
    {
        QFETCH(int, button);
        const QString folder = testutils::freshFolder(QStringLiteral("ignored"));
        makePicture(folder, QStringLiteral("one.bmp"));
        storeFolderSet(folder);
        testutils::writeStore(SectionSettings, QStringLiteral("TrayIconClick"), QStringLiteral("1"));
        frmMain window;
        // SettingsOpen is set directly, without the dialog, so only the guard in the click handler
        // is tested.
        window.State().SettingsOpen = true;
        window.cSysTray1_MouseDown(button);
        QVERIFY(!window.mnPopup->isVisible());
        // Only the placeholder remains, so the right click did not fill the menu.
        QCOMPARE(window.mnPicList.size(), 1);
        QCOMPARE(ReadCurrentWallpaper(), QString());
        // Cleared again before the window is destroyed.
        window.State().SettingsOpen = false;
    }

    void periodElapsedInWholeSeconds_data()
    {
        QTest::addColumn<double>("minutes");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<bool>("due");
        // The period is minutes × 60'000 ms: 0.5 gives 30'000, so 29'999 is one millisecond short.
        QTest::newRow("0.5 at 29.999 s") << 0.5 << qint64(29'999) << false;
        QTest::newRow("0.5 at 30 s") << 0.5 << qint64(30'000) << true;
        QTest::newRow("0.1 at 6 s") << 0.1 << qint64(6'000) << true;
        // 1439.5 × 60'000 = 86'370'000, so this is one millisecond short.
        QTest::newRow("1439.5 just before") << 1439.5 << qint64(86'369'999) << false;
        QTest::newRow("1439.5 reached") << 1439.5 << qint64(86'370'000) << true;
        // A day or more fires too: the period is not taken modulo one day.
        QTest::newRow("1440 reached") << 1440.0 << qint64(86'400'000) << true;
        // 3600 minutes is 216'000'000 ms, and the next row is one whole second short.
        QTest::newRow("3600 reached") << 3600.0 << qint64(216'000'000) << true;
        QTest::newRow("3600 not yet") << 3600.0 << qint64(215'999'000) << false;
    }
    void periodElapsedInWholeSeconds()
    {
        QFETCH(double, minutes);
        QFETCH(qint64, elapsedMs);
        QFETCH(bool, due);
        // A nonzero start shows that only the difference between the two times counts.
        const qint64 start = 5'000'000;
        QCOMPARE(PeriodElapsed(minutes, start, start + elapsedMs), due);
    }

    void tickChangesOncePerInterval()
    {
        const QString folder = storeTwoPictureSet(QStringLiteral("tick"), 1);
        FakeClock clock;
        // All change timing reads this clock in place of the real one.
        frmMain window(nullptr, clock.function());
        window.txInterval->setText(QStringLiteral("0.5"));
        window.ckPeriodicChange->setChecked(true);
        // Ticking the box starts the period, so LastChangeTime is the clock at that moment.
        const qint64 checkedAt = clock.now;
        QCOMPARE(window.Session().LastChangeTime(), checkedAt);

        clock.now = checkedAt + 29'999;
        window.Timer1_Timer();
        QCOMPARE(ReadCurrentWallpaper(), QString());
        clock.now = checkedAt + 30'000;
        window.Timer1_Timer();
        // Order 1 is by name, so a.bmp comes first.
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        // The period restarts at the change, so the next change is due at checkedAt + 60'000.
        QCOMPARE(window.Session().LastChangeTime(), clock.now);
        // 200 ms into the new period, so the tick must not change.
        clock.now += 200;
        window.Timer1_Timer();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        clock.now = checkedAt + 60'000;
        window.Timer1_Timer();
        // Exactly one period after the first change, b.bmp follows a.bmp.
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));

        // Switched off, or with an interval below 0.1, nothing happens.
        window.txInterval->setText(QStringLiteral("0.05"));
        clock.now += 3'600'000;
        window.Timer1_Timer();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
        // The interval is valid again, so only the unticked box accounts for the next unchanged
        // tick.
        window.txInterval->setText(QStringLiteral("0.5"));
        window.ckPeriodicChange->setChecked(false);
        clock.now += 3'600'000;
        window.Timer1_Timer();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
    }

    // The tray's pause item is the periodic-change box the other way up: checking it unticks
    // the box, stores the switch and stops the ticks changing; unchecking resumes with a
    // full period from then on.
    void pauseItemMirrorsPeriodicChange()
    {
        storeTwoPictureSet(QStringLiteral("pause"), OrderName);
        FakeClock clock;
        frmMain window(nullptr, clock.function());
        window.txInterval->setText(QStringLiteral("1"));
        window.ckPeriodicChange->setChecked(true);
        QVERIFY(!window.mnPause->isChecked());

        // Triggering toggles the item's check, and the box and the stored setting follow it the
        // opposite way.
        window.mnPause->trigger();
        QVERIFY(window.mnPause->isChecked());
        QVERIFY(!window.ckPeriodicChange->isChecked());
        QVERIFY(!PeriodicChangeSetting());
        // An hour passes while paused, and the tick must still not change.
        clock.now += 3'600'000;
        window.Timer1_Timer();
        QCOMPARE(ReadCurrentWallpaper(), QString());

        window.mnPause->trigger();
        QVERIFY(!window.mnPause->isChecked());
        QVERIFY(window.ckPeriodicChange->isChecked());
        QVERIFY(PeriodicChangeSetting());
        // Resuming restarts the period at the current clock, so a tick at the same moment is not
        // due.
        window.Timer1_Timer();
        QCOMPARE(ReadCurrentWallpaper(), QString());
        // A full 1-minute period after resuming, the first picture in name order is shown.
        clock.now += 60'000;
        window.Timer1_Timer();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));

        // The box clicked in the window moves the item too, and a later start's --pause
        // moves both.
        window.ckPeriodicChange->setChecked(false);
        QVERIFY(window.mnPause->isChecked());
        window.ckPeriodicChange->setChecked(true);
        // The session's setter, the path a later start's --pause takes, updates both the box and
        // the item without the window being touched.
        window.Session().SetPeriodicChange(false);
        QVERIFY(!window.ckPeriodicChange->isChecked());
        QVERIFY(window.mnPause->isChecked());
    }

    // Back in the tray menu shows the wallpaper shown before.
    void previousItemGoesBack()
    {
        storeTwoPictureSet(QStringLiteral("previous"), OrderName);
        frmMain window;
        // Two changes in name order show a.bmp and then b.bmp.
        window.mnChangeNow->trigger();
        window.mnChangeNow->trigger();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
        window.mnPrevious->trigger();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        QCOMPARE(window.lbName->text(), QStringLiteral("a"));
    }

    // この壁紙を表示しない: the picture shown now goes at once and no longer shows in the
    // picture menu; the file stays.
    void excludeItemTakesThePictureOut()
    {
        const QString folder = storeTwoPictureSet(QStringLiteral("exclude"), OrderName);
        frmMain window;
        window.mnChangeNow->trigger();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        window.mnExclude->trigger();
        // The next picture replaces the excluded one at once.
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
        QVERIFY(QFile::exists(folder + QStringLiteral("a.bmp")));
        // Refilling the menu from the list leaves out the excluded picture.
        window.FillPictureMenuFromList();
        QCOMPARE(captions(window), QStringList{QStringLiteral("b|.bmp")});
    }

    // A desktop that did not take the picture: the tray says so once, in Japanese, with what
    // failed; the same failure again shows nothing more.
    void desktopFailureShownFromTheTray()
    {
        storeTwoPictureSet(QStringLiteral("refused"), OrderName);
        // A Gnome desktop whose runner refuses, so every apply ends with exit code 1.
        AppSession::Options options;
        options.desktop = std::make_unique<platform::DesktopService>(
            platform::DesktopKind::Gnome, std::make_unique<RefusingRunner>());
        // The pointer is taken before options, holding the unique_ptr, is moved into the session.
        // It is used later to wait for the apply.
        platform::DesktopService *desktop = options.desktop.get();
        AppSession session(std::move(options));
        frmMain window(session);
        QCOMPARE(window.cSysTray1->messagesShown(), 0);

        window.mnChangeNow->trigger();
        // Polled for up to 10 s while the refused apply comes back.
        QTRY_COMPARE_WITH_TIMEOUT(window.cSysTray1->messagesShown(), 1, 10000);
        QCOMPARE(window.cSysTray1->lastMessage(),
                 QStringLiteral("デスクトップが壁紙を受け付けませんでした（gsettings が終了コード 1 を返しました）。"));
        // The name shows what the profile records, whatever the desktop did.
        QCOMPARE(window.lbName->text(), QStringLiteral("a"));

        // The same failure a second time.
        window.mnChangeNow->trigger();
        // Waits until the apply ends, then runs events so any message would already be counted.
        QVERIFY2(desktop->WaitForIdle(10000), "the desktop apply did not end");
        QCoreApplication::processEvents();
        // The profile still moves on to b.bmp although the desktop refused.
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
        QCOMPARE(window.cSysTray1->messagesShown(), 1);
    }

    void tickWithoutPictureRestartsPeriod()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("empty"));
        storeFolderSet(folder);
        FakeClock clock;
        frmMain window(nullptr, clock.function());
        window.txInterval->setText(QStringLiteral("1"));
        window.ckPeriodicChange->setChecked(true);
        // One full period on an empty set, so the tick is due but finds no picture.
        clock.now += 60'000;
        window.Timer1_Timer();
        // The period still restarts at the tick, so the next try waits a full interval.
        QCOMPARE(window.Session().LastChangeTime(), clock.now);
        QVERIFY(window.isEnabled());
    }

    void tickDoesNothingWhileBusyOrSettingsOpen()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("busy"));
        makePicture(folder, QStringLiteral("a.bmp"));
        storeFolderSet(folder);
        FakeClock clock;
        frmMain window(nullptr, clock.function());
        window.txInterval->setText(QStringLiteral("1"));
        window.ckPeriodicChange->setChecked(true);
        const qint64 checkedAt = clock.now;
        // Two minutes past a 1-minute period, so every tick below is due.
        clock.now += 120'000;

        window.State().SettingsOpen = true;
        // An unchanged BlinkPhase shows that the tick returned before doing any of its work, not
        // only before the change.
        const int phase = window.BlinkPhase();
        window.Timer1_Timer();
        QCOMPARE(window.BlinkPhase(), phase);
        QCOMPARE(window.Session().LastChangeTime(), checkedAt);
        window.State().SettingsOpen = false;

        // A change under way (the window disabled): the tick leaves the period alone.
        window.setEnabled(false);
        // Due, yet the tick must neither change nor restart the period.
        window.Timer1_Timer();
        QCOMPARE(window.Session().LastChangeTime(), checkedAt);
        QCOMPARE(ReadCurrentWallpaper(), QString());
        window.setEnabled(true);

        // With both guards off, the same due tick changes.
        window.Timer1_Timer();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
    }

    void settingsButtonStopsTimerWhileOpen()
    {
        frmMain window;
        bool activeWhileOpen = true;
        bool settingsOpen = false;
        // Queued before the modal dialog opens. It runs inside the dialog's event loop, records
        // the state there and closes the dialog so that btSettings_Click returns.
        QTimer::singleShot(0, [&] {
            auto *dialog = QApplication::activeModalWidget();
            activeWhileOpen = window.Timer1->isActive();
            settingsOpen = window.State().SettingsOpen;
            if (dialog)
                dialog->close();
        });
        window.btSettings_Click();
        QVERIFY(!activeWhileOpen);
        QVERIFY(settingsOpen);
        // Once the dialog has closed, the timer runs again and SettingsOpen is cleared.
        QVERIFY(window.Timer1->isActive());
        QVERIFY(!window.State().SettingsOpen);
    }
};

// Creates the application object and runs every private slot in declaration order.
QTEST_MAIN(TestMainTray)
#include "test_maintray.moc"
