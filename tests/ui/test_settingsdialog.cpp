// SPDX-License-Identifier: MIT
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "config.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/appinfo.h"
#include "platform/autostart.h"
#include "platform/paths.h"
#include "sources/filesets.h"
#include "recordingmessages.h"
#include "testutils.h"
#include "ui/settings/fitpreview.h"
#include "ui/settings/frmsettings.h"
#include "ui/settings/panicfile.h"

namespace {

// Opens the same INI store through QSettings, with the application name as both organisation and
// application, to test whether a key exists at all, not what it reads as.
bool stored(const QString &section, const QString &key)
{
    const QString name = QCoreApplication::applicationName();
    QSettings s(QSettings::IniFormat, QSettings::UserScope, name, name);
    return s.contains(section + QLatin1Char('/') + key);
}

// Reads a key of SectionSettings through the program's own getter.
QString setting(const QString &key)
{
    return GetSettingText(SectionSettings, key);
}

// Presets a value in the store before the dialog is opened.
void writeSetting(const QString &key, const QString &value)
{
    testutils::writeStore(SectionSettings, key, value);
}

// The folder that holds the autostart entry, removed or blocked by the start-at-login tests.
QString autostartFolder()
{
    return QFileInfo(platform::AutostartEntryPath()).absolutePath();
}

// Gives an empty array both for a missing file and for an empty one; the tests that compare it
// never write an empty entry.
QByteArray autostartEntry()
{
    QFile file(platform::AutostartEntryPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The access key of a caption ("…(&L)" gives 'L'); none for a caption without one.
QChar accessKey(const QString &caption)
{
    // "&&" stands for a literal ampersand, so the search jumps past both characters. For example,
    // in "A&&B(&L)" the '&' at 1 is followed by '&', the search resumes at 3 and finds the '&' at
    // 5, which gives 'L'. A trailing '&' ends the loop with no key.
    for (qsizetype i = caption.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < caption.size();
         i = caption.indexOf(QLatin1Char('&'), i + 2)) {
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
    }
    return {};
}

QString makePicture(const QString &folder, const QString &name)
{
    // Saved as BMP whatever the name, so "NEW.JPG" and "notes.txt" hold BMP data too; only the
    // file name decides what a filter keeps.
    QImage picture(4, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = folder + name;
    picture.save(path, "BMP");
    return path;
}

} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT
private:
    // Passed to every dialog by reference: the tests read the set folder, the picture count and
    // SettingsOpen from it after the dialog acts.
    SharedState m_state;
    RecordingMessages m_messages;
    // Each order the dialog reports through its callback, in the order reported.
    std::vector<int> m_orders;

    // The callback passed in records each reported order in m_orders, which the set tests compare.
    std::unique_ptr<frmSettings> open()
    {
        return std::make_unique<frmSettings>(m_state, m_messages,
                                             [this](int order) { m_orders.push_back(order); });
    }

    // Two sets: one with a picture, one empty; the first current.
    void storeTwoSets(const QString &full, const QString &empty)
    {
        // The file sets use 1-based numbered keys (SetSpecN, SetNameN, DefaultOrderN) counted by
        // NumSets; each spec is a folder followed by its pattern.
        testutils::writeStore(SectionFileSets, QStringLiteral("NumSets"), QStringLiteral("2"));
        testutils::writeStore(SectionFileSets, QStringLiteral("SetSpec1"), full + QStringLiteral("*.bmp"));
        testutils::writeStore(SectionFileSets, QStringLiteral("SetName1"), QStringLiteral("写真"));
        testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder1"), QStringLiteral("1"));
        testutils::writeStore(SectionFileSets, QStringLiteral("SetSpec2"), empty + QStringLiteral("*.bmp"));
        testutils::writeStore(SectionFileSets, QStringLiteral("SetName2"), QStringLiteral("空"));
        testutils::writeStore(SectionFileSets, QStringLiteral("DefaultOrder2"), QStringLiteral("2"));
        testutils::writeStore(SectionFileSets, QStringLiteral("CurrentSet"), QStringLiteral("1"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // stored() opens the INI file under this name, so it must be set before any test reads the
        // store.
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        m_state.WindowsDir = platform::WindowsDir();
    }

    void init()
    {
        testutils::clearStore();
        m_state = SharedState();
        // Assigned again because SharedState() gives a state with WindowsDir empty.
        m_state.WindowsDir = platform::WindowsDir();
        m_messages = RecordingMessages();
        m_orders.clear();
    }

    void firstStartWithAnEmptyStore()
    {
        auto dialog = open();
        QVERIFY(m_state.SettingsOpen);
        // An empty store gives a single default set: every *.bmp in m_state.WindowsDir.
        QCOMPARE(dialog->cmbFileSet->count(), 1);
        QCOMPARE(dialog->cmbFileSet->currentIndex(), 0);
        QCOMPARE(dialog->cmbFileSet->currentText(), QStringLiteral("Windowsフォルダ内の全ビットマップファイル"));
        QCOMPARE(dialog->lsPathSet->model()->index(0, dialog->lsPathSet->modelColumn()).data().toString(),
                 m_state.WindowsDir + QStringLiteral("*.bmp"));
        QVERIFY(dialog->lsPathSet->isHidden());
        QCOMPARE(m_state.SetFolder, m_state.WindowsDir);
        // Loading makes that set current and writes CurrentSet, and reports its order 0 through
        // the callback.
        QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("CurrentSet")), QStringLiteral("1"));
        QCOMPARE(m_orders, std::vector<int>{0});

        QVERIFY(!dialog->ckAutoChangeSet->isChecked());
        QVERIFY(dialog->opImmediate[0]->isChecked());
        // The panic path box and its button are enabled only while the third tray-click option is
        // chosen.
        QVERIFY(!dialog->txPanicFile->isEnabled());
        QVERIFY(!dialog->btSetPanicFile->isEnabled());
        QVERIFY(!dialog->ckFitToScreen->isChecked());
        QVERIFY(dialog->ckFitToScreen->isEnabled());
        QVERIFY(dialog->ckProportional->isChecked());
        // With fitting off, both fit options are disabled but keep their checked defaults.
        QVERIFY(!dialog->ckProportional->isEnabled());
        QVERIFY(dialog->opFitMode[0]->isChecked());
        QVERIFY(!dialog->opFitMode[0]->isEnabled());
        QVERIFY(!dialog->opFitMode[1]->isEnabled());
        QVERIFY(dialog->fraFitToScreen->toolTip().isEmpty());
        QCOMPARE(m_messages.warning, QStringList());

        // A load writes nothing of its own besides the file sets.
        const QString name = QCoreApplication::applicationName();
        QSettings s(QSettings::IniFormat, QSettings::UserScope, name, name);
        s.beginGroup(SectionSettings);
        // The defaults shown on first start are not written to SectionSettings.
        QCOMPARE(s.childKeys(), QStringList());

        dialog.reset();
        // Destroying the dialog clears SettingsOpen, so ending its lifetime is what closes the
        // settings.
        QVERIFY(!m_state.SettingsOpen);
    }

    void aboutTextAndWindow()
    {
        // An owner in a corner of the screen: the dialog still centres on the screen.
        QWidget owner;
        owner.setGeometry(0, 0, 120, 80);
        owner.show();
        // The owner is passed as parent, so centring is tested against an owner in a corner of the
        // screen.
        auto dialog = std::make_unique<frmSettings>(m_state, m_messages, [](int) {}, &owner);
        // The title takes a line, or two broken at its blank where the label is too narrow.
        const QString text = dialog->lbAbout->text();
        const QString title = platform::ApplicationTitle();
        QVERIFY2(text.startsWith(title + QLatin1Char('\n'))
                     || text.startsWith(QString(title).replace(QLatin1Char(' '), QLatin1Char('\n'))
                                        + QLatin1Char('\n')),
                 qPrintable(text));
        // Works in both layouts: replacing the title's blank with a line break keeps its length,
        // so the text after the title and its line break always starts at title.size() + 1.
        const QStringList lines = text.mid(title.size() + 1).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("(Ver.%1.%2)").arg(VORELT_VERSION_MAJOR).arg(VORELT_VERSION_MINOR));
        QVERIFY(lines[1].isEmpty());
        QVERIFY(lines[2].contains(QStringLiteral("Copyright")));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("その他の設定"));
        // 6285 × 6855 twips: the classic 6240 and the rows of the start-at-login and
        // per-monitor check boxes.
        QCOMPARE(dialog->size(), QSize(419, 457));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(dialog->btOK->isDefault());
        QVERIFY(!dialog->imSampleImage->pixmap().isNull());
        // The sample picture is 64 × 84 pixels, the size the preview places are computed for.
        QCOMPARE(dialog->imSampleImage->pixmap().size(), QSize(64, 84));
        // A tool window with no minimise or maximise button.
        QVERIFY(dialog->windowFlags().testFlag(Qt::Tool));
        QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
        // Within the window frame's few pixels, which are unknown before the first show.
        QVERIFY((dialog->frameGeometry().center() - centre).manhattanLength() <= 6);
    }

