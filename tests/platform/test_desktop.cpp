// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/winini.h"

using platform::DesktopRunner;

namespace {

// Records what the backends would run, and answers with canned output.
struct RecordingRunner : DesktopRunner
{
    QStringList calls;
    QByteArray listOutput;
    qint64 nextPid = 4000;
    QList<QVariantList> dbusArguments;

    Result Run(const QString &program, const QStringList &arguments) override
    {
        calls.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char('|')));
        Result result;
        result.finished = true;
        result.exitCode = 0;
        if (arguments.contains(QStringLiteral("-l")))
            result.standardOutput = listOutput;
        return result;
    }
    qint64 StartDetached(const QString &program, const QStringList &arguments) override
    {
        calls.append(QStringLiteral("start ") + program + QLatin1Char(' ') + arguments.join(QLatin1Char('|')));
        return nextPid++;
    }
    bool Terminate(qint64 pid, const QString &programName) override
    {
        calls.append(QStringLiteral("terminate %1 %2").arg(pid).arg(programName));
        return true;
    }
    bool CallDBus(const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments, QVariantList *) override
    {
        calls.append(QStringLiteral("dbus %1 %2 %3.%4").arg(service, path, interface, method));
        dbusArguments.append(arguments);
        return true;
    }
};

QByteArray WinIni()
{
    QFile file(platform::WinIniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteWinIni(const QByteArray &text)
{
    QFile file(platform::WinIniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QStringList DesktopFiles()
{
    return QDir(platform::WorkFolder()).entryList({QStringLiteral("desktop-*.bmp")}, QDir::Files, QDir::Name);
}

QString Picture(const QString &name)
{
    const QString path = platform::WorkFolder() + name;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(path, "BMP");
    return path;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
private:
    RecordingRunner m_runner;

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        platform::SetDesktopRunnerForTesting(&m_runner);
    }
    void init()
    {
        m_runner = RecordingRunner();
        QFile::remove(platform::WinIniPath());
        for (const QString &name : DesktopFiles())
            QFile::remove(platform::WorkFolder() + name);
    }

    void recordWallpaper_data()
    {
        QTest::addColumn<QByteArray>("before"); // "<none>": no file
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("no file yet") << QByteArray("<none>") << QByteArray("[Desktop]\nWallpaper=/p/a b.bmp\n");
        QTest::newRow("other sections kept")
            << QByteArray("[Fonts]\nx=1\n") << QByteArray("[Fonts]\nx=1\n[Desktop]\nWallpaper=/p/a b.bmp\n");
        QTest::newRow("into the existing section")
            << QByteArray("[desktop]\nTileWallpaper=0\n[Other]\n")
            << QByteArray("[desktop]\nWallpaper=/p/a b.bmp\nTileWallpaper=0\n[Other]\n");
        QTest::newRow("first line read back is replaced")
            << QByteArray("[Other]\nWALLPAPER=/old.bmp\n[Desktop]\nWallpaper=/older.bmp\n")
            << QByteArray("[Other]\nWallpaper=/p/a b.bmp\n[Desktop]\nWallpaper=/older.bmp\n");
        QTest::newRow("blank before = does not count")
            << QByteArray("[Desktop]\nwallpaper = x.bmp\n")
            << QByteArray("[Desktop]\nWallpaper=/p/a b.bmp\nwallpaper = x.bmp\n");
        QTest::newRow("CR LF kept")
            << QByteArray("[Desktop]\r\nWallpaper=/old.bmp\r\nPattern=0\r\n")
            << QByteArray("[Desktop]\r\nWallpaper=/p/a b.bmp\r\nPattern=0\r\n");
    }
    void recordWallpaper()
    {
        QFETCH(QByteArray, before);
        if (before != "<none>")
            WriteWinIni(before);
        QVERIFY(platform::RecordWallpaper(QStringLiteral("/p/a b.bmp")));
        QTEST(WinIni(), "after");
    }

    void detect_data()
    {
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("backend");
        QTest::newRow("forced") << "XFCE" << "GNOME" << "" << ":0" << "xfce";
        QTest::newRow("gnome") << "" << "GNOME" << "" << ":0" << "gnome";
        QTest::newRow("ubuntu") << "" << "ubuntu:GNOME" << "" << ":0" << "gnome";
        QTest::newRow("budgie") << "" << "Budgie:GNOME" << "" << "" << "gnome";
        QTest::newRow("unity") << "" << "Unity:Unity7:ubuntu" << "" << "" << "gnome";
        QTest::newRow("cinnamon") << "" << "X-Cinnamon" << "" << ":0" << "cinnamon";
        QTest::newRow("mate") << "" << "MATE" << "" << ":0" << "mate";
        QTest::newRow("plasma") << "" << "KDE" << "" << ":0" << "plasma";
        QTest::newRow("xfce") << "" << "XFCE" << "" << ":0" << "xfce";
        QTest::newRow("lxqt") << "" << "LXQt" << "" << ":0" << "lxqt";
        QTest::newRow("sway") << "" << "sway" << "" << "" << "sway";
        QTest::newRow("session name only") << "" << "" << "mate" << ":0" << "mate";
        QTest::newRow("unknown desktop on X") << "" << "i3" << "" << ":0" << "x11";
        QTest::newRow("nothing at all") << "" << "" << "" << "" << "none";
    }
    void detect()
    {
        QFETCH(QString, forced);
        QFETCH(QString, current);
        QFETCH(QString, session);
        QFETCH(QString, display);
        auto set = [](const char *name, const QString &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value.toUtf8());
        };
        set("VORELT_DESKTOP_BACKEND", forced);
        set("XDG_CURRENT_DESKTOP", current);
        set("DESKTOP_SESSION", session);
        set("DISPLAY", display);
        qunsetenv("SWAYSOCK");
        QTEST(platform::DetectDesktopBackend(), "backend");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        qunsetenv("DISPLAY");
    }

    void plasmaScriptQuotesThePath()
    {
        qputenv("VORELT_DESKTOP_BACKEND", "plasma");
        const QString picture = Picture(QStringLiteral("a\"+x()+\" b.bmp"));
        platform::SetDeskWallpaper(picture);
        QCOMPARE(m_runner.calls, QStringList{QStringLiteral(
                     "dbus org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript")});
        const QString script = m_runner.dbusArguments.first().first().toString();
        const QStringList shown = DesktopFiles();
        QCOMPARE(shown.size(), 1);
        const QString uri = QUrl::fromLocalFile(platform::WorkFolder() + shown.first()).toString(QUrl::FullyEncoded);
        const QByteArray literal = QJsonDocument(QJsonArray{uri}).toJson(QJsonDocument::Compact);
        QVERIFY(script.contains(QStringLiteral("var image = ") + QString::fromUtf8(literal.mid(1, literal.size() - 2)) + QLatin1Char(';')));
        QVERIFY(script.contains(QStringLiteral("if (d.wallpaperPlugin !== \"org.kde.image\")")));
        QVERIFY(script.contains(QStringLiteral("d.writeConfig(\"FillMode\", 6);")));
        QVERIFY(script.contains(QStringLiteral("d.writeConfig(\"Image\", image);")));
    }

    void xfceSetsEveryListedMonitor()
    {
        qputenv("VORELT_DESKTOP_BACKEND", "xfce");
        m_runner.listOutput = "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                              "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                              "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n"
                              "/backdrop/screen0/monitoreDP-1/workspace0/color-style\n"
                              "/desktop-icons/style\n";
        platform::SetDeskWallpaper(Picture(QStringLiteral("sea.bmp")));
        const QString shown = platform::WorkFolder() + DesktopFiles().value(0);
        const QString hdmi = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/");
        const QString edp = QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/");
        QCOMPARE(m_runner.calls, (QStringList{
            QStringLiteral("xfconf-query -c|xfce4-desktop|-l"),
            QStringLiteral("xfconf-query -c|xfce4-desktop|-p|") + hdmi + QStringLiteral("last-image|-s|") + shown,
            QStringLiteral("xfconf-query -c|xfce4-desktop|-p|") + hdmi + QStringLiteral("image-style|-s|1"),
            QStringLiteral("xfconf-query -c|xfce4-desktop|-p|") + edp + QStringLiteral("last-image|-s|") + shown,
            QStringLiteral("xfconf-query -c|xfce4-desktop|-p|") + edp + QStringLiteral("image-style|-n|-t|int|-s|1"),
        }));
    }

    void lxqtAndGSettingsFlavours_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("calls"); // %1: the file shown
        QTest::newRow("lxqt") << "lxqt" << QStringList{QStringLiteral(
            "dbus org.pcmanfm.PCManFM /Application org.pcmanfm.Application.setWallpaper")};
        QTest::newRow("cinnamon") << "cinnamon" << QStringList{
            QStringLiteral("gsettings set|org.cinnamon.desktop.background|picture-uri|'file://%1'"),
            QStringLiteral("gsettings set|org.cinnamon.desktop.background|primary-color|'#000000'"),
            QStringLiteral("gsettings set|org.cinnamon.desktop.background|color-shading-type|'solid'"),
            QStringLiteral("gsettings set|org.cinnamon.desktop.background|picture-options|'centered'")};
        QTest::newRow("mate") << "mate" << QStringList{
            QStringLiteral("gsettings set|org.mate.background|picture-filename|'%1'"),
            QStringLiteral("gsettings set|org.mate.background|primary-color|'#000000'"),
            QStringLiteral("gsettings set|org.mate.background|color-shading-type|'solid'"),
            QStringLiteral("gsettings set|org.mate.background|picture-options|'centered'")};
    }
    void lxqtAndGSettingsFlavours()
    {
        QFETCH(QString, backend);
        QFETCH(QStringList, calls);
        qputenv("VORELT_DESKTOP_BACKEND", backend.toUtf8());
        platform::SetDeskWallpaper(Picture(QStringLiteral("sea.bmp")));
        const QString shown = platform::WorkFolder() + DesktopFiles().value(0);
        for (QString &call : calls)
            call = call.arg(shown);
        QCOMPARE(m_runner.calls, calls);
        if (backend == QLatin1String("lxqt"))
            QCOMPARE(m_runner.dbusArguments.first(), (QVariantList{shown, QStringLiteral("center")}));
    }

    void swayReplacesItsBackgroundProcess()
    {
        qputenv("VORELT_DESKTOP_BACKEND", "sway");
        platform::SetDeskWallpaper(Picture(QStringLiteral("sea.bmp")));
        const QString first = platform::WorkFolder() + DesktopFiles().value(0);
        platform::SetDeskWallpaper(QStringLiteral(" "));
        QCOMPARE(m_runner.calls, (QStringList{
            QStringLiteral("start swaybg -o|*|-i|") + first + QStringLiteral("|-m|center|-c|#000000"),
            QStringLiteral("start swaybg -o|*|-c|#000000"),
            QStringLiteral("terminate 4000 swaybg")}));
    }

    // Desktops that cache by path get a new name each time; the current and the previous
    // file stay, older ones go.
    void freshNamesKeepTwo()
    {
        qputenv("VORELT_DESKTOP_BACKEND", "lxqt");
        const QString picture = Picture(QStringLiteral("sea.bmp"));
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            platform::SetDeskWallpaper(picture);
            shown.append(m_runner.dbusArguments.last().first().toString());
        }
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown[0] != shown[1] && shown[1] != shown[2]);
        QVERIFY(!QFile::exists(shown[0]));
        QVERIFY(QFile::exists(shown[1]));
        QVERIFY(QFile::exists(shown[2]));
        QCOMPARE(QImage(shown[2], "BMP"), QImage(picture, "BMP"));
        // No picture: a black one under a new name, for desktops that need a file.
        platform::SetDeskWallpaper(QStringLiteral(" "));
        const QString blank = m_runner.dbusArguments.last().first().toString();
        QVERIFY(blank != shown[2]);
        QCOMPARE(QImage(blank, "BMP").pixel(0, 0), qRgb(0, 0, 0));
        QVERIFY(WinIni().contains("Wallpaper= \n"));
    }

    // Files named like ours with numbers this program never gives (as a huge one at the end of
    // the range) are left alone and never break the numbering.
    void freshNamesIgnoreForeignNumbers()
    {
        qputenv("VORELT_DESKTOP_BACKEND", "lxqt");
        const QStringList foreign{QStringLiteral("desktop-9223372036854775807.bmp"),
                                  QStringLiteral("desktop-99999999999999999999.bmp"),
                                  QStringLiteral("desktop-007.bmp"), QStringLiteral("desktop--3.bmp"),
                                  QStringLiteral("desktop-x.bmp")};
        for (const QString &name : foreign)
            Picture(name);
        const QString picture = Picture(QStringLiteral("sea.bmp"));
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            platform::SetDeskWallpaper(picture);
            shown.append(m_runner.dbusArguments.last().first().toString());
        }
        QVERIFY(shown[0] != shown[1] && shown[1] != shown[2]);
        QVERIFY(!QFile::exists(shown[0]));
        QVERIFY(QFile::exists(shown[1]));
        QVERIFY(QFile::exists(shown[2]));
        for (const QString &name : foreign)
            QVERIFY2(QFile::exists(platform::WorkFolder() + name), qPrintable(name));
        for (const QString &name : foreign)
            QFile::remove(platform::WorkFolder() + name);
    }

    // The real gsettings with its keyfile backend, read back.
    void gnomeKeyfile()
    {
        qputenv("VORELT_DESKTOP_BACKEND", "gnome");
        qputenv("GSETTINGS_BACKEND", "keyfile");
        platform::SetDesktopRunnerForTesting(nullptr);
        const QString picture = Picture(QStringLiteral("it's 海 \\ sea.bmp"));
        platform::SetDeskWallpaper(picture);
        platform::SetDesktopRunnerForTesting(&m_runner);
        const QString shown = platform::WorkFolder() + DesktopFiles().value(0);
        auto get = [](const char *key) {
            QProcess gsettings;
            gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"),
                            QStringLiteral("org.gnome.desktop.background"), QString::fromLatin1(key)});
            gsettings.waitForFinished(10000);
            return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
        };
        const QString uri = QUrl::fromLocalFile(shown).toString(QUrl::FullyEncoded);
        QCOMPARE(get("picture-uri"), QLatin1Char('\'') + uri + QLatin1Char('\''));
        QCOMPARE(get("picture-uri-dark"), QLatin1Char('\'') + uri + QLatin1Char('\''));
        QCOMPARE(get("picture-options"), QStringLiteral("'centered'"));
        QCOMPARE(get("primary-color"), QStringLiteral("'#000000'"));
        platform::SetDesktopRunnerForTesting(nullptr);
        platform::SetDeskWallpaper(QStringLiteral(" "));
        platform::SetDesktopRunnerForTesting(&m_runner);
        QCOMPARE(get("picture-options"), QStringLiteral("'none'"));
    }
};

QTEST_GUILESS_MAIN(TestDesktop)
#include "test_desktop.moc"
