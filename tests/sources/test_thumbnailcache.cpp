// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QTest>

#include "sources/thumbnailcache.h"
#include "testutils.h"

namespace {

void touch(const QString &path, const QByteArray &content = QByteArrayLiteral("x"))
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden
                                                   | QDir::NoDotAndDotDot,
                                               QDir::NoSort);
    names.sort();
    return names;
}

} // namespace

class TestThumbnailCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deleteCache_data()
    {
        // Folder contents (a trailing "/" makes a folder), the answer, then the expectations.
        QTest::addColumn<QStringList>("contents");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("left");

        const QStringList pictures{"a.jpg", "b.bmp", "notes.TMN.txt", "tmn"};
        QTest::newRow("no cache file: not asked")
            << pictures << true << false << false << pictures;
        QTest::newRow("only a folder named like one: not asked")
            << QStringList{"a.jpg", "old.TMN/"} << true << false << false
            << QStringList{"a.jpg", "old.TMN"};
        QTest::newRow("declined: everything stays")
            << QStringList{"a.jpg", "a.TMN"} << false << true << false
            << QStringList{"a.TMN", "a.jpg"};
        QTest::newRow("agreed: every case of the extension goes")
            << QStringList{"a.jpg", "a.TMN", "b.tmn", "c.Tmn", ".TMN", "notes.TMN.txt", "d.TMN/"}
            << true << true << true << QStringList{"a.jpg", "d.TMN", "notes.TMN.txt"};
        QTest::newRow("agreed, empty cache files too")
            << QStringList{"sea.TMN="} << true << true << true << QStringList{};
    }

    void deleteCache()
    {
        QFETCH(QStringList, contents);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, result);
        QFETCH(QStringList, left);

        const QString folder = testutils::freshFolder(QStringLiteral("cache"));
        for (const QString &entry : contents) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(folder + entry));
            else if (entry.endsWith(QLatin1Char('=')))
                touch(folder + entry.chopped(1), QByteArray());
            else
                touch(folder + entry);
        }

        QStringList questions;
        const bool returned = DeleteThumbnailCache(folder, [&](const QString &question) {
            questions << question;
            return answer;
        });

        QCOMPARE(returned, result);
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(questions.first(), "一覧イメージを " + folder + " から削除しますか？");
        QCOMPARE(filesIn(folder), left);
    }

    void missingFolderAsksNothing()
    {
        bool asked = false;
        QVERIFY(!DeleteThumbnailCache(QDir::homePath() + QStringLiteral("/nowhere/"),
                                      [&](const QString &) { return asked = true; }));
        QVERIFY(!asked);
    }
};

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "test_thumbnailcache.moc"
