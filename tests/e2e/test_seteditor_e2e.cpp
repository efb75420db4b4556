// SPDX-License-Identifier: MIT
// A file set added through the dialogs of the real program: the editor opened from the
// settings dialog, an archive chosen, and the next change taking a member of that archive.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include "core/settings.h"
#include "e2eutils.h"
#include "engine/wallpaper.h"
#include "platform/paths.h"
#include "testutils.h"
#include "unlha32/lhawriter.h"

using e2e::ProgramWindow;

namespace {

const QColor Green(30, 160, 60);

QByteArray bmp(const QColor &colour)
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Place of a control's middle on the screen, from its twips inside the window.
QPoint at(const ProgramWindow &window, double left, double top, double width, double height)
{
    return window.geometry.topLeft() + QPoint(int((left + width / 2) / 15), int((top + height / 2) / 15));
}

void shoot(const ProgramWindow &window, const QString &name)
{
    QThread::msleep(400);
    // ImageMagick's import reads what each window drew; xwd -root gave a black square here.
    const QByteArray png = e2e::run(QStringLiteral("import"),
                                    {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    e2e::saveShot(QImage::fromData(png, "PNG").copy(window.geometry), name);
}

} // namespace

class SetEditorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Vorelt")); }

    void addAnArchiveSetThroughTheDialogs()
    {
        e2e::clearProfile();
        // The pictures folder holds one subfolder with an archive of one green picture.
        const QString pictures = platform::WindowsDir();
        QDir(pictures).removeRecursively();
        QVERIFY(QDir().mkpath(pictures + QStringLiteral("archives")));
        QFile archive(pictures + QStringLiteral("archives/sea.lzh"));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(lhawriter::Archive({lhawriter::Entry("sea.bmp", {}, bmp(Green), 1)}));
        archive.close();
        testutils::writeStore(SectionSettings, QStringLiteral("Order"), QStringLiteral("1"));
        testutils::writeStore(SectionSettings, QStringLiteral("TrayIconClick"), QStringLiteral("1"));

        e2e::Program program;
        program.start();
        const auto icon = e2e::waitForTrayIcon();
        QVERIFY(icon);
        // The main window from the menu, then its settings button (3120, 1920, 1935 x 375).
        e2e::mouseClick(icon->center(), 3);
        QThread::msleep(500);
        e2e::keys({QStringLiteral("s")});
        const auto window = e2e::mainWindow();
        QVERIFY(window);
        e2e::mouseClick(at(*window, 3120, 1920, 1935, 375), 1);
        const auto settings = e2e::waitForWindowNamed(QStringLiteral("その他の設定"));
        QVERIFY2(settings, "the settings dialog did not open");

        // 追加: btChangeSet(1) at 1620, 1080 inside fraFileSet at 180, 120.
        e2e::mouseClick(at(*settings, 180 + 1620, 120 + 1080, 1215, 345), 1);
        const auto editor = e2e::waitForWindowNamed(QStringLiteral("ファイルセットの定義"));
        QVERIFY2(editor, "the file set editor did not open");
        shoot(*editor, QStringLiteral("seteditor-folder.png"));

        // The name is selected and has the focus: typing replaces it.
        e2e::focusWindow(editor->id);
        e2e::run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                             QStringLiteral("sea archive")});
        // Two tabs reach the folder list; down to the one subfolder, Space opens it (Enter
        // would press OK).
        e2e::keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Down"), QStringLiteral("space")});
        QThread::msleep(500);
        // The archive option by its access key, then a click on the first file (the archive).
        e2e::keys({QStringLiteral("alt+h")});
        QThread::msleep(500);
        e2e::mouseClick(editor->geometry.topLeft() + QPoint(3060 / 15 + 40, 840 / 15 + 10), 1);
        shoot(*editor, QStringLiteral("seteditor-archive.png"));
        // O&K.
        e2e::mouseClick(at(*editor, 3120, 5100, 1215, 345), 1);
        // "CurrentSet" is the last key the program stores.
        QTRY_COMPARE_WITH_TIMEOUT(GetSettingText(SectionFileSets, QStringLiteral("CurrentSet")), QStringLiteral("2"), 5000);
        QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("NumSets")), QStringLiteral("2"));
        QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("SetSpec2")),
                 pictures + QStringLiteral("archives/sea.lzh*.bmp"));
        QCOMPARE(GetSettingText(SectionFileSets, QStringLiteral("SetName2")), QStringLiteral("sea archive"));

        // Settings closed, the icon changes the wallpaper: the archive's member.
        e2e::focusWindow(settings->id);
        e2e::keys({QStringLiteral("Escape")});
        QThread::msleep(700);
        e2e::mouseClick(icon->center(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(ReadCurrentWallpaper().startsWith(QStringLiteral("sea")), 5000);
        E2E_VERIFY_WAIT(e2e::waitForCenterColour(Green));
    }
};

QTEST_GUILESS_MAIN(SetEditorTest)
#include "test_seteditor_e2e.moc"
