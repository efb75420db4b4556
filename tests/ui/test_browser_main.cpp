// SPDX-License-Identifier: MIT
// The browser from the main window's side: opening it, the two windows excluding each other,
// the blinking from the main window's timer, setting a wallpaper.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "engine/wallpaper.h"
#include "main_fixtures.h"
#include "ui/browser/frmthumbnail.h"
#include "ui/main/frmmain.h"
#include "ui/settings/frmsettings.h"

using namespace mainfixtures;

class TestBrowserMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        clearProfile();
        storeNotFirstRun();
        const QString folder = testutils::freshFolder(QStringLiteral("pictures"));
        makePicture(folder, QStringLiteral("a.bmp"), Qt::red);
        makePicture(folder, QStringLiteral("b&c.bmp"), Qt::green);
        makePicture(folder, QStringLiteral("d.jpg"), Qt::blue);
        storeFolderSet(folder, 1);
    }

    void buttonOpensAndHidesMain()
    {
        frmMain window;
        window.ShowMainWindow();
        QVERIFY(window.isVisible());
        window.btBrowse->click();
        QTRY_VERIFY(window.Browser() && window.Browser()->ListLoaded);
        QVERIFY(!window.isVisible());
        QVERIFY(window.State().BrowserOpen);
        QCOMPARE(window.Browser()->ThumbnailCount(), 3);
        // Opening again brings the same window forward.
        frmThumbnail *first = window.Browser();
        window.openThumbnailBrowser();
        QCOMPARE(window.Browser(), first);

        // Showing the main window closes the browser.
        window.ShowMainWindow();
        QTRY_VERIFY(!window.Browser());
        QVERIFY(!window.State().BrowserOpen);
    }

    // From the tray menu; the wallpaper shown is selected; Enter sets the picture with "&".
    void trayItemOpensAndEnterSets()
    {
        frmMain window;
        window.mnBrowseThumbnail->trigger();
        QTRY_VERIFY(window.Browser() && window.Browser()->ListLoaded);
        QTRY_VERIFY(!window.State().ThumbnailsLoading);
        QTest::keyClick(window.Browser()->picFocus, Qt::Key_Right);
        QTest::keyClick(window.Browser()->picFocus, Qt::Key_Return);
        QCOMPARE(ReadCurrentWallpaper(), QStringLiteral("b&c.bmp"));
        QTRY_VERIFY(!window.Browser());
        QVERIFY(!window.isVisible());
        QVERIFY(window.Timer1->isActive());

        // Opened again: the wallpaper shown is the one selected.
        window.mnBrowseThumbnail->trigger();
        QTRY_VERIFY(window.Browser() && window.Browser()->ListLoaded);
        QTRY_VERIFY(!window.State().ThumbnailsLoading);
        // Everything fits: the grid pass selects the first after all, as written.
        QCOMPARE(int(window.State().SelectedThumbnail), 0);
        window.Browser()->close();
        QTRY_VERIFY(!window.Browser());
    }

    // A grid pass runs with the main window's timer off, whatever selects or sets a wallpaper
    // meanwhile (the periodic change must not fire in the middle of it); its end turns it on.
    void timerOffDuringPass()
    {
        frmMain window;
        window.openThumbnailBrowser();
        QTRY_VERIFY(window.Browser() && window.Browser()->ListLoaded);
        QTRY_VERIFY(!window.State().ThumbnailsLoading);
        QVERIFY(window.Timer1->isActive());

        // Everything is loaded: the pass ends as soon as the loader reports, not before.
        window.Browser()->RefreshThumbnailGrid();
        QVERIFY(window.State().ThumbnailsLoading);
        QVERIFY(!window.Timer1->isActive());
        // What a wallpaper set from a strip does to the timer.
        window.EnableTimer();
        QVERIFY(!window.Timer1->isActive());
        QTRY_VERIFY(!window.State().ThumbnailsLoading);
        QVERIFY(window.Timer1->isActive());
        window.Browser()->close();
        QTRY_VERIFY(!window.Browser());
        QVERIFY(window.Timer1->isActive());
    }

    // The settings dialog may change the set the browser shows: opening it closes the browser,
    // whichever way it opens (here a later start's request).
    void settingsCloseTheBrowser()
    {
        frmMain window;
        window.openThumbnailBrowser();
        QTRY_VERIFY(window.Browser() && window.Browser()->ListLoaded);
        bool browserShownWithDialog = true;
        bool dialogSeen = false;
        QTimer::singleShot(100, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            dialogSeen = qobject_cast<frmSettings *>(dialog) != nullptr;
            browserShownWithDialog = (window.Browser() && window.Browser()->isVisible())
                                     || window.State().BrowserOpen;
            if (dialog)
                dialog->close();
        });
        QCOMPARE(window.HandleRequest(platform::InstanceRequest::Settings),
                 platform::InstanceReply::Done);
        QTRY_VERIFY(dialogSeen);
        QTRY_VERIFY(!window.State().SettingsOpen);
        QVERIFY(!browserShownWithDialog);
        QTRY_VERIFY(!window.Browser());
        QVERIFY(window.Timer1->isActive());
    }

    // The frame shows on one tick of the main window's timer in three.
    void frameBlinksWithTimer()
    {
        frmMain window;
        window.openThumbnailBrowser();
        QTRY_VERIFY(window.Browser() && window.Browser()->ListLoaded);
        QTRY_VERIFY(!window.State().ThumbnailsLoading);
        window.Timer1->stop();
        QString pattern;
        for (int tick = 0; tick < 6; ++tick) {
            window.Timer1_Timer();
            pattern += window.Browser()->SelectFrameShown() ? QLatin1Char('x') : QLatin1Char('.');
        }
        QVERIFY2(pattern == "x..x.." || pattern == ".x..x." || pattern == "..x..x", qPrintable(pattern));
        window.Browser()->close();
    }
};

QTEST_MAIN(TestBrowserMain)
#include "test_browser_main.moc"
