// SPDX-License-Identifier: MIT
// The browser from the main window's side: opening it, the two windows excluding each other,
// the blinking from the main window's timer, setting a wallpaper.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/appsession.h"
#include "engine/wallpaper.h"
#include "heldsetread.h"
#include "jobgate.h"
#include "main_fixtures.h"
#include "sources/picturelist.h"
#include "ui/browser/frmthumbnail.h"
#include "ui/main/frmmain.h"
#include "ui/settings/frmsettings.h"

using namespace mainfixtures;

namespace {

// Counts the ticks of a 50 ms timer and the longest time between two of them (from its start):
// the interface thread stood still for at least that long.
class TickWatch
{
public:
    TickWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++ticks;
            longestGap = LongestGap();
            m_sinceLast.restart();
        });
        m_sinceLast.start();
        m_timer.start(50);
    }
    int ticks = 0;

    // Up to now: a thread that stood still until just now has not ticked since.
    qint64 LongestGap() const { return std::max(longestGap, m_sinceLast.elapsed()); }

private:
    qint64 longestGap = 0;
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
};

} // namespace

class TestBrowserMain : public QObject
{
    Q_OBJECT
    // The current set's folder, with three pictures.
    QString folder;

private Q_SLOTS:
    void init()
    {
        clearProfile();
        storeNotFirstRun();
        folder = testutils::freshFolder(QStringLiteral("pictures"));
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

    // A set whose folder stops answering: opening the browser holds up only the listing. The
    // window comes up within the bound, says in its grid that the folder does not answer, and
    // the interface thread keeps turning meanwhile; once the folder answers again, the next
    // opening lists the pictures.
    void aFolderThatDoesNotAnswerLeavesTheBrowserAnswering()
    {
        // A thumbnail kept from an earlier opening.
        makePicture(folder, QStringLiteral("a.TMN"));
        AppSession::Options options;
        options.setAnswerMs = 1000;
        AppSession session(std::move(options));
        frmMain window(session);
        // Held far longer than the session waits; released by the test.
        HeldSetRead held(QStringLiteral("list"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not answer within 1000 ms")));
        QElapsedTimer clock;
        clock.start();
        {
            const TickWatch watch;
            window.openThumbnailBrowser();
            QVERIFY2(QTest::qWaitFor([&] { return window.Browser() && window.Browser()->ListLoaded; }, 10000),
                     "the browser built no list within 10 s");
            const qint64 took = clock.elapsed();
            QVERIFY2(held.Gate().Arrived() == 1, "the listing never reached the folder");
            const qint64 gap = watch.LongestGap();
            QVERIFY2(gap < 500,
                     qPrintable(QStringLiteral("the interface thread stood still for %1 ms while the browser "
                                               "opened (%2 ticks in %3 ms)")
                                    .arg(gap).arg(watch.ticks).arg(took)));
            QVERIFY2(took >= 900 && took < 3000, qPrintable(QStringLiteral("opened after %1 ms").arg(took)));
        }
        frmThumbnail *browser = window.Browser();
        QCOMPARE(browser->grid->Notice(), QStringLiteral("フォルダーが応答しません。"));
        QCOMPARE(browser->ThumbnailCount(), 0);
        // Nothing to save into, nor to delete from, a folder that does not answer.
        QTRY_VERIFY(!window.State().ThumbnailsLoading);
        QVERIFY(!browser->ckSaveThumbnail->isEnabled());
        QVERIFY(!window.ChangeRunning());

        // While the read still hangs, another opening is told so at once.
        browser->close();
        QTRY_VERIFY(!window.Browser());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("an earlier read still waits")));
        clock.restart();
        window.openThumbnailBrowser();
        QVERIFY2(QTest::qWaitFor([&] { return window.Browser() && window.Browser()->ListLoaded; }, 10000),
                 "the browser built no list within 10 s");
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(window.Browser()->grid->Notice(), QStringLiteral("フォルダーが応答しません。"));
        window.Browser()->close();
        QTRY_VERIFY(!window.Browser());

        // The folder answers again.
        held.Release();
        QTRY_VERIFY2_WITH_TIMEOUT(session.SetFolderAnswering(), "the hung read never came back", 5000);
        window.openThumbnailBrowser();
        QTRY_VERIFY(window.Browser() && window.Browser()->ListLoaded);
        QTRY_VERIFY(!window.State().ThumbnailsLoading);
        QCOMPARE(window.Browser()->ThumbnailCount(), 3);
        QCOMPARE(window.Browser()->grid->Notice(), QString());
        // The cache file found by the same read turns the cache on.
        QVERIFY(window.Browser()->ckSaveThumbnail->isChecked());
        QVERIFY(window.Browser()->ckSaveThumbnail->isEnabled());
        window.Browser()->close();
        QTRY_VERIFY(!window.Browser());
    }

    // Unchecking 一覧イメージを保存 in a folder that stops answering: the look for cache files
    // is given up within the bound, nothing is asked, the files stay and the cache stays on;
    // once the folder answers, the same click asks and deletes.
    void cacheDeletionInAFolderThatDoesNotAnswer()
    {
        makePicture(folder, QStringLiteral("a.TMN"));
        AppSession::Options options;
        options.setAnswerMs = 1000;
        AppSession session(std::move(options));
        frmMain window(session);
        window.openThumbnailBrowser();
        QTRY_VERIFY(window.Browser() && window.Browser()->ListLoaded);
        QTRY_VERIFY(!window.State().ThumbnailsLoading);
        frmThumbnail *browser = window.Browser();
        QVERIFY(browser->ckSaveThumbnail->isChecked());
        QStringList questions;
        browser->Ask = [&questions](const QString &question) {
            questions << question;
            return true;
        };

        HeldSetRead held(QStringLiteral("cache files"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not answer within 1000 ms")));
        QElapsedTimer clock;
        clock.start();
        {
            const TickWatch watch;
            browser->ckSaveThumbnail->click();
            const qint64 took = clock.elapsed();
            const qint64 gap = watch.LongestGap();
            QCOMPARE(held.Gate().Arrived(), 1);
            QVERIFY2(gap < 500, qPrintable(QStringLiteral("the interface thread stood still for %1 ms "
                                                          "(%2 ticks in %3 ms)").arg(gap).arg(watch.ticks).arg(took)));
            QVERIFY2(took >= 900 && took < 3000, qPrintable(QStringLiteral("answered after %1 ms").arg(took)));
        }
        QCOMPARE(questions, QStringList{});
        QVERIFY(browser->ckSaveThumbnail->isChecked());
        QVERIFY(QFile::exists(folder + QStringLiteral("a.TMN")));
        QVERIFY(browser->isEnabled());

        held.Release();
        QTRY_VERIFY2_WITH_TIMEOUT(session.SetFolderAnswering(), "the hung read never came back", 5000);
        browser->ckSaveThumbnail->click();
        QCOMPARE(questions, QStringList{QStringLiteral("一覧イメージを ") + folder + QStringLiteral(" から削除しますか？")});
        QVERIFY(!browser->ckSaveThumbnail->isChecked());
        QVERIFY(!QFile::exists(folder + QStringLiteral("a.TMN")));
        browser->close();
        QTRY_VERIFY(!window.Browser());
    }
};

QTEST_MAIN(TestBrowserMain)
#include "test_browser_main.moc"
