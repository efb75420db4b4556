// SPDX-License-Identifier: MIT
// Not a test of behaviour: draws the settings dialog in each fit mode into the test's output
// folder, for the README and for a person to look at (ctest -L screenshot).
#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QTest>

#include "core/settings.h"
#include "core/state.h"
#include "platform/paths.h"
#include "recordingmessages.h"
#include "testutils.h"
#include "ui/settings/frmsettings.h"

class Screenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Set before any row runs, so every row resolves settings and paths under the same application
    // name.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }

    void settings_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<bool>("proportional");
        QTest::addColumn<int>("mode");
        QTest::newRow("unscaled") << false << true << 0;
        QTest::newRow("stretched") << true << false << 0;
        QTest::newRow("whole") << true << true << 0;
        QTest::newRow("cover") << true << true << 1;
    }
    void settings()
    {
        QFETCH(bool, fit);
        QFETCH(bool, proportional);
        QFETCH(int, mode);
        // Each row starts from an emptied store, then saves a tray click and a panic file so those
        // fields show filled in.
        testutils::clearStore();
        SaveTrayClickSetting(TrayClick::Panic);
        SavePanicFileSetting(QStringLiteral("/home/user/Pictures/panic.jpg"));
        SharedState state;
        state.WindowsDir = platform::WindowsDir();
        RecordingMessages messages;
        frmSettings dialog(state, messages, [](int) {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Fit is switched on before the mode and proportional choices and set to the row's value
        // last, so "unscaled" still has mode 0 and proportional chosen beneath an unchecked box.
        dialog.ckFitToScreen->setChecked(true);
        dialog.opFitMode[mode]->setChecked(true);
        dialog.ckProportional->setChecked(proportional);
        dialog.ckFitToScreen->setChecked(fit);
        const QImage shot = dialog.grab().toImage();
        // The grab is in device pixels: a 400×300 dialog at ratio 2 gives 800×600.
        QCOMPARE(shot.size(), dialog.size() * shot.devicePixelRatio());
        // Named after the row's tag, e.g. settings-cover.png.
        QVERIFY(shot.save(testutils::outputDir()
                          + QStringLiteral("/settings-%1.png").arg(QLatin1String(QTest::currentDataTag()))));
    }
};

QTEST_MAIN(Screenshots)
#include "screenshots.moc"
