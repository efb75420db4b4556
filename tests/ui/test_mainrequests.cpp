// SPDX-License-Identifier: MIT
// Requests of later starts, the focus across a change, and where message boxes appear.
#include <future>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "core/settings.h"
#include "engine/wallpaper.h"
#include "engine/wallpaperdecode.h"
#include "main_fixtures.h"
#include "platform/instancechannel.h"
#include "platform/paths.h"
#include "testutils.h"
#include "ui/browser/frmthumbnail.h"
#include "ui/main/frmmain.h"
#include "ui/main/messageboxes.h"
#include "ui/settings/frmsettings.h"

using namespace mainfixtures;
using platform::InstanceReply;
using platform::InstanceRequest;

// Registers the request enum with the meta-type system, which QTest::addColumn and QFETCH need
// before they can carry InstanceRequest values in the data-driven tests below.
Q_DECLARE_METATYPE(InstanceRequest)

namespace {

// Three pictures in name order, the program started before (hidden).
QString storeThreePictures()
{
    // The tests rely on the name order a, b, c: the first change shows a.bmp, the next b.bmp, and
    // requestActs points PanicFile at c.bmp.
    const QString folder = testutils::freshFolder(QStringLiteral("three"));
    for (const char *name : {"a.bmp", "b.bmp", "c.bmp"})
        makePicture(folder, QString::fromLatin1(name));
    storeFolderSet(folder, 1);
    storeNotFirstRun();
    return folder;
}

// Sends a request word over the instance socket from a worker thread while this thread keeps
// running the event loop, so the frmMain in this same process can accept and answer it; calling
// SendInstanceRequest here directly would block the loop that must serve it, up to its 5000 ms
// limit.
platform::SendResult sendWhileServing(const QString &word)
{
    auto answer = std::async(std::launch::async, [word] {
        return platform::SendInstanceRequest(platform::InstanceSocketPath(), word, 5000);
    });
    // Polls with a zero wait and short qWait slices instead of calling get() at once, because
    // get() would block the event loop until the reply came.
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    // The future is ready by now, so get() returns the result at once.
    return answer.get();
}

// Shows the window as the user has it: active, with the focus inside.
bool showActive(frmMain &window)
{
    window.ShowMainWindow();
    // Activation is asked for explicitly; the QVERIFY callers fail if qWaitForWindowActive does
    // not see the window become active in time.
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

// Tests how frmMain answers requests from later starts, by direct calls and over the socket, and
// where focus and message boxes end up; each test builds its own window on a profile cleared in
// init.
class TestMainRequests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // As main does, before anything decodes.
    void initTestCase() { InstallDecodeLimits(); }

    void init()
    {
        // Runs before each test so the sets, settings and wallpaper stored by one test cannot leak
        // into the next.
        clearProfile();
    }

    // Each row gives the request, whether the main window must end up visible, and the wallpaper
    // name expected afterwards; an empty name means none was set.
    void requestActs_data()
    {
        QTest::addColumn<InstanceRequest>("request");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("wallpaper");
        QTest::newRow("show") << InstanceRequest::Show << true << QString();
        // The browser opens and keeps the main window hidden.
        QTest::newRow("browse") << InstanceRequest::Browse << false << QString();
        QTest::newRow("next") << InstanceRequest::Next << false << QStringLiteral("a.bmp");
        QTest::newRow("panic") << InstanceRequest::Panic << false << QStringLiteral("c.bmp");
    }
    void requestActs()
    {
        QFETCH(InstanceRequest, request);
        QFETCH(bool, shown);
        QFETCH(QString, wallpaper);
        const QString folder = storeThreePictures();
        // Points the panic picture at the last of the three, so Panic is told apart from Next,
        // which shows a.bmp.
        testutils::writeStore(SectionSettings, QStringLiteral("PanicFile"), folder + QStringLiteral("c.bmp"));
        frmMain window;
        QVERIFY(window.Started());
        QVERIFY(!window.isVisible());
        // HandleRequest answers at once; its effects are checked with QTRY because they may come
        // through the event loop afterwards.
        QCOMPARE(window.HandleRequest(request), InstanceReply::Done);
        QTRY_COMPARE(window.isVisible(), shown);
        QTRY_COMPARE(ReadCurrentWallpaper(), wallpaper);
        if (request == InstanceRequest::Browse) {
            // The browser is closed only once its list has loaded, then Browser() is expected to
            // go back to null.
            QTRY_VERIFY(window.Browser() && window.Browser()->ListLoaded);
            window.Browser()->close();
            QTRY_VERIFY(!window.Browser());
        }
        // Panic also stops the periodic change, as the tray's panic does.
        QCOMPARE(window.Timer1->isActive(), request != InstanceRequest::Panic);
    }

    void settingsRequestOpensTheDialog()
    {
        storeThreePictures();
        frmMain window;
        QString title;
        // Armed before the request because the settings dialog is modal; the timer fires inside
        // its loop, records the title and closes it.
        QTimer::singleShot(200, [&] {
            if (auto *dialog = QApplication::activeModalWidget()) {
                title = dialog->windowTitle();
                dialog->close();
            }
        });
        QCOMPARE(window.HandleRequest(InstanceRequest::Settings), InstanceReply::Done);
        QTRY_COMPARE(title, QStringLiteral("その他の設定"));
        // SettingsOpen is expected to drop back once the dialog has closed.
        QTRY_VERIFY(!window.State().SettingsOpen);
    }

    void quitRequestEndsTheProgram()
    {
        storeThreePictures();
        frmMain window;
        window.ShowMainWindow();
        QVERIFY(window.isVisible());
        QCOMPARE(window.HandleRequest(InstanceRequest::Quit), InstanceReply::Done);
        QTRY_VERIFY(window.ExitRequested());
        QTRY_VERIFY(!window.isVisible());
    }

    // raisesSettings is true just for Show and Settings, the two requests answered Done while the
    // settings dialog is open; every other request is Busy.
    void refusedWhileBusy_data()
    {
        QTest::addColumn<InstanceRequest>("request");
        QTest::addColumn<bool>("raisesSettings");
        QTest::newRow("show") << InstanceRequest::Show << true;
        QTest::newRow("next") << InstanceRequest::Next << false;
        QTest::newRow("panic") << InstanceRequest::Panic << false;
        QTest::newRow("browse") << InstanceRequest::Browse << false;
        QTest::newRow("settings") << InstanceRequest::Settings << true;
        QTest::newRow("quit") << InstanceRequest::Quit << false;
    }
    void refusedWhileBusy()
    {
        QFETCH(InstanceRequest, request);
        QFETCH(bool, raisesSettings);
        storeThreePictures();
        frmMain window;
        // The settings dialog is open: the request is refused, as a tray click is ignored;
        // only asking to see the program brings the dialog up (there is none open here).
        window.State().SettingsOpen = true;
        QCOMPARE(window.HandleRequest(request),
                 raisesSettings ? InstanceReply::Done : InstanceReply::Busy);
        QTest::qWait(50);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.Browser());
        // Cleared again so that in the second phase only the running change can cause the refusal.
        window.State().SettingsOpen = false;
        // A change is running.
        window.BeginChange();
        // While a change runs, every request in the table is Busy, including Show and Settings.
        QCOMPARE(window.HandleRequest(request), InstanceReply::Busy);
        window.EndChange();
        QTest::qWait(50);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.ExitRequested());
        // An empty wallpaper shows that neither refused Next nor refused Panic acted in either
        // phase.
        QCOMPARE(ReadCurrentWallpaper(), QString());
    }

    // A later start that asks to see the program while the settings dialog is open finds the
    // dialog in front with the focus; what would act on the program stays refused.
    void settingsDialogRaisedByShowRequests_data()
    {
        QTest::addColumn<InstanceRequest>("request");
        QTest::newRow("plain launch") << InstanceRequest::Show;
        QTest::newRow("--settings") << InstanceRequest::Settings;
    }
    void settingsDialogRaisedByShowRequests()
    {
        QFETCH(InstanceRequest, request);
        storeThreePictures();
        frmMain window;
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        QWidget *dialog = nullptr;
        // Each flag starts at the opposite of the value asserted later, so if the timer finds no
        // dialog and returns early the checks fail instead of passing by default.
        bool otherActive = false, activeBefore = true, activeAfter = false;
        InstanceReply reply = InstanceReply::Unknown;
        QList<InstanceReply> others;
        bool visibleAfter = false;
        // Runs inside the modal loop of the settings dialog opened by btSettings_Click below.
        QTimer::singleShot(100, [&] {
            dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            // Another window took the focus meanwhile.
            other.show();
            other.activateWindow();
            otherActive =
                QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 2000);
            // Confirms the other window really took the focus from the dialog, so a later active
            // dialog can only come from the request.
            activeBefore = QApplication::activeWindow() == dialog;
            reply = window.HandleRequest(request);
            activeAfter = QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; },
                                          2000);
            // With the dialog still open, each request that would act on the program must be
            // refused; the four replies are compared with four Busy values below.
            for (InstanceRequest other : {InstanceRequest::Next, InstanceRequest::Panic,
                                          InstanceRequest::Browse, InstanceRequest::Quit})
                others.append(window.HandleRequest(other));
            QTest::qWait(50);
            visibleAfter = dialog->isVisible();
            dialog->close();
        });
        // The checks after this call read only the values the timer recorded while the dialog was
        // open.
        window.btSettings_Click();
        QVERIFY(dialog);
        QVERIFY2(otherActive, "the other window never took the focus");
        QVERIFY(!activeBefore);
        QCOMPARE(reply, InstanceReply::Done);
        QVERIFY2(activeAfter, "the dialog did not come to the front");
        QVERIFY(visibleAfter);
        QCOMPARE(others, QList<InstanceReply>(4, InstanceReply::Busy));
        // Only the one dialog: no second one opened behind it, no main window, no browser.
        QTest::qWait(50);
        QVERIFY(!window.State().SettingsOpen);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.Browser());
        QVERIFY(!window.ExitRequested());
        QCOMPARE(ReadCurrentWallpaper(), QString());
    }

    void overTheSocket()
    {
        storeThreePictures();
        frmMain window;
        // The first window started in the process listens on the platform's instance socket path.
        QCOMPARE(window.ServerName(), platform::InstanceSocketPath());
        QCOMPARE(sendWhileServing(QStringLiteral("next")), platform::SendResult::Done);
        QTRY_COMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        QCOMPARE(sendWhileServing(QStringLiteral("show")), platform::SendResult::Done);
        QTRY_VERIFY(window.isVisible());
        // A word the program does not know comes back as Unknown rather than Busy or Done.
        QCOMPARE(sendWhileServing(QStringLiteral("format")), platform::SendResult::Unknown);
        window.State().SettingsOpen = true;
        QCOMPARE(sendWhileServing(QStringLiteral("next")), platform::SendResult::Busy);
        window.State().SettingsOpen = false;
        // Still a.bmp: the next refused while the dialog flag was set changed nothing.
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
    }

    void secondWindowDoesNotListen()
    {
        storeThreePictures();
        frmMain first;
        frmMain second;
        // A second window in the same process does not start or listen, so the request sent below
        // reaches only the first.
        QVERIFY(!second.Started());
        QVERIFY(second.ServerName().isEmpty());
        QCOMPARE(sendWhileServing(QStringLiteral("show")), platform::SendResult::Done);
        QTRY_VERIFY(first.isVisible());
        QVERIFY(!second.isVisible());
    }

    void spacePressedTwiceChangesTwice()
    {
        storeThreePictures();
        frmMain window;
        QVERIFY(showActive(window));
        // The change-now button holds the focus when the window is shown; the second press checks
        // it still does after the first change.
        QCOMPARE(QApplication::focusWidget(), window.btChangeNow);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        QCOMPARE(QApplication::focusWidget(), window.btChangeNow);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(ReadCurrentWallpaper(), QStringLiteral("b.bmp"));
    }

    void typingGoesOnAcrossAPeriodicChange()
    {
        storeThreePictures();
        qint64 now = 1'000'000;
        // The window reads time through this lambda, so advancing now moves its clock without
        // waiting.
        frmMain window(nullptr, [&] { return now; });
        QVERIFY(showActive(window));
        window.ckPeriodicChange->setChecked(true);
        QCOMPARE(QApplication::focusWidget(), window.txInterval);
        QTest::keyClicks(window.txInterval, QStringLiteral("1"));
        QCOMPARE(window.txInterval->text(), QStringLiteral("1"));
        now += 60'000;
        // Calling Timer1_Timer directly runs the tick at once after the clock has moved 60,000
        // ahead; the change must not take the focus away from the interval box.
        window.Timer1_Timer();
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("a.bmp"));
        // The digits typed next go on into the box, after the one already there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QCOMPARE(window.txInterval->text(), QStringLiteral("15"));
    }

    void messageBoxOverTheSettingsDialog()
    {
        // Two sets; choosing the empty one while the dialog is open warns.
        storeThreePictures();
        const QString empty = testutils::freshFolder(QStringLiteral("empty"));
        // Adds a second set named 空 whose spec points at an empty folder, so choosing it in the
        // dialog brings up a warning.
        testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("2"));
        testutils::writeStore(SectionFileSets, QStringLiteral("SetName2"), QStringLiteral("空"));
        testutils::writeStore(SectionFileSets, QStringLiteral("SetSpec2"), empty + QStringLiteral("*.bmp"));
        testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder2"), QStringLiteral("0"));
        frmMain window;
        QVERIFY(showActive(window));

        QWidget *dialog = nullptr;
        bool ownedByDialog = false;
        QPoint boxCentre, dialogCentre;
        int boxes = 0;
        int triesLeft = 100;
        // Held in a std::function so the lambda can schedule itself again: it retries every 20 ms,
        // at most 100 times, until a message box is the active modal widget.
        std::function<void()> answerBox = [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                if (--triesLeft > 0)
                    QTimer::singleShot(20, answerBox);
                return;
            }
            ++boxes;
            ownedByDialog = dialog && box->parentWidget() == dialog;
            boxCentre = box->frameGeometry().center();
            if (dialog)
                dialogCentre = dialog->frameGeometry().center();
            box->accept();
        };
        // Runs once the settings dialog's modal loop is going; answerBox is queued before the set
        // is changed so it is waiting when the warning's own loop starts.
        QTimer::singleShot(0, [&] {
            dialog = QApplication::activeModalWidget();
            auto *settings = qobject_cast<frmSettings *>(dialog);
            if (!settings)
                return;
            QTimer::singleShot(0, answerBox);
            settings->cmbFileSet->setCurrentIndex(1);
            settings->close();
        });
        window.btSettings_Click();
        QVERIFY(dialog);
        // Exactly one warning, and it belongs to the dialog rather than to the main window.
        QCOMPARE(boxes, 1);
        QVERIFY(ownedByDialog);
        // Centred on the dialog, far from the main window in the corner of the screen.
        QVERIFY2((boxCentre - dialogCentre).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("box %1,%2 dialog %3,%4")
                                .arg(boxCentre.x()).arg(boxCentre.y())
                                .arg(dialogCentre.x()).arg(dialogCentre.y())));
    }

    // A shown window owns the box and centres it even while disabled by a change; a hidden window
    // gives the box no parent and it centres on the primary screen's available area.
    void messageBoxPlace_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<bool>("overWindow");
        QTest::newRow("window in use") << true << true << true << true;
        QTest::newRow("window busy with a change") << true << false << true << true;
        QTest::newRow("window hidden") << false << true << false << false;
    }
    void messageBoxPlace()
    {
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        QFETCH(bool, owned);
        QFETCH(bool, overWindow);
        QWidget window;
        window.setGeometry(40, 60, 300, 200);
        if (shown) {
            window.show();
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // Disabled only after it has been shown and activated, as it is during a change.
        window.setEnabled(enabled);
        MessageBoxes messages(&window);
        QMessageBox *seen = nullptr;
        bool boxEnabled = false;
        QWidget *parent = nullptr;
        QPoint centre;
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!seen)
                return;
            boxEnabled = seen->isEnabled();
            parent = seen->parentWidget();
            centre = seen->frameGeometry().center();
            seen->accept();
        });
        messages.Warning(QStringLiteral("警告"));
        QVERIFY(seen);
        // A box can always be answered.
        QVERIFY(boxEnabled);
        QCOMPARE(parent, owned ? &window : nullptr);
        const QPoint expected = overWindow
            ? window.frameGeometry().center()
            : QGuiApplication::primaryScreen()->availableGeometry().center();
        // A tolerance of 4 pixels in Manhattan distance allows for rounding in the centring.
        QVERIFY2((centre - expected).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test, with
// init before each one.
QTEST_MAIN(TestMainRequests)
#include "test_mainrequests.moc"
