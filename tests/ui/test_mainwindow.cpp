// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QScopeGuard>
#include <QTest>

#include "app/appsession.h"
#include "core/settings.h"
#include "engine/wallpaper.h"
#include "engine/wallpaperdecode.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/winini.h"
#include "testutils.h"
#include "main_fixtures.h"
#include "ui/main/frmmain.h"
#include "ui/main/systray.h"

using namespace mainfixtures;

// Start-up, stored settings and interval checks of frmMain, each test starting from an empty
// profile.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // As main does, before anything decodes.
    void initTestCase() { InstallDecodeLimits(); }

    void init()
    {
        // There is no not-first-run mark here: tests that need a later start call storeNotFirstRun
        // themselves.
        clearProfile();
    }

    void firstRunShowsWindowBottomRightWithDefaults()
    {
        frmMain window;
        // Started is true for the instance that got through start-up.
        QVERIFY(window.Started());
        QVERIFY(window.isVisible());
        QCOMPARE(window.windowTitle(), platform::ApplicationTitle());
        QVERIFY(window.opOrder[0]->isChecked());
        QCOMPARE(window.CurrentOrder(), 0);
        // Defaults: random order and a 30-minute interval. Both boxes are off, so the interval
        // field is disabled.
        QCOMPARE(window.txInterval->text(), QStringLiteral("30"));
        QVERIFY(!window.txInterval->isEnabled());
        QVERIFY(!window.ckPeriodicChange->isChecked());
        QVERIFY(!window.ckStartupChange->isChecked());
        // A first run writes these defaults to the store.
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Order")), QStringLiteral("0"));
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Interval")), QStringLiteral("30"));
        // The built-in set (every bitmap of the pictures folder) is stored and current.
        QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("SetSpec1")),
                 platform::WindowsDir() + QStringLiteral("*.bmp"));
        QCOMPARE(window.State().SetFolder, platform::WindowsDir());
        QVERIFY(!window.State().SettingsOpen);
        QVERIFY(window.cSysTray1->intray());

        // Placed again once the window is framed on the screen.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // availableGeometry leaves out panels. QTRY because the frame is known only after the
        // window is mapped.
        QTRY_COMPARE(window.frameGeometry().bottomRight(), area.bottomRight());
    }

    void laterStartStaysHidden()
    {
        storeNotFirstRun();
        // Blank padding is trimmed, so the field shows 12.5.
        testutils::writeStore(SectionSettings, QStringLiteral("Interval"), QStringLiteral(" 12.5 "));
        // Timer Yes ticks the box, which enables the interval field.
        testutils::writeStore(SectionSettings, QStringLiteral("Timer"), QStringLiteral("Yes"));
        frmMain window;
        QVERIFY(window.Started());
        QVERIFY(!window.isVisible());
        QCOMPARE(window.txInterval->text(), QStringLiteral("12.5"));
        QVERIFY(window.ckPeriodicChange->isChecked());
        QVERIFY(window.txInterval->isEnabled());
        QVERIFY(window.cSysTray1->intray());
        QCOMPARE(window.cSysTray1->traytip(), platform::ApplicationTitle());
    }

    void secondInstanceStopsAtOnce()
    {
        storeNotFirstRun();
        // The first instance stays alive while the second is built, so the second finds it
        // running.
        frmMain first;
        QVERIFY(first.Started());
        frmMain second;
        QVERIFY(!second.Started());
        QVERIFY(!second.cSysTray1->intray());
        QVERIFY(!second.isVisible());
    }

    // A settings file far larger than any this program writes is set aside with one warning,
    // and the program starts as on a first run.
    void oversizedSettingsFileIsSetAside()
    {
        storeNotFirstRun();
        const QString store = testutils::configFile();
        {
            QFile file(store);
            QVERIFY(file.open(QIODevice::Append));
            // 2000 lines of about 1 KB, roughly 2 MB added to the store.
            const QByteArray line = "Filler=" + QByteArray(1000, 'x') + "\n";
            for (int i = 0; i < 2000; ++i)
                file.write(line);
        }
        // The size is taken before start, to check later that the file was moved whole.
        const qint64 size = QFileInfo(store).size();
        MessageBoxCatcher catcher;
        catcher.arm();
        frmMain window;
        QTRY_COMPARE(catcher.seen, 1);
        QCOMPARE(catcher.icon, QMessageBox::Warning);
        const QString prefix = QStringLiteral("設定ファイルが壊れているため、") + store + QStringLiteral(".broken-");
        const QString suffix = QStringLiteral(" に移して、既定の設定で起動します。");
        QVERIFY2(catcher.text.startsWith(prefix) && catcher.text.endsWith(suffix), qPrintable(catcher.text));
        // The moved path is the text between the fixed prefix and the suffix.
        const QString broken = catcher.text.mid(QStringLiteral("設定ファイルが壊れているため、").size()).chopped(suffix.size());
        // The same size shows the file was moved, not cut short or rewritten.
        QCOMPARE(QFileInfo(broken).size(), size);
        // Defaults: a first run shows the window.
        QVERIFY(window.isVisible());
        // The new store holds only defaults and stays under 4 KB.
        QVERIFY(QFileInfo(store).size() < 4096);
        QFile::remove(broken);
    }

    // A start with nothing new to store leaves the settings file as it was (same file, not
    // a rewritten copy).
    void startWithNothingNewWritesNothing()
    {
        storeNotFirstRun();
        storeFolderSet(testutils::freshFolder(QStringLiteral("unchanged")), 0);
        testutils::writeStore(SectionSettings, QStringLiteral("Interval"), QStringLiteral("30"));
        { frmMain first; }
        struct stat before{};
        QCOMPARE(::stat(QFile::encodeName(testutils::configFile()).constData(), &before), 0);
        { frmMain second; }
        struct stat after{};
        QCOMPARE(::stat(QFile::encodeName(testutils::configFile()).constData(), &after), 0);
        // The same inode shows the file was not replaced by a renamed copy, and the same
        // nanosecond mtime shows it was not written in place.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    // Temporary files of an interrupted run go once the one instance has started.
    void leftoversGoAtStart()
    {
        storeNotFirstRun();
        const QString work = platform::WorkFolder();
        // The first file is named as a leftover temporary file; kept.bmp lies in the same folder
        // and must survive.
        const QString leftover = work + QStringLiteral(".unlha-0badf00d.tmp");
        const QString kept = work + QStringLiteral("kept.bmp");
        for (const QString &path : {leftover, kept}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        frmMain window;
        QVERIFY(window.Started());
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(kept));
        QFile::remove(kept);
    }

    void damagedOrderSelectsFirstOption()
    {
        // 7 is outside the three options 0–2.
        testutils::writeStore(SectionSettings, QStringLiteral("Order"), QStringLiteral("7"));
        const QString folder = testutils::freshFolder(QStringLiteral("order"));
        // This set's default order is 2, by date.
        storeFolderSet(folder, 2);
        frmMain window;
        // The current set's default order wins over the stored order.
        QVERIFY(window.opOrder[2]->isChecked());
        // The stored order is rewritten to match the set.
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Order")), QStringLiteral("2"));
    }

    void orderOptionStoresOrder_data()
    {
        QTest::addColumn<int>("option");
        QTest::newRow("name") << 1;
        QTest::newRow("date") << 2;
        QTest::newRow("random") << 0;
    }
    void orderOptionStoresOrder()
    {
        QFETCH(int, option);
        storeNotFirstRun();
        frmMain window;
        window.show();
        // Start from another option so that every row changes the selection.
        window.opOrder[(option + 1) % 3]->setChecked(true);
        // A real mouse click, so the order is stored through the same path a user takes.
        QTest::mouseClick(window.opOrder[option], Qt::LeftButton);
        QVERIFY(window.opOrder[option]->isChecked());
        QCOMPARE(window.CurrentOrder(), option);
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Order")), QString::number(option));
    }

    void intervalValidation_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("accepted");
        // Accepted range 0.1 to 3600 minutes inclusive. Text after a leading number is accepted,
        // as the "  15 minutes" row shows.
        QTest::newRow("3600.5") << "3600.5" << false;
        QTest::newRow("0.05") << "0.05" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("text") << "abc" << false;
        QTest::newRow("3600") << "3600" << true;
        QTest::newRow("0.1") << "0.1" << true;
        QTest::newRow("leading blanks") << "  15 minutes" << true;
    }
    void intervalValidation()
    {
        QFETCH(QString, interval);
        QFETCH(bool, accepted);
        frmMain window; // first run: shown
        QVERIFY(window.isVisible());
        window.txInterval->setText(interval);
        // Editing stores the trimmed text at once, before OK checks it.
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Interval")), interval.trimmed());

        MessageBoxCatcher catcher;
        catcher.arm();
        QTest::mouseClick(window.btOK, Qt::LeftButton);
        if (accepted) {
            QVERIFY(!window.isVisible());
            QCOMPARE(catcher.seen, 0);
            // An accepted value stays in the field as typed, blanks and words included.
            QCOMPARE(window.txInterval->text(), interval);
        } else {
            QCOMPARE(catcher.seen, 1);
            QCOMPARE(catcher.text, QStringLiteral("時間間隔の値が不正です"));
            QCOMPARE(catcher.icon, QMessageBox::Warning);
            QVERIFY(window.isVisible());
            // A rejected value is replaced by the last valid one, 30, in both the field and the
            // store.
            QCOMPARE(window.txInterval->text(), QStringLiteral("30"));
            QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Interval")),
                     QStringLiteral("30"));
        }
    }

    void closingShownWindowValidatesAndHides()
    {
        // A notification area shows the program while the window is hidden.
        frmMain::SetTrayCheck([] { return true; });
        // The guard restores the default tray check even when a failed QVERIFY returns early.
        const auto restore = qScopeGuard([] { frmMain::SetTrayCheck({}); });
        frmMain window;
        window.txInterval->setText(QStringLiteral("0"));
        MessageBoxCatcher catcher;
        catcher.arm();
        // Both closes return false: an invalid interval keeps the window, and a valid one only
        // hides it.
        QVERIFY(!window.close());
        QCOMPARE(catcher.seen, 1);
        QVERIFY(window.isVisible());
        // The field is back at 30, so the second close passes the check.
        QCOMPARE(window.txInterval->text(), QStringLiteral("30"));
        // A valid interval: the close box only hides the window, the program goes on.
        QVERIFY(!window.close());
        QVERIFY(!window.isVisible());
    }

    void escapePressesOk()
    {
        frmMain window;
        QVERIFY(window.isVisible());
        // Keys go to the active window, so wait until this one is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!window.isVisible());
    }

    void checkBoxesStoreTheirFlags()
    {
        storeNotFirstRun();
        frmMain window;
        window.show();
        QTest::mouseClick(window.ckStartupChange, Qt::LeftButton);
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Startup")), QStringLiteral("Yes"));
        // setChecked runs the same handler a click would, so the stored Timer flag and the field's
        // enabled state follow.
        window.ckPeriodicChange->setChecked(true);
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Timer")), QStringLiteral("Yes"));
        QVERIFY(window.txInterval->isEnabled());
        window.ckPeriodicChange->setChecked(false);
        QCOMPARE(GetSettingText(SectionSettings, QStringLiteral("Timer")), QStringLiteral("No"));
        QVERIFY(!window.txInterval->isEnabled());
    }

    void startupChangeSetsPictureOnlyWhenAsked_data()
    {
        QTest::addColumn<QString>("startup");
        QTest::addColumn<bool>("changes");
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("No") << "No" << false;
    }
    void startupChangeSetsPictureOnlyWhenAsked()
    {
        QFETCH(QString, startup);
        QFETCH(bool, changes);
        const QString folder = testutils::freshFolder(QStringLiteral("startup"));
        makePicture(folder, QStringLiteral("only.bmp"));
        storeFolderSet(folder);
        storeNotFirstRun();
        testutils::writeStore(SectionSettings, QStringLiteral("Startup"), startup);
        frmMain window;
        // With Startup Yes the constructor changes to the only picture, while No leaves the
        // profile with no wallpaper.
        QCOMPARE(ReadCurrentWallpaper(), changes ? QStringLiteral("only.bmp") : QString());
        QCOMPARE(window.lbName->text(), changes ? QStringLiteral("only") : QString());
        QVERIFY(window.isEnabled());
    }

    // The wallpaper of the last session goes back on the desktop at start, unless the change at
    // start replaces it: the desktop gets one picture, never the old one and then the new.
    void startShowsOnePicture_data()
    {
        QTest::addColumn<QString>("startup");
        QTest::addColumn<QString>("shown");
        QTest::newRow("change at start") << "Yes" << "only.bmp";
        QTest::newRow("no change at start") << "No" << "prior.bmp";
    }
    void startShowsOnePicture()
    {
        QFETCH(QString, startup);
        QFETCH(QString, shown);
        const QString folder = testutils::freshFolder(QStringLiteral("startone"));
        makePicture(folder, QStringLiteral("only.bmp"));
        const QString before = testutils::freshFolder(QStringLiteral("startbefore"));
        // prior.bmp is blue. only.bmp takes makePicture's default colour, which the final check
        // expects to be red.
        makePicture(before, QStringLiteral("prior.bmp"), Qt::blue);
        storeFolderSet(folder);
        storeNotFirstRun();
        testutils::writeStore(SectionSettings, QStringLiteral("Startup"), startup);
        platform::MakePrivateFolder(platform::WorkFolder());
        // Makes the work folder, then records prior.bmp as the wallpaper of the last session.
        QVERIFY(platform::RecordWallpaper(before + QStringLiteral("prior.bmp")));

        // A gsettings of the test's own notes every picture the desktop is given.
        const QString bin = testutils::freshFolder(QStringLiteral("startbin"));
        const QString log = bin + QStringLiteral("calls.log");
        QFile script(bin + QStringLiteral("gsettings"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        const QString copy = bin + QStringLiteral("handed.bmp");
        script.write("#!/bin/sh\ncase \"$3\" in picture-uri) echo \"$4\" >>'" + QFile::encodeName(log)
                     + "'; v=$(echo \"$4\" | tr -d \"'\"); cp \"${v#file://}\" '" + QFile::encodeName(copy)
                     + "';; esac\n");
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
        // bin ends with a separator, which is chopped before it goes in front of PATH so that the
        // script is found first.
        qputenv("PATH", QFile::encodeName(bin.chopped(1)) + ":" + path);

        AppSession::Options options;
        options.desktop = std::make_unique<platform::DesktopService>(
            platform::DesktopKind::Gnome, std::make_unique<platform::DesktopRunner>());
        platform::DesktopService *desktop = options.desktop.get();
        AppSession session(std::move(options));
        frmMain window(session);
        QVERIFY2(desktop->WaitForIdle(30000), "the desktop apply did not end");
        QFile calls(log);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        const QStringList given = QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Exactly one picture-uri call: the old wallpaper is never applied ahead of the new one.
        QCOMPARE(given.size(), 1);
        // The desktop is handed a file under a name of its own: its picture tells which one.
        const QImage handed(copy);
        QVERIFY2(!handed.isNull(), qPrintable(given.first()));
        // The copy's first pixel tells the two pictures apart: red for only.bmp, blue for
        // prior.bmp.
        QCOMPARE(handed.pixelColor(0, 0), shown == QStringLiteral("only.bmp") ? QColor(Qt::red) : QColor(Qt::blue));
    }

    void autoChangeSetSkipsEmptySets()
    {
        const QString a = testutils::freshFolder(QStringLiteral("setA"));
        const QString b = testutils::freshFolder(QStringLiteral("setB"));
        const QString c = testutils::freshFolder(QStringLiteral("setC"));
        makePicture(a, QStringLiteral("a.bmp"));
        makePicture(c, QStringLiteral("c.bmp"));
        // Set 2 (folder b) has no pictures.
        const QString folders[] = {a, b, c};
        testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("3"));
        for (int n = 1; n <= 3; ++n) {
            testutils::writeStore(SectionFileSets, QStringLiteral("SetName%1").arg(n),
                                  QStringLiteral("set%1").arg(n));
            testutils::writeStore(SectionFileSets, QStringLiteral("SetSpec%1").arg(n),
                                  folders[n - 1] + QStringLiteral("*.bmp"));
            // Only the third set has default order 1, by name.
            testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder%1").arg(n),
                                  QString::number(n == 3 ? 1 : 0));
        }
        // Set 1 is current and AutoChangeSet is on. The start is expected to move past empty set 2
        // to set 3.
        testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("1"));
        testutils::writeStore(SectionSettings, QStringLiteral("AutoChangeSet"), QStringLiteral("Yes"));
        storeNotFirstRun();
        frmMain window;
        QCOMPARE(window.State().SetFolder, c);
        QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("CurrentSet")), QStringLiteral("3"));
        // Set 3's default order 1 selects the name option.
        QVERIFY(window.opOrder[1]->isChecked());
        QCOMPARE(window.State().PictureCount(), 0);
        QVERIFY(!window.State().SettingsOpen);
    }
};

// Creates the application object and runs every private slot in declaration order.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
