// SPDX-License-Identifier: MIT
// The tray icon as a StatusNotifierItem (tests/desktop/sni-session.sh puts a watcher on a
// private session bus): what a host reads of the item (icon, tip, menu) and what its clicks do.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include "core/settings.h"
#include "e2e/e2eutils.h"
#include "platform/appinfo.h"
#include "testutils.h"

namespace {

// The host's side, through tests/desktop/sni.py.
QByteArray Sni(const QStringList &arguments)
{
    return e2e::run(QStringLiteral("/usr/bin/python3"),
                    QStringList{qEnvironmentVariable("VORELT_SNI")} + arguments);
}

QJsonObject Item()
{
    return QJsonDocument::fromJson(Sni({QStringLiteral("item")})).array().first().toObject();
}

QJsonObject Entry(const QJsonObject &menu, const QString &label)
{
    for (const QJsonValue &child : menu.value(QStringLiteral("children")).toArray()) {
        if (child.toObject().value(QStringLiteral("label")).toString() == label)
            return child.toObject();
    }
    return {};
}

// The visible entries of a menu level: labels, "-" for a separator.
QStringList Labels(const QJsonObject &menu)
{
    QStringList labels;
    for (const QJsonValue &value : menu.value(QStringLiteral("children")).toArray()) {
        const QJsonObject child = value.toObject();
        if (!child.value(QStringLiteral("visible")).toBool())
            continue;
        labels.append(child.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                          ? QStringLiteral("-")
                          : child.value(QStringLiteral("label")).toString());
    }
    return labels;
}

// A dbusmenu label as a host shows it: "_" marks the next character as the access key.
QString Shown(const QString &label)
{
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == QLatin1Char('_') && i + 1 < label.size())
            ++i;
        shown.append(label[i]);
    }
    return shown;
}

} // namespace

class TestTraySni : public QObject
{
    Q_OBJECT
private:
    QProcess m_program;

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Vorelt"));
        if (qEnvironmentVariable("VORELT_SNI").isEmpty())
            QSKIP("run through tests/desktop/sni-session.sh");
    }
    void cleanupTestCase()
    {
        m_program.terminate();
        if (!m_program.waitForFinished(5000))
            m_program.kill();
        m_program.waitForFinished(5000);
    }

    void itemMenuAndActivate()
    {
        const QString folder = testutils::freshFolder(QStringLiteral("pictures"));
        e2e::makePicture(folder, QStringLiteral("sea.bmp"), QColor(200, 60, 30));
        e2e::makePicture(folder, QStringLiteral("sun&sky.bmp"), QColor(30, 60, 200));
        e2e::storeCurrentSet(folder, QStringLiteral("sea"), 1);
        testutils::writeStore(SectionSettings, QStringLiteral("Order"), QStringLiteral("1"));
        testutils::writeStore(SectionSettings, QStringLiteral("Startup"), QStringLiteral("Yes"));
        // A left click opens the main window.
        testutils::writeStore(SectionSettings, QStringLiteral("TrayIconClick"), QStringLiteral("0"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VORELT_DESKTOP_BACKEND"), QStringLiteral("none"));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(qEnvironmentVariable("VORELT_PROGRAM", testutils::binDir() + QStringLiteral("/Vorelt")), {});
        QVERIFY(m_program.waitForStarted(5000));

        // The item registers with the watcher, with its icon and, once the start's change is
        // done, the wallpaper's name as its tip.
        QJsonObject item;
        const QString tip = QStringLiteral("壁紙： sea");
        const bool tipped = e2e::waitUntil([&] {
            item = Item();
            return item.value(QStringLiteral("tooltipTitle")).toString() == tip
                   || item.value(QStringLiteral("tooltipText")).toString() == tip;
        }, 15000, 200);
        QVERIFY2(tipped, QJsonDocument(item).toJson().constData());
        const QJsonArray pixmaps = item.value(QStringLiteral("iconPixmaps")).toArray();
        QVERIFY2(!item.value(QStringLiteral("iconName")).toString().isEmpty() || !pixmaps.isEmpty(),
                 QJsonDocument(item).toJson().constData());
        for (const QJsonValue &pixmap : pixmaps) {
            const QJsonArray size = pixmap.toArray();
            QVERIFY(size[0].toInt() > 0 && size[2].toInt() == size[0].toInt() * size[1].toInt() * 4);
        }

        // The menu the host shows is the tray menu.
        QJsonObject menu = item.value(QStringLiteral("menu")).toObject();
        QVERIFY2(!menu.isEmpty(), QJsonDocument(item).toJson().constData());
        QCOMPARE(Labels(menu), (QStringList{QStringLiteral("今すぐ変更する(_C)"),
                                            QStringLiteral("前の壁紙(_B)"),
                                            QStringLiteral("一覧から選ぶ(_L)..."),
                                            QStringLiteral("画像名指定(_P)"), QStringLiteral("-"),
                                            QStringLiteral("この壁紙を表示しない(_H)"),
                                            QStringLiteral("一時停止(_T)"),
                                            QStringLiteral("パニックモード(_N)"), QStringLiteral("-"),
                                            QStringLiteral("設定(_S)..."), QStringLiteral("-"),
                                            QStringLiteral("終了(_X)")}));
        QCOMPARE(Labels(Entry(menu, QStringLiteral("画像名指定(_P)"))), QStringList{QStringLiteral("（無し）")});

        // Opened by the host, it lists the set's pictures, as a right click does.
        Sni({QStringLiteral("open-menu")});
        QStringList pictures;
        e2e::waitUntil([&] {
            pictures = Labels(Entry(Item().value(QStringLiteral("menu")).toObject(), QStringLiteral("画像名指定(_P)")));
            return pictures.size() == 2;
        }, 5000, 100);
        // The picture's name shows as is (an "&" is doubled for Qt's menu, Qt hands the host
        // its access key as "_").
        for (QString &label : pictures)
            label = Shown(label);
        QCOMPARE(pictures, (QStringList{QStringLiteral("sea"), QStringLiteral("sun&sky")}));
        Sni({QStringLiteral("close-menu")});

        // Choosing a picture from the host's menu sets it.
        Sni({QStringLiteral("click"), QStringLiteral("sun_&sky")});
        const QString otherTip = QStringLiteral("壁紙： sun&&sky");
        const bool chosen = e2e::waitUntil([&] {
            item = Item();
            return item.value(QStringLiteral("tooltipTitle")).toString() == otherTip
                   || item.value(QStringLiteral("tooltipText")).toString() == otherTip;
        }, 10000, 200);
        QVERIFY2(chosen, QJsonDocument(item).toJson().constData());

        // Activate is the host's left click: here it opens the main window.
        QVERIFY2(!e2e::mainWindow(500), "the main window showed before the click");
        Sni({QStringLiteral("activate")});
        QVERIFY2(e2e::mainWindow(8000), "Activate did not open the main window");
    }
};

QTEST_GUILESS_MAIN(TestTraySni)
#include "test_tray_sni.moc"