    void trayClickLoad_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("option");
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("2") << "2" << 2;
        // The stored text is trimmed before reading: " 2 " gives option 2, while 7, text,
        // fractions and negative numbers fall back to option 0.
        QTest::newRow("blanks around") << " 2 " << 2;
        QTest::newRow("unknown number") << "7" << 0;
        QTest::newRow("not a number") << "panic" << 0;
        QTest::newRow("fraction") << "1.5" << 0;
        QTest::newRow("negative") << "-1" << 0;
    }
    void trayClickLoad()
    {
        QFETCH(QString, stored);
        QFETCH(int, option);
        writeSetting(QStringLiteral("TrayIconClick"), stored);
        writeSetting(QStringLiteral("PanicFile"), QStringLiteral("/pics/panic.bmp"));
        auto dialog = open();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(dialog->opImmediate[i]->isChecked(), i == option);
        QCOMPARE(dialog->txPanicFile->text(), QStringLiteral("/pics/panic.bmp"));
        // The panic path box and its button are enabled only for option 2.
        QCOMPARE(dialog->txPanicFile->isEnabled(), option == 2);
        QCOMPARE(dialog->btSetPanicFile->isEnabled(), option == 2);
        // The stored value keeps its meaning; an unknown one stays until the user picks.
        QCOMPARE(NumericValue(setting(QStringLiteral("TrayIconClick")).trimmed()),
                 NumericValue(stored.trimmed()));
        QCOMPARE(setting(QStringLiteral("PanicFile")), QStringLiteral("/pics/panic.bmp"));
    }

    void fitLoad_data()
    {
        QTest::addColumn<QString>("fit");
        QTest::addColumn<QString>("proportional");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("fitChecked");
        QTest::addColumn<bool>("proportionalChecked");
        QTest::addColumn<int>("option");
        QTest::newRow("cover") << "Yes" << "Yes" << "1" << true << true << 1;
        // Only the exact text "Yes" ticks fit and only the exact "No" unticks proportional, so
        // "yes", "no" and empty keep the defaults. FitMode 0 gives the first option; any other
        // number, such as 3, gives the cover option, and an empty value gives 0.
        QTest::newRow("whole") << "Yes" << "" << "0" << true << true << 0;
        QTest::newRow("distorted") << "Yes" << "No" << "" << true << false << 0;
        QTest::newRow("flags are exact") << "yes" << "no" << "1" << false << true << 1;
        QTest::newRow("other mode as cover") << "Yes" << "Yes" << "3" << true << true << 1;
    }
    void fitLoad()
    {
        QFETCH(QString, fit);
        QFETCH(QString, proportional);
        QFETCH(QString, mode);
        QFETCH(bool, fitChecked);
        QFETCH(bool, proportionalChecked);
        QFETCH(int, option);
        writeSetting(QStringLiteral("FitToScreen"), fit);
        writeSetting(QStringLiteral("ProportionalFit"), proportional);
        writeSetting(QStringLiteral("FitMode"), mode);
        auto dialog = open();
        QCOMPARE(dialog->ckFitToScreen->isChecked(), fitChecked);
        QCOMPARE(dialog->ckProportional->isChecked(), proportionalChecked);
        QVERIFY(dialog->opFitMode[option]->isChecked());
        // Hidden: nothing of the fit options is written back.
        QCOMPARE(setting(QStringLiteral("FitToScreen")), fit);
        QCOMPARE(setting(QStringLiteral("ProportionalFit")), proportional);
        QCOMPARE(setting(QStringLiteral("FitMode")), mode);
    }

    void fitOptionsWrittenOnlyWhileVisible()
    {
        auto dialog = open();
        // While the dialog is hidden, changes to the fit options write nothing to the store.
        dialog->ckFitToScreen->setChecked(true);
        dialog->ckProportional->setChecked(false);
        dialog->ckProportional->setChecked(true);
        dialog->opFitMode[1]->setChecked(true);
        QVERIFY(!stored(SectionSettings, QStringLiteral("FitToScreen")));
        QVERIFY(!stored(SectionSettings, QStringLiteral("ProportionalFit")));
        QVERIFY(!stored(SectionSettings, QStringLiteral("FitMode")));

        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Once visible, each click writes its option at once, as "Yes" or "No" for the boxes and
        // as the option's index for the mode.
        QTest::mouseClick(dialog->ckFitToScreen, Qt::LeftButton);
        QCOMPARE(setting(QStringLiteral("FitToScreen")), QStringLiteral("No"));
        QTest::mouseClick(dialog->ckFitToScreen, Qt::LeftButton);
        QCOMPARE(setting(QStringLiteral("FitToScreen")), QStringLiteral("Yes"));
        QTest::mouseClick(dialog->opFitMode[0], Qt::LeftButton);
        QCOMPARE(setting(QStringLiteral("FitMode")), QStringLiteral("0"));
        QTest::mouseClick(dialog->ckProportional, Qt::LeftButton);
        QCOMPARE(setting(QStringLiteral("ProportionalFit")), QStringLiteral("No"));

        // Closing changes nothing more.
        dialog->btOK->click();
        QVERIFY(!dialog->isVisible());
        dialog.reset();
        QCOMPARE(setting(QStringLiteral("FitToScreen")), QStringLiteral("Yes"));
        QCOMPARE(setting(QStringLiteral("ProportionalFit")), QStringLiteral("No"));
        QCOMPARE(setting(QStringLiteral("FitMode")), QStringLiteral("0"));
    }

    void autoChangeSetStoredOnEveryChange()
    {
        writeSetting(QStringLiteral("AutoChangeSet"), QStringLiteral("Yes"));
        auto dialog = open();
        QVERIFY(dialog->ckAutoChangeSet->isChecked());
        // Unlike the fit options, AutoChangeSet is written on every change, even while the dialog
        // is hidden.
        dialog->ckAutoChangeSet->setChecked(false);
        QCOMPARE(setting(QStringLiteral("AutoChangeSet")), QStringLiteral("No"));
        dialog->ckAutoChangeSet->setChecked(true);
        QCOMPARE(setting(QStringLiteral("AutoChangeSet")), QStringLiteral("Yes"));
    }

    void startAtLoginShowsTheAutostartFolder_data()
    {
        QTest::addColumn<QByteArray>("entry"); // empty: no entry
        QTest::addColumn<bool>("checked");
        QTest::newRow("no entry") << QByteArray() << false;
        // An entry without Hidden=true counts as enabled, whatever its Exec line says.
        QTest::newRow("the user's own entry")
            << QByteArray("[Desktop Entry]\nType=Application\nExec=Vorelt --next\n") << true;
        QTest::newRow("hidden entry")
            << QByteArray("[Desktop Entry]\nType=Application\nExec=Vorelt\nHidden=true\n") << false;
    }
    void startAtLoginShowsTheAutostartFolder()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, checked);
        // Starts from no autostart folder, so only the row's entry, if any, exists.
        QDir(autostartFolder()).removeRecursively();
        if (!entry.isEmpty()) {
            QVERIFY(QDir().mkpath(autostartFolder()));
            QFile file(platform::AutostartEntryPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(entry);
        }
        auto dialog = open();
        QCOMPARE(dialog->ckStartAtLogin->isChecked(), checked);
        // Showing the state writes nothing: the user's entry stays as it was.
        QCOMPARE(autostartEntry(), entry);
        // Showing the state neither creates nor deletes the entry.
        QCOMPARE(QFileInfo::exists(platform::AutostartEntryPath()), !entry.isEmpty());
    }

    void startAtLoginWritesAndRemovesTheEntry()
    {
        QDir(autostartFolder()).removeRecursively();
        auto dialog = open();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QVERIFY(!dialog->ckStartAtLogin->isChecked());

        // The access key, as a user would press it (the check box clicks itself a moment later).
        QTest::keyClick(dialog.get(), Qt::Key_L, Qt::AltModifier);
        // QTRY because the access key clicks the box a moment after the key press.
        QTRY_VERIFY(dialog->ckStartAtLogin->isChecked());
        QVERIFY(platform::AutostartEnabled());
        // The Exec line written is exactly the path of the running program.
        QVERIFY2(autostartEntry().contains(
                     "\nExec=" + QCoreApplication::applicationFilePath().toUtf8() + "\n"),
                 autostartEntry().constData());

        // Unticking removes the entry file itself rather than leaving a disabled entry behind.
        QTest::mouseClick(dialog->ckStartAtLogin, Qt::LeftButton);
        QVERIFY(!dialog->ckStartAtLogin->isChecked());
        QVERIFY(!QFileInfo::exists(platform::AutostartEntryPath()));
        QCOMPARE(m_messages.warning, QStringList());
    }

    void startAtLoginFailureIsShownAndUndone()
    {
        // A file where the autostart folder should be: the entry cannot be written.
        QDir(autostartFolder()).removeRecursively();
        // A plain file at the folder's path makes writing the entry fail.
        QFile blocker(autostartFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto dialog = open();
        QTest::mouseClick(dialog->ckStartAtLogin, Qt::LeftButton);
        // The failure unticks the box again and gives exactly one warning, which names the entry
        // path.
        QVERIFY(!dialog->ckStartAtLogin->isChecked());
        QCOMPARE(m_messages.warning.size(), 1);
        QVERIFY(m_messages.warning[0].contains(platform::AutostartEntryPath()));
        // The blocking file is removed so the tests that follow can create the folder.
        QFile::remove(autostartFolder());
    }

    void startAtLoginHasItsOwnPlaceAndKey()
    {
        auto dialog = open();
        QCheckBox *box = dialog->ckStartAtLogin;
        QCOMPARE(box->text(), QStringLiteral("ログイン時に起動する(&L)"));
        QVERIFY(!box->toolTip().isEmpty());
        // Lies inside the dialog, so it is not clipped by the fixed size.
        QVERIFY(dialog->rect().contains(box->geometry()));
        // Below everything else, overlapping no other control of the dialog.
        for (QWidget *other : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (other != box && !other->isHidden())
                QVERIFY2(!other->geometry().intersects(box->geometry()),
                         qPrintable(other->objectName() + other->metaObject()->className()));
        }
        // No other control of the dialog answers to the same key.
        int same = 0;
        // Buttons, labels and group-box titles are all counted; the one control that answers to L
        // must be the box itself.
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            same += accessKey(button->text()) == QLatin1Char('L') ? 1 : 0;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            same += accessKey(label->text()) == QLatin1Char('L') ? 1 : 0;
        for (QGroupBox *frame : dialog->findChildren<QGroupBox *>())
            same += accessKey(frame->title()) == QLatin1Char('L') ? 1 : 0;
        QCOMPARE(same, 1);
    }

    // Off unless stored Yes; the access key, pressed as a user would, stores Yes then No, and
    // the box sits below the others on a key of its own.
    void perMonitorBoxStoresTheSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("absent") << QString() << false;
        QTest::newRow("No") << QStringLiteral("No") << false;
        QTest::newRow("Yes") << QStringLiteral("Yes") << true;
    }
    void perMonitorBoxStoresTheSetting()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        // A null string stands for an absent key, so the "absent" row writes nothing, while "No"
        // is stored.
        if (!stored.isNull())
            writeSetting(QStringLiteral("PerMonitorWallpaper"), stored);
        auto dialog = open();
        QCheckBox *box = dialog->ckPerMonitor;
        QCOMPARE(box->isChecked(), checked);
        // PerMonitorWallpaperSetting reads the store, so it must agree with what the box shows.
        QCOMPARE(PerMonitorWallpaperSetting(), checked);
        QCOMPARE(box->text(), QStringLiteral("モニターごとに別の壁紙を表示する(&M)"));
        QVERIFY(!box->toolTip().isEmpty());
        QVERIFY(dialog->rect().contains(box->geometry()));
        // Placed below the start-at-login box and, like it, overlapping no other visible control.
        QVERIFY(box->geometry().top() >= dialog->ckStartAtLogin->geometry().bottom());
        for (QWidget *other : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (other != box && !other->isHidden())
                QVERIFY2(!other->geometry().intersects(box->geometry()),
                         qPrintable(other->objectName() + other->metaObject()->className()));
        }
        int same = 0;
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            same += accessKey(button->text()) == QLatin1Char('M') ? 1 : 0;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            same += accessKey(label->text()) == QLatin1Char('M') ? 1 : 0;
        for (QGroupBox *frame : dialog->findChildren<QGroupBox *>())
            same += accessKey(frame->title()) == QLatin1Char('M') ? 1 : 0;
        QCOMPARE(same, 1);

        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // Alt+M toggles the box from either start; the new value is written at once, as "Yes" or
        // "No".
        QTest::keyClick(dialog.get(), Qt::Key_M, Qt::AltModifier);
        QTRY_COMPARE(box->isChecked(), !checked);
        QCOMPARE(setting(QStringLiteral("PerMonitorWallpaper")),
                 checked ? QStringLiteral("No") : QStringLiteral("Yes"));
        QTest::keyClick(dialog.get(), Qt::Key_M, Qt::AltModifier);
        QTRY_COMPARE(box->isChecked(), checked);
        QCOMPARE(PerMonitorWallpaperSetting(), checked);
    }

    void choosingPanicStoresThePath_data()
    {
        QTest::addColumn<bool>("withPath");
        QTest::newRow("with a path") << true;
        QTest::newRow("empty path") << false;
    }
    void choosingPanicStoresThePath()
    {
        QFETCH(bool, withPath);
        if (withPath)
            writeSetting(QStringLiteral("PanicFile"), QStringLiteral("/pics/panic.jpg"));
        auto dialog = open();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Nothing is written for the tray click until the user picks an option.
        QVERIFY(!stored(SectionSettings, QStringLiteral("TrayIconClick")));
        QTest::mouseClick(dialog->opImmediate[2], Qt::LeftButton);
        QCOMPARE(setting(QStringLiteral("TrayIconClick")), QStringLiteral("2"));
        // Picking option 2 also writes PanicFile, even when it is empty, so the key exists
        // afterwards.
        QVERIFY(stored(SectionSettings, QStringLiteral("PanicFile")));
        QCOMPARE(setting(QStringLiteral("PanicFile")), withPath ? QStringLiteral("/pics/panic.jpg") : QString());
        QVERIFY(dialog->txPanicFile->isEnabled());
        QVERIFY(dialog->btSetPanicFile->isEnabled());

        QTest::mouseClick(dialog->opImmediate[1], Qt::LeftButton);
        QCOMPARE(setting(QStringLiteral("TrayIconClick")), QStringLiteral("1"));
        QVERIFY(!dialog->txPanicFile->isEnabled());
        QVERIFY(!dialog->btSetPanicFile->isEnabled());
    }

    void panicFileKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        // With the whole path selected, Backspace or Delete leaves a single blank, not an empty
        // text, and stores that; letters and Space change nothing.
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << " ";
        QTest::newRow("Delete") << int(Qt::Key_Delete) << " ";
        QTest::newRow("a letter") << int(Qt::Key_A) << "/pics/panic.jpg";
        QTest::newRow("Space") << int(Qt::Key_Space) << "/pics/panic.jpg";
    }
    void panicFileKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, expected);
        writeSetting(QStringLiteral("TrayIconClick"), QStringLiteral("2"));
        writeSetting(QStringLiteral("PanicFile"), QStringLiteral("/pics/panic.jpg"));
        auto dialog = open();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->txPanicFile->setFocus();
        // QTRY because the whole path is selected after the focus arrives.
        QTRY_COMPARE(dialog->txPanicFile->selectedText(), QStringLiteral("/pics/panic.jpg"));
        QTest::keyClick(dialog->txPanicFile, Qt::Key(key));
        QCOMPARE(dialog->txPanicFile->text(), expected);
        QCOMPARE(setting(QStringLiteral("PanicFile")), expected);
    }

    void previewSample_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<bool>("proportional");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRectF>("place");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QRect>("pixels"); // at 96 DPI, 15 twips a pixel, rounded
        QTest::newRow("no fitting") << false << true << 0 << QRectF(4524, 421.5, 792, 1032)
                                    << "壁紙は元のサイズのまま表示されます" << QRect(302, 28, 53, 69);
        QTest::newRow("no fitting, other options kept") << false << false << 1 << QRectF(4524, 421.5, 792, 1032)
                                                        << "壁紙は元のサイズのまま表示されます"
                                                        << QRect(302, 28, 53, 69);
        // Distorted: the sample fills the screen area exactly, 990 × 705 at 4425, 585, which is
        // 295, 39, 66 × 47 pixels.
        QTest::newRow("distorted") << true << false << 1 << QRectF(4425, 585, 990, 705)
                                   << "壁紙は画面のサイズにちょうど合うように変形されます"
                                   << QRect(295, 39, 66, 47);
        // About 4649.5, 585, 541.05 x 705: empty strips left and right.
        QTest::newRow("whole picture") << true << true << 0 << QRectF(4649.48, 585, 541.05, 705)
                                       << "壁紙は画面内に全て収まるように拡大・縮小されます"
                                       << QRect(310, 39, 36, 47);
        // Cover: the scale is the larger of 990 / 990 and 705 / 1290, so 1 and the full 990 ×
        // 1290, with top 585 + (705 − 1290) / 2 = 292.5; 292.5 / 15 = 19.5 rounds to 20.
        QTest::newRow("cover") << true << true << 1 << QRectF(4425, 292.5, 990, 1290)
                               << "壁紙は画面全てを覆うように拡大・縮小されます" << QRect(295, 20, 66, 86);
    }
    void previewSample()
    {
        QFETCH(bool, fit);
        QFETCH(bool, proportional);
        QFETCH(int, mode);
        QFETCH(QRectF, place);
        QFETCH(QString, description);
        QFETCH(QRect, pixels);
        // Places to a hundredth of a twip.
        const auto near = [](const QRectF &a, const QRectF &b) {
            return qAbs(a.left() - b.left()) < 0.01 && qAbs(a.top() - b.top()) < 0.01
                   && qAbs(a.width() - b.width()) < 0.01 && qAbs(a.height() - b.height()) < 0.01;
        };

        // The inputs are the mode, the sample picture's size in twips and the twips per pixel
        // across and down, 15 and 15 at 96 DPI.
        const fitpreview::Sample sample = fitpreview::ComputeSample(
            fitpreview::ModeFor(fit, proportional, mode), QSizeF(990, 1290), 15, 15);
        QVERIFY2(near(sample.place, place), qPrintable(QDebug::toString(sample.place)));
        QCOMPARE(sample.description, description);

        // The dialog at 96 DPI (15 twips per pixel) puts its sample there too.
        auto dialog = open();
        dialog->opFitMode[mode]->setChecked(true);
        dialog->ckProportional->setChecked(proportional);
        dialog->ckFitToScreen->setChecked(fit);
        // The dialog's own sample must land on the place computed directly, so dialog and
        // fitpreview cannot drift apart.
        QVERIFY(near(dialog->SampleTwips(), place));
        QCOMPARE(dialog->imSampleImage->toolTip(), description);
        QCOMPARE(dialog->imSampleImage->geometry(), pixels);
        QVERIFY(dialog->imSampleImage->isVisibleTo(dialog.get()));
    }

    void previewScreenAreaAt120Dpi()
    {
        // At 120 DPI, 12 twips a pixel, the screen area differs slightly from 4425, 585, 990 × 705
        // at 15 twips.
        const QRectF area = fitpreview::ScreenArea(12, 12);
        QCOMPARE(area, QRectF(4419, 579, 999, 714));
    }

    void enablingRules()
    {
        auto dialog = open();
        dialog->ckFitToScreen->setChecked(true);
        QVERIFY(dialog->ckProportional->isEnabled());
        QVERIFY(dialog->opFitMode[0]->isEnabled());
        QVERIFY(dialog->opFitMode[1]->isEnabled());
        dialog->opFitMode[1]->setChecked(true);
        const QRectF cover = dialog->SampleTwips();

        // Unticking fit disables both fit options but keeps their checked states, and the sample
        // goes back to its natural width of 792.
        dialog->ckFitToScreen->setChecked(false);
        QVERIFY(!dialog->ckProportional->isEnabled());
        QVERIFY(!dialog->opFitMode[0]->isEnabled());
        QVERIFY(!dialog->opFitMode[1]->isEnabled());
        QVERIFY(dialog->ckProportional->isChecked());
        QVERIFY(dialog->opFitMode[1]->isChecked());
        QCOMPARE(dialog->SampleTwips().width(), 792.0);

        dialog->ckFitToScreen->setChecked(true);
        // Ticking fit again brings back exactly the cover place, as the kept options are still in
        // force.
        QCOMPARE(dialog->SampleTwips(), cover);

        // Proportional off disables the mode options, whose choice no longer matters, and the
        // sample fills the screen area.
        dialog->ckProportional->setChecked(false);
        QVERIFY(dialog->ckProportional->isEnabled());
        QVERIFY(!dialog->opFitMode[0]->isEnabled());
        QVERIFY(!dialog->opFitMode[1]->isEnabled());
        QCOMPARE(dialog->SampleTwips(), QRectF(4425, 585, 990, 705));
    }

    void emptySetWarnsOnceWhileVisible()
    {
        const QString full = testutils::freshFolder(QStringLiteral("full"));
        const QString empty = testutils::freshFolder(QStringLiteral("empty"));
        makePicture(full, QStringLiteral("a.bmp"));
        storeTwoSets(full, empty);

        // Hidden: picking the empty set makes it current without a word.
        {
            auto hidden = open();
            QCOMPARE(hidden->cmbFileSet->currentIndex(), 0);
            hidden->cmbFileSet->setCurrentIndex(1);
            QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("CurrentSet")), QStringLiteral("2"));
            QCOMPARE(m_messages.warning, QStringList());
        }
        // Order 1 is reported as the first set loads and 2 when the empty set is picked.
        QCOMPARE(m_orders, (std::vector<int>{1, 2}));

        // Loading with the empty set current, hidden as the dialog loads: no warning either.
        m_orders.clear();
        auto dialog = open();
        QCOMPARE(dialog->cmbFileSet->currentIndex(), 1);
        QCOMPARE(m_messages.warning, QStringList());
        // Loading reports only the current set's order.
        QCOMPARE(m_orders, std::vector<int>{2});

        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->cmbFileSet->setCurrentIndex(0);
        QCOMPARE(m_messages.warning, QStringList());
        dialog->cmbFileSet->setCurrentIndex(1);
        // The warning appears only while the dialog is visible and only on changing to the empty
        // set, exactly once; the choice still stands.
        QCOMPARE(m_messages.warning,
                 QStringList{QStringLiteral("注意： 現在このセットには表示できる壁紙が一つもありません。")});
        QCOMPARE(dialog->cmbFileSet->currentIndex(), 1);
        QCOMPARE(m_state.SetFolder, empty);
        QCOMPARE(m_state.PictureCount(), 0);
        QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("CurrentSet")), QStringLiteral("2"));
        QCOMPARE(m_orders, (std::vector<int>{2, 1, 2}));
    }

    void panicDialogStart_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("existing file") << "/pics/sea.jpg" << true << "/pics" << "/pics/sea.jpg";
        QTest::newRow("file at the root") << "/a.bmp" << true << "/" << "/a.bmp";
        // Missing, blank or empty paths start in windowsDir with no file; an existing file starts
        // in its folder, without a trailing slash except at the root.
        QTest::newRow("missing file") << "/pics/gone.jpg" << false << "<windows>" << "";
        QTest::newRow("cleared") << " " << false << "<windows>" << "";
        QTest::newRow("empty") << "" << false << "<windows>" << "";
    }
    void panicDialogStart()
    {
        QFETCH(QString, current);
        QFETCH(bool, exists);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        // Nothing is read from disk here: whether the file exists is passed in.
        const QString windowsDir = QStringLiteral("/home/u/Pictures/");
        folder.replace(QStringLiteral("<windows>"), windowsDir);
        const PanicDialogStart start = PanicFileDialogStart(current, exists, windowsDir);
        QCOMPARE(start.folder, folder);
        QCOMPARE(start.file, file);
    }

    void panicDialog_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("accept");
        QTest::newRow("existing file, chosen") << true << true;
        QTest::newRow("missing file, chosen") << false << true;
        QTest::newRow("cancelled") << true << false;
    }
    void panicDialog()
    {
        QFETCH(bool, existing);
        QFETCH(bool, accept);
        const QString folder = testutils::freshFolder(QStringLiteral("panic"));
        const QString current = makePicture(folder, QStringLiteral("old.bmp"));
        const QString chosen = makePicture(folder, QStringLiteral("NEW.JPG"));
        // notes.txt holds picture data, yet the name filter must leave it out.
        makePicture(folder, QStringLiteral("notes.txt"));
        // When the stored file is missing, the dialog opens in m_state.WindowsDir, and home.gif is
        // the picture expected there.
        makePicture(m_state.WindowsDir, QStringLiteral("home.gif"));
        const QString start = existing ? current : folder + QStringLiteral("gone.bmp");
        writeSetting(QStringLiteral("TrayIconClick"), QStringLiteral("2"));
        writeSetting(QStringLiteral("PanicFile"), start);

        auto dialog = open();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

        bool seen = false;
        bool checked = false;
        QStringList listed;
        auto inspect = [&](QFileDialog *fileDialog) {
            QCOMPARE(fileDialog->windowTitle(), QStringLiteral("パニックモード用壁紙ファイルの指定"));
            QCOMPARE(fileDialog->fileMode(), QFileDialog::ExistingFile);
            const QString expectedFolder = existing ? folder : m_state.WindowsDir;
            // directory() gives no trailing slash; one is added so it compares with folder strings
            // that end in one.
            QCOMPARE(fileDialog->directory().absolutePath() + QLatin1Char('/'), expectedFolder);
            if (existing)
                QCOMPARE(fileDialog->selectedFiles(), QStringList{current});
            auto *types = fileDialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            QCOMPARE(types->itemText(0), QStringLiteral("画像ファイル (*.bmp;*.jpg;*.gif)"));
            // The filter keeps the pictures of the folder, in any letter case, and nothing else.
            auto *view = fileDialog->findChild<QListView *>(QStringLiteral("listView"));
            QVERIFY(view);
            const QStringList expectedNames = existing
                ? QStringList{QStringLiteral("NEW.JPG"), QStringLiteral("old.bmp")}
                : QStringList{QStringLiteral("home.gif")};
            // QTRY because QFileSystemModel fills its rows in the background.
            QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), int(expectedNames.size()));
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            listed.sort();
            QCOMPARE(listed, expectedNames);
            checked = true;
        };
        // mouseClick below stays inside the file dialog's modal loop, so this zero-delay timer
        // runs while the dialog is open and is what ends it.
        QTimer::singleShot(0, this, [&] {
            auto *fileDialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // With no modal file dialog, seen stays false and the check after the click fails.
            if (!fileDialog)
                return;
            seen = true;
            inspect(fileDialog);
            // A failed check above still closes the dialog, so the test does not hang.
            if (checked && accept) {
                // As the user types it: selectFile leaves a focused name box alone.
                if (auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(chosen);
                // Called through QDialog, where accept is public; being virtual, it still runs the
                // file dialog's own handling of the typed name.
                static_cast<QDialog *>(fileDialog)->accept();
            }
            // Still open after a cancelled row, a failed check or a refused accept: rejecting it
            // lets mouseClick return.
            if (fileDialog->isVisible())
                fileDialog->reject();
        });
        QTest::mouseClick(dialog->btSetPanicFile, Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(checked);
        // Cancelling keeps the path stored before, both in the box and in the store.
        const QString expected = accept ? chosen : start;
        QCOMPARE(dialog->txPanicFile->text(), expected);
        QCOMPARE(setting(QStringLiteral("PanicFile")), expected);
        // Choosing a file leaves the tray-click option at 2.
        QCOMPARE(setting(QStringLiteral("TrayIconClick")), QStringLiteral("2"));
        QVERIFY(dialog->opImmediate[2]->isChecked());
    }
};

QTEST_MAIN(TestSettingsDialog)
#include "test_settingsdialog.moc"
